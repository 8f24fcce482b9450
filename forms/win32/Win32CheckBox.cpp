// A check box that toggles itself (BS_AUTOCHECKBOX); its caption is drawn on the parent's
// background.
#include "forms/CheckBox.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32CheckBoxPeer : public Win32ControlPeer {
 public:
  explicit Win32CheckBoxPeer(CheckBox& box) : Win32ControlPeer(box), box_(box) {
    CreateChild(L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, Win32LiteralCaption(box.Caption()));
    SyncAll();
    UpdateOwn(Property::Checked);
  }
  // The box has toggled already when BN_CLICKED arrives; BM_SETCHECK never sends it.
  // https://learn.microsoft.com/windows/win32/controls/bn-clicked
  void OnCommand(WORD code) override {
    if (code != BN_CLICKED) return;
    box_.NativeCheckedChanged(SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED);
    box_.NativeClicked();
  }
  HBRUSH OnCtlColor(HDC dc) override { return TransparentColors(dc); }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Text)
      SetWindowTextW(hwnd_, Win32LiteralCaption(box_.Caption()).c_str());
    if (property == Property::Checked)
      SendMessageW(hwnd_, BM_SETCHECK, box_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }

 private:
  CheckBox& box_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32CheckBoxPeer(CheckBox& box) {
  return std::make_unique<Win32CheckBoxPeer>(box);
}

}  // namespace tessaline::forms
