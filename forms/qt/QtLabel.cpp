// A label: a QLabel on its parent's background that reports clicks.
#include <QLabel>
#include <QMouseEvent>

#include "forms/Label.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtClickLabel : public QLabel {
 public:
  QtClickLabel(Label& label, QWidget* parent) : QLabel(parent), label_(label) {}

 protected:
  // A click is a press and a release over the label, as a button counts it.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      label_.NativeClicked();
  }

 private:
  Label& label_;
};

class QtLabelPeer : public QtControlPeer {
 public:
  explicit QtLabelPeer(Label& label)
      : QtControlPeer(label, new QtClickLabel(label, QtParentWidgetFor(label))), label_(label) {
    auto* widget = static_cast<QLabel*>(Widget());
    widget->setTextFormat(Qt::PlainText);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SyncAll();
    UpdateOwn(Property::Text);
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Text)
      static_cast<QLabel*>(Widget())->setText(QtString(label_.Caption()));
  }

 private:
  Label& label_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtLabelPeer(Label& label) {
  return std::make_unique<QtLabelPeer>(label);
}

}  // namespace tessaline::forms
