// An edit box with a sunken border; what the user types reaches the model through EN_CHANGE.
#include "forms/EditBox.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32EditBoxPeer : public Win32ControlPeer {
 public:
  explicit Win32EditBoxPeer(EditBox& edit) : Win32ControlPeer(edit), edit_(edit) {
    applying_ = true;
    CreateChild(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, edit.Text());
    applying_ = false;
    SyncAll();
  }
  // https://learn.microsoft.com/windows/win32/controls/en-change
  void OnCommand(WORD code) override {
    if (code == EN_CHANGE && !applying_) edit_.NativeTextChanged(Win32WindowText(hwnd_));
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Text) SetWindowTextW(hwnd_, edit_.Text().c_str());
  }

 private:
  EditBox& edit_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32EditBoxPeer(EditBox& edit) {
  return std::make_unique<Win32EditBoxPeer>(edit);
}

}  // namespace tessaline::forms
