#include "forms/win32/Win32Form.h"

// <windows.h> comes before the other SDK headers, which depend on it.
#include "forms/win32/Win32Common.h"

#include <shellapi.h>

#include <algorithm>
#include <map>
#include <vector>

#include "forms/Application.h"
#include "forms/Container.h"
#include "forms/Fail.h"
#include "forms/Label.h"
#include "forms/Menu.h"
#include "forms/win32/Win32Menu.h"

namespace tessaline::forms {

const wchar_t kWin32FormClass[] = L"TessalineForm";

namespace {

// The drop buffer: 256 UTF-16 characters, the last always left for the terminating NUL.
constexpr UINT kDropBufferLength = 256;

DWORD StyleFor(const Form& form) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
  style |= form.Border() == BorderStyle::Sizeable ? WS_THICKFRAME : WS_BORDER;
  if (form.Icons() & kIconSystemMenu) style |= WS_SYSMENU;
  if (form.Icons() & kIconMinimize) style |= WS_MINIMIZEBOX;
  if (form.Icons() & kIconMaximize) style |= WS_MAXIMIZEBOX;
  return style;
}

void RegisterFormClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;  // replaced per window by SetWindowLongPtr below
  wc.hInstance = Win32Instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kWin32FormClass;
  RegisterClassExW(&wc);
  registered = true;
}

// An icon image of the wanted size from an .ico file's bytes: the entry whose width is nearest.
HICON IconFromIco(std::span<const unsigned char> ico, int size) {
  auto word = [&](std::size_t at) { return static_cast<unsigned>(ico[at] | (ico[at + 1] << 8)); };
  auto dword = [&](std::size_t at) {
    return static_cast<unsigned>(word(at) | (word(at + 2) << 16));
  };
  if (ico.size() < 6 || word(2) != 1) return nullptr;
  const unsigned count = word(4);
  int best = -1;
  int bestDistance = 1 << 30;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    if (entry + 16 > ico.size()) return nullptr;
    const int width = ico[entry] == 0 ? 256 : ico[entry];
    const int distance = width >= size ? width - size : 2 * (size - width);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  if (best < 0) return nullptr;
  const std::size_t entry = 6 + 16 * static_cast<std::size_t>(best);
  const unsigned bytes = dword(entry + 8);
  const unsigned offset = dword(entry + 12);
  if (static_cast<std::size_t>(offset) + bytes > ico.size()) return nullptr;
  return CreateIconFromResourceEx(const_cast<unsigned char*>(ico.data()) + offset, bytes, TRUE,
                                  0x00030000, size, size, LR_DEFAULTCOLOR);
}

}  // namespace

Win32FormPeer::Win32FormPeer(Form& form) : Win32ControlPeer(form), form_(form) {
  RegisterFormClass();
  Form* main = form.App().MainForm();
  HWND owner = main != nullptr && main != &form ? Win32WindowOf(*main) : nullptr;
  // WS_EX_CONTROLPARENT lets the dialog manager's Tab walk into panels.
  DWORD exStyle = WS_EX_CONTROLPARENT | (owner == nullptr ? WS_EX_APPWINDOW : 0);
  const Size outer = OuterSize(form.ClientSize());
  HWND hwnd = CreateWindowExW(exStyle, kWin32FormClass, form.Caption().c_str(), StyleFor(form),
                              form.DesignedFrame().x, form.DesignedFrame().y, outer.width,
                              outer.height, owner, nullptr, Win32Instance(), nullptr);
  if (hwnd == nullptr) FormsFail(form.Name() + ": CreateWindowExW failed");
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
  Adopt(hwnd);
  for (Property p : {Property::Bounds, Property::Icon, Property::AcceptFiles, Property::Enabled})
    Update(p);
}

Win32FormPeer::~Win32FormPeer() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    SetMenu(hwnd_, nullptr);  // the menu bar belongs to the main menu's peer
    // From here until the base destroys the window, its messages go to DefWindowProc.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  }
  if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

Size Win32FormPeer::OuterSize(Size client) const {
  const int border = form_.BorderWidth();
  RECT r{-border, -border, client.width + border, client.height + border};
  const bool hasMenu = hwnd_ != nullptr && GetMenu(hwnd_) != nullptr;
  const DWORD exStyle = hwnd_ != nullptr ? static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)) : 0;
  AdjustWindowRectEx(&r, StyleFor(form_), hasMenu ? TRUE : FALSE, exStyle);
  return {r.right - r.left, r.bottom - r.top};
}

