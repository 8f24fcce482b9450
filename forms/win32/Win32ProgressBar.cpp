// A progress bar. The marquee style needs version 6 of the common controls (the manifest) and is
// switched on and off through the window style and PBM_SETMARQUEE.
#include "forms/ProgressBar.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

constexpr UINT kMarqueeMilliseconds = 30;

class Win32ProgressBarPeer : public Win32ControlPeer {
 public:
  explicit Win32ProgressBarPeer(ProgressBar& bar) : Win32ControlPeer(bar), bar_(bar) {
    CreateChild(PROGRESS_CLASSW, bar.Smooth() ? PBS_SMOOTH | PBS_SMOOTHREVERSE : 0, 0);
    SyncAll();
    UpdateOwn(Property::Progress);
  }

 protected:
  // https://learn.microsoft.com/windows/win32/controls/pbm-setmarquee
  void UpdateOwn(Property property) override {
    if (property != Property::Progress) return;
    const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    if (bar_.Style() == ProgressStyle::Marquee) {
      SetWindowLongPtrW(hwnd_, GWL_STYLE, style | PBS_MARQUEE);
      SendMessageW(hwnd_, PBM_SETMARQUEE, TRUE, kMarqueeMilliseconds);
    } else {
      SendMessageW(hwnd_, PBM_SETMARQUEE, FALSE, 0);
      SetWindowLongPtrW(hwnd_, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
      SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(bar_.Min()), bar_.Max());
      SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(bar_.Position()), 0);
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
  }

 private:
  ProgressBar& bar_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32ProgressBarPeer(ProgressBar& bar) {
  return std::make_unique<Win32ProgressBarPeer>(bar);
}

}  // namespace tessaline::forms
