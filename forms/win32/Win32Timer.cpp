// A timer on the application window: SetTimer posts WM_TIMER there. The system generates a
// WM_TIMER only when the queue holds nothing else and merges expirations, so at most one tick
// is pending. https://learn.microsoft.com/windows/win32/winmsg/wm-timer
#include "forms/Timer.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32TimerPeer : public ControlPeer {
 public:
  explicit Win32TimerPeer(Timer& timer) : timer_(timer), id_(Win32RegisterTimer(timer)) {
    Update(Property::TimerState);
  }
  ~Win32TimerPeer() override {
    KillTimer(Win32ApplicationWindow(), id_);
    Win32UnregisterTimer(id_);
  }
  void Update(Property property) override {
    if (property != Property::TimerState) return;
    KillTimer(Win32ApplicationWindow(), id_);
    if (timer_.Enabled() && timer_.Interval() > 0)
      SetTimer(Win32ApplicationWindow(), id_, static_cast<UINT>(timer_.Interval()), nullptr);
  }

 private:
  Timer& timer_;
  UINT_PTR id_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32TimerPeer(Timer& timer) {
  return std::make_unique<Win32TimerPeer>(timer);
}

}  // namespace tessaline::forms
