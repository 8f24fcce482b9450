// A label: a static control drawn on its parent's background in its font colour. SS_NOPREFIX
// shows "&" as written; SS_NOTIFY makes it report clicks.
#include "forms/Label.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32LabelPeer : public Win32ControlPeer {
 public:
  explicit Win32LabelPeer(Label& label) : Win32ControlPeer(label), label_(label) {
    CreateChild(L"STATIC", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0, label.Caption());
    SyncAll();
  }
  // https://learn.microsoft.com/windows/win32/controls/stn-clicked
  void OnCommand(WORD code) override {
    if (code == STN_CLICKED) label_.NativeClicked();
  }
  HBRUSH OnCtlColor(HDC dc) override { return TransparentColors(dc); }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Text) SetWindowTextW(hwnd_, label_.Caption().c_str());
  }

 private:
  Label& label_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32LabelPeer(Label& label) {
  return std::make_unique<Win32LabelPeer>(label);
}

}  // namespace tessaline::forms
