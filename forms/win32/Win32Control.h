// The part every Win32 peer shares: a window whose place, visibility, enabled state, font and
// cursor follow the model, and the notifications its parent reflects back to it.
#pragma once

#include <string_view>

#include "forms/Control.h"
#include "forms/Peer.h"
#include "forms/win32/Win32Common.h"

namespace tessaline::forms {

class Win32ControlPeer : public virtual ControlPeer {
 public:
  explicit Win32ControlPeer(Control& control) : control_(control) {}
  ~Win32ControlPeer() override;

  void Update(Property property) override;
  void SetFocus() override;

  HWND Handle() const { return hwnd_; }
  Control& Model() const { return control_; }

  // Notifications that the parent window receives about this control and hands back to it.
  // WM_COMMAND: https://learn.microsoft.com/windows/win32/menurc/wm-command
  virtual void OnCommand(WORD) {}
  // WM_NOTIFY: https://learn.microsoft.com/windows/win32/controls/wm-notify
  virtual LRESULT OnNotify(NMHDR&, bool& handled) {
    handled = false;
    return 0;
  }
  // WM_CTLCOLORSTATIC and WM_CTLCOLORBTN: text and background of static-like controls. Null
  // leaves the default. https://learn.microsoft.com/windows/win32/controls/wm-ctlcolorstatic
  virtual HBRUSH OnCtlColor(HDC) { return nullptr; }
  // Messages to the control's own window, once the control has handled them: BM_SETCHECK, which
  // anyone may send (an assistive technology, an automation tool, the button itself on a click),
  // and kWin32DeferredMessage.
  virtual void OnOwnMessage(UINT) {}

 protected:
  // Creates the control's window inside its parent's and links the two.
  void CreateChild(const wchar_t* className, DWORD style, DWORD exStyle,
                   std::wstring_view text = {});
  // Takes over a window made elsewhere (forms make their own top-level window).
  void Adopt(HWND hwnd);
  // Brings the window in line with every property the base handles; subclasses call it once
  // their window exists.
  void SyncAll();
  virtual void UpdateOwn(Property) {}
  // Text drawn on the parent's background in the control's font colour: labels, check boxes.
  HBRUSH TransparentColors(HDC dc) const;

  // Set while the peer changes its window, so the notifications that follow are not taken for
  // the user's doing.
  bool applying_ = false;
  HWND hwnd_ = nullptr;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR data);
  Control& control_;
};

// The window that a control's own window is created in: its parent container's.
HWND Win32ParentWindowFor(const Control& control);
// The window standing for a control, or null before its form is realised.
HWND Win32WindowOf(const Control& control);

// The message handling that forms and panels share: notifications reflected to the control they
// come from, and the background painted in the container's colour. True when handled.
bool Win32ContainerMessage(Control& container, HWND hwnd, UINT message, WPARAM wParam,
                           LPARAM lParam, LRESULT& result);

}  // namespace tessaline::forms
