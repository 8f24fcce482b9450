#include "forms/win32/Win32Backend.h"

// <windows.h> comes before the other SDK headers, which depend on it.
#include "forms/win32/Win32Common.h"

#include <objbase.h>

#include <functional>
#include <map>
#include <string>

#include "forms/Application.h"
#include "forms/Bevel.h"
#include "forms/Button.h"
#include "forms/CheckBox.h"
#include "forms/EditBox.h"
#include "forms/Fail.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/Menu.h"
#include "forms/Panel.h"
#include "forms/ProgressBar.h"
#include "forms/StatusBar.h"
#include "forms/Timer.h"
#include "forms/win32/Win32Form.h"
#include "forms/win32/Win32Gdiplus.h"
#include "forms/win32/Win32Menu.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

HWND applicationWindow = nullptr;

std::map<UINT_PTR, Timer*>& Timers() {
  static std::map<UINT_PTR, Timer*> timers;
  return timers;
}

LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: {
      auto it = Timers().find(wParam);
      if (it != Timers().end()) it->second->NativeTick();
      return 0;
    }
    case kWin32CallMessage: {
      std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
      (*call)();
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

HWND Win32ApplicationWindow() { return applicationWindow; }

UINT_PTR Win32RegisterTimer(Timer& timer) {
  static UINT_PTR next = 1;
  Timers()[next] = &timer;
  return next++;
}

void Win32UnregisterTimer(UINT_PTR id) { Timers().erase(id); }

Win32Backend::Win32Backend() {
  if (applicationWindow != nullptr) FormsFail("one Win32 backend at a time");
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES |
                                                      ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                      ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // The shell's folder browser is a COM client.
  comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  Win32StartGdiplus();
  const wchar_t* cls = Win32RegisterClass(L"TessalineApplication", ApplicationProc);
  applicationWindow = CreateWindowExW(WS_EX_TOOLWINDOW, cls, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                      nullptr, Win32Instance(), nullptr);
  if (applicationWindow == nullptr)
    FormsFail("the application window could not be created, error " + std::to_string(GetLastError()));
}

Win32Backend::~Win32Backend() {
  // Calls still queued for the application window die with it.
  MSG message;
  while (PeekMessageW(&message, applicationWindow, kWin32CallMessage, kWin32CallMessage, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
  DestroyWindow(applicationWindow);
  applicationWindow = nullptr;
  if (comInitialised_) CoUninitialize();
}

void Win32Backend::SetTitle(std::wstring_view title) {
  SetWindowTextW(applicationWindow, std::wstring(title).c_str());
}

std::unique_ptr<ControlPeer> Win32Backend::CreatePeer(Component& c) {
  switch (c.Kind()) {
    case ComponentKind::Form: return std::make_unique<Win32FormPeer>(static_cast<Form&>(c));
    case ComponentKind::Panel: return MakeWin32PanelPeer(static_cast<Panel&>(c));
    case ComponentKind::Label: return MakeWin32LabelPeer(static_cast<Label&>(c));
    case ComponentKind::EditBox: return MakeWin32EditBoxPeer(static_cast<EditBox&>(c));
    case ComponentKind::Button: return MakeWin32ButtonPeer(static_cast<Button&>(c));
    case ComponentKind::CheckBox: return MakeWin32CheckBoxPeer(static_cast<CheckBox&>(c));
    case ComponentKind::Bevel: return MakeWin32BevelPeer(static_cast<Bevel&>(c));
    case ComponentKind::Image: return MakeWin32ImagePeer(static_cast<Image&>(c));
    case ComponentKind::ListView: return MakeWin32ListViewPeer(static_cast<ListView&>(c));
    case ComponentKind::StatusBar: return MakeWin32StatusBarPeer(static_cast<StatusBar&>(c));
    case ComponentKind::ProgressBar: return MakeWin32ProgressBarPeer(static_cast<ProgressBar&>(c));
    case ComponentKind::Timer: return MakeWin32TimerPeer(static_cast<Timer&>(c));
    case ComponentKind::MainMenu: return MakeWin32MainMenuPeer(static_cast<MainMenu&>(c));
    case ComponentKind::PopupMenu: return MakeWin32PopupMenuPeer(static_cast<PopupMenu&>(c));
    case ComponentKind::MenuItem: return nullptr;
  }
  return nullptr;
}

// Keyboard messages for a form go through the dialog manager first, which moves the focus on Tab
// and Shift+Tab in the z-order that the tab order set up. Enter and Esc become IDOK and IDCANCEL,
// which no form handles: no button is a default or cancel button.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-isdialogmessagew
void Win32Backend::Dispatch(MSG& message) {
  if (message.hwnd != nullptr) {
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    wchar_t cls[32] = {};
    if (root != nullptr && GetClassNameW(root, cls, 32) && lstrcmpW(cls, kWin32FormClass) == 0 &&
        IsDialogMessageW(root, &message))
      return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void Win32Backend::HandleMessage() {
  MSG message;
  const BOOL got = GetMessageW(&message, nullptr, 0, 0);
  if (got == 0) {
    // WM_QUIT: the program is asked to end.
    app_->Terminate();
    return;
  }
  if (got > 0) Dispatch(message);
}

void Win32Backend::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      app_->Terminate();
      return;
    }
    Dispatch(message);
  }
}

void Win32Backend::Wake() { PostMessageW(applicationWindow, WM_NULL, 0, 0); }

Size Win32Backend::MeasureText(std::wstring_view text, const Font& font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Win32Font(font));
  RECT r{0, 0, 0, 0};
  const std::wstring measured = text.empty() ? std::wstring(L" ") : std::wstring(text);
  DrawTextW(dc, measured.c_str(), static_cast<int>(measured.size()), &r,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {text.empty() ? 0 : r.right - r.left, r.bottom - r.top};
}

Rect Win32Backend::Desktop() const {
  return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
          GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void Win32Backend::FillServices(ServiceSet& services) {
  services.messageBox = Win32MessageBox;
  services.openFile = Win32OpenFile;
  services.saveFile = Win32SaveFile;
  services.browseFolder = Win32BrowseFolder;
}

std::unique_ptr<Backend> NativeBackend() { return std::make_unique<Win32Backend>(); }

}  // namespace tessaline::forms
