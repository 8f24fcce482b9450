// The Win32 peer of a form: a top-level window. The main form owns the taskbar button; every
// other form is owned by the main form's window, so it stays above it and off the taskbar.
#pragma once

#include "forms/Form.h"
#include "forms/win32/Win32Control.h"

namespace tessaline::forms {

class Win32FormPeer : public Win32ControlPeer, public FormPeer {
 public:
  explicit Win32FormPeer(Form& form);
  ~Win32FormPeer() override;

  void Update(Property property) override;
  void SetFocus() override { Win32ControlPeer::SetFocus(); }
  Rect FrameBounds() const override;
  void MoveFrame(Point topLeft) override;
  void BringToFront() override;
  void* WindowHandle() const override { return hwnd_; }

  // The outer size that gives the window the model's client size, inner border and menu bar
  // included.
  Size OuterSize(Size client) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void ApplySize();
  void PaintInnerBorder();
  void ApplyIcon();
  void ApplyTabOrder();
  void Dropped(HDROP drop);

  Form& form_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  int appliedBorderWidth_ = 0;  // the inner border the window's frame was last computed with
};

// The window class of forms, for telling our top-level windows from the platform's dialogs.
extern const wchar_t kWin32FormClass[];

}  // namespace tessaline::forms
