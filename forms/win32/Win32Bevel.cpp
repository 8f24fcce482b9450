// A bevel drawn with DrawEdge: a sunken edge has its shadow above and to the left.
#include "forms/Bevel.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32BevelPeer : public Win32ControlPeer {
 public:
  explicit Win32BevelPeer(Bevel& bevel) : Win32ControlPeer(bevel) {
    CreateChild(Win32RegisterClass(L"TessalineBevel", WindowProc), 0, 0);
    SyncAll();
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Picture) InvalidateRect(hwnd_, nullptr, TRUE);
  }

 private:
  // https://learn.microsoft.com/windows/win32/gdi/wm-paint
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* peer = Win32PeerOf(hwnd);
    if (peer == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    auto& bevel = static_cast<Bevel&>(peer->Model());
    switch (message) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, Win32Brush(bevel.BackgroundColor()));
        const UINT edge = bevel.Style() == BevelStyle::Lowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
        const UINT sides = bevel.Shape() == BevelShape::TopLine      ? BF_TOP
                           : bevel.Shape() == BevelShape::BottomLine ? BF_BOTTOM
                                                                     : BF_RECT;
        if (bevel.Shape() == BevelShape::Box) {
          DrawEdge(dc, &r, edge, sides);
        } else {
          // A line is a shadow line and a light line, two pixels in all.
          RECT line = r;
          if (sides == BF_TOP) line.bottom = line.top + 2;
          if (sides == BF_BOTTOM) line.top = line.bottom - 2;
          DrawEdge(dc, &line, edge == BDR_SUNKENOUTER ? EDGE_ETCHED : EDGE_BUMP, sides);
        }
        EndPaint(hwnd, &ps);
        return 0;
      }
      default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32BevelPeer(Bevel& bevel) {
  return std::make_unique<Win32BevelPeer>(bevel);
}

}  // namespace tessaline::forms
