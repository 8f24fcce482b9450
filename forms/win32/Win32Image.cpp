// An image: a window of our own class that paints the parent's background and the picture over
// it, unscaled, clipped to the window.
#include <memory>

#include "forms/Image.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Gdiplus.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32ImagePeer : public Win32ControlPeer {
 public:
  explicit Win32ImagePeer(Image& image) : Win32ControlPeer(image), image_(image) {
    CreateChild(Win32RegisterClass(L"TessalineImage", WindowProc), 0, 0);
    SyncAll();
    UpdateOwn(Property::Picture);
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property != Property::Picture) return;
    picture_ = std::make_unique<Win32Picture>(image_.Picture());
    InvalidateRect(hwnd_, nullptr, TRUE);
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* peer = static_cast<Win32ImagePeer*>(Win32PeerOf(hwnd));
    if (peer == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
      case WM_ERASEBKGND:
        return 1;
      // https://learn.microsoft.com/windows/win32/gdi/wm-paint
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, Win32Brush(peer->image_.BackgroundColor()));
        if (peer->picture_) peer->picture_->Draw(dc);
        EndPaint(hwnd, &ps);
        return 0;
      }
      // A click is a release of the left button over the image.
      // https://learn.microsoft.com/windows/win32/inputdev/wm-lbuttonup
      case WM_LBUTTONUP: {
        RECT r;
        GetClientRect(hwnd, &r);
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (PtInRect(&r, at)) peer->image_.NativeClicked();
        return 0;
      }
      default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }

  Image& image_;
  std::unique_ptr<Win32Picture> picture_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32ImagePeer(Image& image) {
  return std::make_unique<Win32ImagePeer>(image);
}

}  // namespace tessaline::forms
