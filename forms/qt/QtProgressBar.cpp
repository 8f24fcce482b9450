// A progress bar without text; the marquee style is Qt's busy indicator, an empty range.
#include <QProgressBar>

#include "forms/ProgressBar.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtProgressBarPeer : public QtControlPeer {
 public:
  explicit QtProgressBarPeer(ProgressBar& bar)
      : QtControlPeer(bar, new QProgressBar(QtParentWidgetFor(bar))), bar_(bar) {
    static_cast<QProgressBar*>(Widget())->setTextVisible(false);
    SyncAll();
    UpdateOwn(Property::Progress);
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property != Property::Progress) return;
    auto* progress = static_cast<QProgressBar*>(Widget());
    if (bar_.Style() == ProgressStyle::Marquee) {
      progress->setRange(0, 0);
    } else {
      progress->setRange(bar_.Min(), bar_.Max());
      progress->setValue(bar_.Position());
    }
  }

 private:
  ProgressBar& bar_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtProgressBarPeer(ProgressBar& bar) {
  return std::make_unique<QtProgressBarPeer>(bar);
}

}  // namespace tessaline::forms
