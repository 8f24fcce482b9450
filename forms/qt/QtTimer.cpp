// A timer on Qt's event loop. Qt, like Windows, fires a late timer once rather than once per
// missed period, so at most one tick is ever pending.
#include <QTimer>

#include "forms/Timer.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtTimerPeer : public ControlPeer {
 public:
  explicit QtTimerPeer(Timer& timer) : timer_(timer) {
    QObject::connect(&qtimer_, &QTimer::timeout, &qtimer_, [this] { timer_.NativeTick(); });
    Update(Property::TimerState);
  }
  void Update(Property property) override {
    if (property != Property::TimerState) return;
    qtimer_.stop();
    if (timer_.Enabled() && timer_.Interval() > 0) qtimer_.start(timer_.Interval());
  }

 private:
  Timer& timer_;
  QTimer qtimer_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtTimerPeer(Timer& timer) {
  return std::make_unique<QtTimerPeer>(timer);
}

}  // namespace tessaline::forms
