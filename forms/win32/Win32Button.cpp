// A push button, never a default button.
#include "forms/Button.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32ButtonPeer : public Win32ControlPeer {
 public:
  explicit Win32ButtonPeer(Button& button) : Win32ControlPeer(button), button_(button) {
    CreateChild(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, Win32LiteralCaption(button.Caption()));
    SyncAll();
  }
  // https://learn.microsoft.com/windows/win32/controls/bn-clicked
  void OnCommand(WORD code) override {
    if (code == BN_CLICKED) button_.NativeClicked();
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Text)
      SetWindowTextW(hwnd_, Win32LiteralCaption(button_.Caption()).c_str());
  }

 private:
  Button& button_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32ButtonPeer(Button& button) {
  return std::make_unique<Win32ButtonPeer>(button);
}

}  // namespace tessaline::forms
