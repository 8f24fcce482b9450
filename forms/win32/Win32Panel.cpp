// A panel: a plain child window painted in its colour, a container for its children's windows.
#include <string>

#include "forms/Fail.h"
#include "forms/Panel.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32PanelPeer : public Win32ControlPeer {
 public:
  explicit Win32PanelPeer(Panel& panel) : Win32ControlPeer(panel) {
    const wchar_t* cls = Win32RegisterClass(L"TessalinePanel", WindowProc);
    // WS_EX_CONTROLPARENT: the dialog manager's Tab walks into the panel's children.
    CreateChild(cls, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    SyncAll();
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (Win32ControlPeer* peer = Win32PeerOf(hwnd)) {
      if (Win32ContainerMessage(peer->Model(), hwnd, message, wParam, lParam, result)) return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32PanelPeer(Panel& panel) {
  return std::make_unique<Win32PanelPeer>(panel);
}

const wchar_t* Win32RegisterClass(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (!GetClassInfoExW(Win32Instance(), name, &wc)) {
    wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = Win32Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    if (RegisterClassExW(&wc) == 0)
      FormsFail("window class registration failed, error " + std::to_string(GetLastError()));
  }
  return name;
}

}  // namespace tessaline::forms
