#include "forms/win32/Win32Control.h"

#include "forms/Container.h"
#include "forms/Fail.h"
#include "forms/Form.h"

namespace tessaline::forms {

Win32ControlPeer::~Win32ControlPeer() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    RemoveWindowSubclass(hwnd_, SubclassProc, 0);
    Win32Attach(hwnd_, nullptr);
    DestroyWindow(hwnd_);
  }
}

void Win32ControlPeer::CreateChild(const wchar_t* className, DWORD style, DWORD exStyle,
                                   std::wstring_view text) {
  HWND parent = Win32ParentWindowFor(control_);
  if (parent == nullptr) FormsFail(control_.Name() + ": its parent has no window");
  const std::wstring caption(text);
  const Rect& b = control_.Bounds();
  HWND hwnd = CreateWindowExW(exStyle, className, caption.c_str(),
                              WS_CHILD | WS_CLIPSIBLINGS | style, b.left, b.top, b.width, b.height,
                              parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(Win32NextControlId())),
                              Win32Instance(), nullptr);
  if (hwnd == nullptr) FormsFail(control_.Name() + ": CreateWindowExW failed");
  Adopt(hwnd);
}

void Win32ControlPeer::Adopt(HWND hwnd) {
  hwnd_ = hwnd;
  Win32Attach(hwnd_, this);
  SetWindowSubclass(hwnd_, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

void Win32ControlPeer::SyncAll() {
  for (Property p : {Property::Bounds, Property::FontStyle, Property::Enabled, Property::Visible})
    Update(p);
}

void Win32ControlPeer::Update(Property property) {
  if (hwnd_ == nullptr || !IsWindow(hwnd_)) return;
  applying_ = true;
  switch (property) {
    case Property::Bounds: {
      const Rect& b = control_.Bounds();
      MoveWindow(hwnd_, b.left, b.top, b.width, b.height, TRUE);
      break;
    }
    case Property::Visible:
      ShowWindow(hwnd_, control_.Visible() ? SW_SHOWNA : SW_HIDE);
      break;
    case Property::Enabled:
      EnableWindow(hwnd_, control_.Enabled() ? TRUE : FALSE);
      break;
    case Property::FontStyle:
      SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(Win32Font(control_.EffectiveFont())),
                   TRUE);
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case Property::Background:
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    default:
      break;
  }
  UpdateOwn(property);
  applying_ = false;
}

void Win32ControlPeer::SetFocus() {
  if (hwnd_ != nullptr) ::SetFocus(hwnd_);
}

HBRUSH Win32ControlPeer::TransparentColors(HDC dc) const {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Win32Color(control_.EffectiveFont().color));
  return Win32Brush(control_.BackgroundColor());
}

LRESULT CALLBACK Win32ControlPeer::SubclassProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* peer = reinterpret_cast<Win32ControlPeer*>(data);
  Control& control = peer->control_;
  switch (message) {
    // https://learn.microsoft.com/windows/win32/menurc/wm-setcursor
    case WM_SETCURSOR:
      if (control.MouseCursor() == Cursor::HandPoint && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    // https://learn.microsoft.com/windows/win32/inputdev/wm-setfocus
    case WM_SETFOCUS:
      control.NativeFocused();
      break;
    // The context-menu key and Shift+F10. Wine's default window procedure does not turn them
    // into WM_CONTEXTMENU, so a control with a popup menu opens it here and consumes the key,
    // down and up, so that no default handling can open it a second time.
    // https://learn.microsoft.com/windows/win32/inputdev/wm-keydown
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (control.Popup() != nullptr &&
          (wParam == VK_APPS || (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)))) {
        if (message == WM_KEYDOWN) {
          POINT at{0, 0};
          ClientToScreen(hwnd, &at);
          control.NativeContextMenu({at.x, at.y});
        }
        return 0;
      }
      break;
    // A right click (lParam holds the screen point), or the key on systems whose default
    // handling makes one (lParam is -1): the menu then opens at the control's top-left corner.
    // https://learn.microsoft.com/windows/win32/menurc/wm-contextmenu
    case WM_CONTEXTMENU:
      if (control.Popup() != nullptr && reinterpret_cast<HWND>(wParam) == hwnd) {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (lParam == -1) {
          at = {0, 0};
          ClientToScreen(hwnd, &at);
        }
        control.NativeContextMenu({at.x, at.y});
        return 0;
      }
      break;
    case BM_SETCHECK:
    case kWin32DeferredMessage: {
      const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
      peer->OnOwnMessage(message);
      return result;
    }
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

HWND Win32ParentWindowFor(const Control& control) {
  return control.Parent() != nullptr ? Win32WindowOf(*control.Parent()) : nullptr;
}

HWND Win32WindowOf(const Control& control) {
  auto* peer = dynamic_cast<Win32ControlPeer*>(control.Peer());
  return peer != nullptr ? peer->Handle() : nullptr;
}

bool Win32ContainerMessage(Control& container, HWND hwnd, UINT message, WPARAM wParam,
                           LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (lParam != 0) {
        if (Win32ControlPeer* child = Win32PeerOf(reinterpret_cast<HWND>(lParam)))
          child->OnCommand(HIWORD(wParam));
        result = 0;
        return true;
      }
      return false;
    case WM_NOTIFY: {
      auto& header = *reinterpret_cast<NMHDR*>(lParam);
      if (Win32ControlPeer* child = Win32PeerOf(header.hwndFrom)) {
        bool handled = false;
        result = child->OnNotify(header, handled);
        return handled;
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (Win32ControlPeer* child = Win32PeerOf(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH brush = child->OnCtlColor(reinterpret_cast<HDC>(wParam))) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    // https://learn.microsoft.com/windows/win32/winmsg/wm-erasebkgnd
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, Win32Brush(container.BackgroundColor()));
      result = 1;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tessaline::forms
