// A status bar whose parts end at the panels' cumulative widths; the last part reaches the right
// edge (-1). Our own layout places it, so it neither aligns nor sizes itself.
#include <vector>

#include "forms/Form.h"
#include "forms/StatusBar.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32StatusBarPeer : public Win32ControlPeer {
 public:
  explicit Win32StatusBarPeer(StatusBar& bar) : Win32ControlPeer(bar), bar_(bar) {
    DWORD style = CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (bar.Owner().Border() == BorderStyle::Sizeable) style |= SBARS_SIZEGRIP;
    CreateChild(STATUSCLASSNAMEW, style, 0);
    SyncAll();
    UpdateOwn(Property::Panels);
  }

 protected:
  // https://learn.microsoft.com/windows/win32/controls/sb-setparts
  void UpdateOwn(Property property) override {
    if (property != Property::Panels) return;
    const auto& panels = bar_.Panels();
    std::vector<int> edges;
    int right = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
      right += panels[i].width;
      edges.push_back(i + 1 == panels.size() ? -1 : right);
    }
    if (edges.empty()) edges.push_back(-1);
    SendMessageW(hwnd_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (std::size_t i = 0; i < panels.size(); ++i)
      SendMessageW(hwnd_, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(panels[i].text.c_str()));
  }

 private:
  StatusBar& bar_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32StatusBarPeer(StatusBar& bar) {
  return std::make_unique<Win32StatusBarPeer>(bar);
}

}  // namespace tessaline::forms