void Win32FormPeer::Update(Property property) {
  if (hwnd_ == nullptr) return;
  applying_ = true;
  switch (property) {
    case Property::Text:
      SetWindowTextW(hwnd_, form_.Caption().c_str());
      break;
    case Property::Bounds:
      ApplySize();
      break;
    case Property::Visible:
      ShowWindow(hwnd_, form_.IsShowing() ? SW_SHOWNORMAL : SW_HIDE);
      break;
    case Property::Enabled:
      EnableWindow(hwnd_, form_.Enabled() ? TRUE : FALSE);
      break;
    case Property::Background:
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case Property::Icon:
      ApplyIcon();
      break;
    // https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-dragacceptfiles
    case Property::AcceptFiles:
      DragAcceptFiles(hwnd_, form_.AcceptFiles() ? TRUE : FALSE);
      break;
    case Property::MenuItems: {
      MainMenu* menu = form_.MenuBar();
      SetMenu(hwnd_, menu != nullptr ? Win32MenuOf(*menu) : nullptr);
      ApplySize();  // the bar takes its height from the frame, not from the client area
      break;
    }
    case Property::TabOrder:
      ApplyTabOrder();
      break;
    default:
      break;
  }
  applying_ = false;
}

void Win32FormPeer::ApplySize() {
  const Size wanted = form_.ClientSize();
  const bool wasApplying = applying_;
  applying_ = true;
  // The inner border is non-client area (WM_NCCALCSIZE); a new width takes effect only once the
  // frame is computed anew.
  if (form_.BorderWidth() != appliedBorderWidth_) {
    appliedBorderWidth_ = form_.BorderWidth();
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  // A menu bar that wraps is taller than AdjustWindowRectEx assumes: measure and correct once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    RECT client;
    GetClientRect(hwnd_, &client);
    if (client.right == wanted.width && client.bottom == wanted.height) break;
    RECT frame;
    GetWindowRect(hwnd_, &frame);
    const Size outer = attempt == 0 ? OuterSize(wanted)
                                    : Size{frame.right - frame.left + wanted.width - client.right,
                                           frame.bottom - frame.top + wanted.height - client.bottom};
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.width, outer.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  applying_ = wasApplying;
}

void Win32FormPeer::ApplyIcon() {
  const auto ico = form_.Icon();
  if (ico.empty()) return;
  HICON big = IconFromIco(ico, GetSystemMetrics(SM_CXICON));
  HICON small = IconFromIco(ico, GetSystemMetrics(SM_CXSMICON));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
  bigIcon_ = big;
  smallIcon_ = small;
}

// The dialog manager tabs through child windows in their z-order; each container's children are
// put in that order by their tab order, panels among them where they stand. A label that names a
// control goes right before it: MSAA names a control without a name of its own (an edit box)
// after the static text that precedes it.
void Win32FormPeer::ApplyTabOrder() {
  std::vector<Container*> containers{&form_};
  for (Component* c : form_.Components())
    if (auto* panel = dynamic_cast<Container*>(c)) containers.push_back(panel);
  for (Container* container : containers) {
    std::vector<Control*> children = container->Children();
    std::stable_sort(children.begin(), children.end(), [](const Control* a, const Control* b) {
      const int ka = a->TabOrder() < 0 ? 1 << 30 : a->TabOrder();
      const int kb = b->TabOrder() < 0 ? 1 << 30 : b->TabOrder();
      return ka < kb;
    });
    // The labels that name a sibling, by the control they name.
    std::map<const Control*, Control*> labels;
    for (Control* child : children)
      if (auto* label = dynamic_cast<Label*>(child);
          label != nullptr && label->FocusControl() != nullptr &&
          label->FocusControl()->Parent() == container)
        labels[label->FocusControl()] = label;
    std::vector<Control*> order;
    for (Control* child : children) {
      auto* label = dynamic_cast<Label*>(child);
      if (label != nullptr && labels.contains(label->FocusControl()) &&
          labels.at(label->FocusControl()) == label)
        continue;  // goes with the control it names
      if (auto found = labels.find(child); found != labels.end()) order.push_back(found->second);
      order.push_back(child);
    }
    HWND after = HWND_TOP;
    for (Control* child : order) {
      HWND window = Win32WindowOf(*child);
      if (window == nullptr) continue;
      SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = window;
    }
  }
}

// The inner border in the form's colour: the ring between the client area and what the
// default frame painting covers.
void Win32FormPeer::PaintInnerBorder() {
  const int border = form_.BorderWidth();
  if (border <= 0) return;
  RECT window;
  GetWindowRect(hwnd_, &window);
  RECT client;
  GetClientRect(hwnd_, &client);
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
  OffsetRect(&client, -window.left, -window.top);
  RECT ring = client;
  InflateRect(&ring, border, border);
  HDC dc = GetWindowDC(hwnd_);
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  FillRect(dc, &ring, Win32Brush(form_.BackgroundColor()));
  ReleaseDC(hwnd_, dc);
}

Rect Win32FormPeer::FrameBounds() const {
  RECT r;
  GetWindowRect(hwnd_, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Win32FormPeer::MoveFrame(Point topLeft) {
  SetWindowPos(hwnd_, nullptr, topLeft.x, topLeft.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32FormPeer::BringToFront() {
  SetForegroundWindow(hwnd_);
  BringWindowToTop(hwnd_);
}

// Each dropped name is fetched into one zero-filled buffer of 256 characters. Its length is
// asked first: a name of more than 255 characters cannot be fetched whole, and is skipped
// rather than cut. https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-dragqueryfilew
void Win32FormPeer::Dropped(HDROP drop) {
  wchar_t buffer[kDropBufferLength] = {};
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, buffer, kDropBufferLength - 1);
  std::vector<std::wstring> names;
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length + 1 > kDropBufferLength) continue;
    DragQueryFileW(drop, i, buffer, length + 1);
    names.emplace_back(buffer, wcsnlen(buffer, kDropBufferLength));
  }
  DragFinish(drop);
  form_.NativeDropped(names);
}

LRESULT CALLBACK Win32FormPeer::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* peer = reinterpret_cast<Win32FormPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (peer == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return peer->Handle(message, wParam, lParam);
}

LRESULT Win32FormPeer::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (Win32ContainerMessage(form_, hwnd_, message, wParam, lParam, result)) return result;
  switch (message) {
    // The close box and Alt+F4 ask the model, which decides and hides the window itself.
    // https://learn.microsoft.com/windows/win32/winmsg/wm-close
    case WM_CLOSE:
      form_.NativeCloseRequested();
      return 0;
    // https://learn.microsoft.com/windows/win32/winmsg/wm-size
    case WM_SIZE:
      if (!applying_ && wParam != SIZE_MINIMIZED)
        form_.NativeResized({LOWORD(lParam), HIWORD(lParam)});
      return 0;
    // The inner border is taken from the client area the default frame leaves, on every side.
    // https://learn.microsoft.com/windows/win32/winmsg/wm-nccalcsize
    case WM_NCCALCSIZE: {
      const LRESULT frame = DefWindowProcW(hwnd_, message, wParam, lParam);
      const int border = form_.BorderWidth();
      RECT& client = wParam != FALSE ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                     : *reinterpret_cast<RECT*>(lParam);
      client.left += border;
      client.top += border;
      client.right = std::max(client.left, client.right - border);
      client.bottom = std::max(client.top, client.bottom - border);
      return frame;
    }
    // https://learn.microsoft.com/windows/win32/gdi/wm-ncpaint
    case WM_NCPAINT:
      DefWindowProcW(hwnd_, message, wParam, lParam);
      PaintInnerBorder();
      return 0;
    // Activation repaints the frame without WM_NCPAINT.
    // https://learn.microsoft.com/windows/win32/winmsg/wm-ncactivate
    case WM_NCACTIVATE: {
      const LRESULT activated = DefWindowProcW(hwnd_, message, wParam, lParam);
      PaintInnerBorder();
      return activated;
    }
    // https://learn.microsoft.com/windows/win32/shell/wm-dropfiles
    case WM_DROPFILES:
      Dropped(reinterpret_cast<HDROP>(wParam));
      return 0;
    // A menu command: lParam is null and the low word the item's id.
    case WM_COMMAND:
      if (lParam == 0 && HIWORD(wParam) == 0) {
        if (MenuItem* item = Win32MenuItemOf(LOWORD(wParam))) item->NativeClicked();
      }
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

}  // namespace tessaline::forms
