// A timer. While enabled it ticks every Interval milliseconds, as a message: a tick is handled
// only when the thread pumps messages, and at most one tick is ever pending, so a stretch
// without pumping yields one tick, not one per interval.
#pragma once

#include "forms/Component.h"

namespace tessaline::forms {

class Timer : public Component {
 public:
  Timer(Form& owner, std::string name);

  int Interval() const { return interval_; }
  // Restarts the period when the timer is running.
  void SetInterval(int milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  NotifyEvent OnTimer;
  void NativeTick();

 private:
  int interval_ = 1000;
  bool enabled_ = true;
};

}  // namespace tessaline::forms
