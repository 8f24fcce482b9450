// A check box that toggles itself (BS_AUTOCHECKBOX); its caption is drawn on the parent's
// background.
#include <utility>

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
    clickPending_ = false;
    box_.NativeCheckedChanged(Checked());
    box_.NativeClicked();
  }
  // A check set by anyone but the peer. A click sets it and BN_CLICKED follows at once; a check
  // set from outside (an assistive technology or an automation tool) has no click after it, so
  // one is reported once the message is done, as a change the user made.
  // https://learn.microsoft.com/windows/win32/controls/bm-setcheck
  void OnOwnMessage(UINT message) override {
    if (message == kWin32DeferredMessage) {
      if (std::exchange(clickPending_, false)) box_.NativeClicked();
      return;
    }
    if (applying_ || Checked() == box_.Checked()) return;
    box_.NativeCheckedChanged(Checked());
    clickPending_ = true;
    PostMessageW(hwnd_, kWin32DeferredMessage, 0, 0);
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
  bool Checked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

  CheckBox& box_;
  bool clickPending_ = false;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32CheckBoxPeer(CheckBox& box) {
  return std::make_unique<Win32CheckBoxPeer>(box);
}

}  // namespace tessaline::forms
