#include "forms/Timer.h"

namespace tessaline::forms {

Timer::Timer(Form& owner, std::string name)
    : Component(owner, std::move(name), ComponentKind::Timer) {}

void Timer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  Changed(Property::TimerState);
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed(Property::TimerState);
}

void Timer::NativeTick() {
  if (enabled_ && interval_ > 0 && OnTimer) OnTimer(*this);
}

}  // namespace tessaline::forms
