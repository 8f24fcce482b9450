// A bevel: two-tone lines in the style's shadow and light colours, the shadow above and to the
// left for a sunken edge.
#include <QPainter>

#include "forms/Bevel.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtBevelWidget : public QWidget {
 public:
  QtBevelWidget(Bevel& bevel, QWidget* parent) : QWidget(parent), bevel_(bevel) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const bool lowered = bevel_.Style() == BevelStyle::Lowered;
    const QColor first = palette().color(lowered ? QPalette::Mid : QPalette::Light);
    const QColor second = palette().color(lowered ? QPalette::Light : QPalette::Mid);
    const int w = width();
    const int h = height();
    switch (bevel_.Shape()) {
      case BevelShape::TopLine:
        painter.fillRect(0, 0, w, 1, first);
        painter.fillRect(0, 1, w, 1, second);
        break;
      case BevelShape::BottomLine:
        painter.fillRect(0, h - 2, w, 1, first);
        painter.fillRect(0, h - 1, w, 1, second);
        break;
      case BevelShape::Box:
        painter.fillRect(0, 0, w, 1, first);
        painter.fillRect(0, 0, 1, h, first);
        painter.fillRect(0, h - 1, w, 1, second);
        painter.fillRect(w - 1, 0, 1, h, second);
        break;
    }
  }

 private:
  Bevel& bevel_;
};

class QtBevelPeer : public QtControlPeer {
 public:
  explicit QtBevelPeer(Bevel& bevel)
      : QtControlPeer(bevel, new QtBevelWidget(bevel, QtParentWidgetFor(bevel))) {
    SyncAll();
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Picture) Widget()->update();
  }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtBevelPeer(Bevel& bevel) {
  return std::make_unique<QtBevelPeer>(bevel);
}

}  // namespace tessaline::forms
