#include "forms/qt/QtControl.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>

#include "forms/Container.h"
#include "forms/qt/QtCommon.h"

namespace tessaline::forms {
namespace {

// Focus arrives as an event, not a signal; this reports it to the model.
class QtFocusWatcher : public QObject {
 public:
  QtFocusWatcher(Control& control, QObject* parent) : QObject(parent), control_(control) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) control_.NativeFocused();
    return false;
  }

 private:
  Control& control_;
};

}  // namespace

QtControlPeer::QtControlPeer(Control& control, QWidget* widget)
    : control_(control), widget_(widget) {
  QtTagWidget(*widget, control);
  widget->installEventFilter(new QtFocusWatcher(control, widget));
  // Right clicks and the context-menu key both arrive here; the model decides whether the
  // control has a popup menu.
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                   [this](const QPoint& pos) {
                     QWidget* origin = widget_;
                     if (auto* area = qobject_cast<QAbstractScrollArea*>(widget_.data()))
                       origin = area->viewport();
                     const QPoint global = origin->mapToGlobal(pos);
                     control_.NativeContextMenu({global.x(), global.y()});
                   });
}

QtControlPeer::~QtControlPeer() { delete widget_.data(); }

void QtControlPeer::SyncAll() {
  for (Property p : {Property::Bounds, Property::FontStyle, Property::MouseCursor,
                     Property::Enabled, Property::Visible})
    Update(p);
}

void QtControlPeer::Update(Property property) {
  if (!widget_) return;
  applying_ = true;
  switch (property) {
    case Property::Bounds: {
      const Rect& b = control_.Bounds();
      widget_->setGeometry(b.left, b.top, b.width, b.height);
      break;
    }
    case Property::Visible:
      widget_->setVisible(control_.Visible());
      break;
    case Property::Enabled:
      widget_->setEnabled(control_.Enabled());
      break;
    case Property::FontStyle:
    case Property::Background:
      ApplyFontAndColor();
      break;
    case Property::MouseCursor:
      if (control_.MouseCursor() == Cursor::HandPoint)
        widget_->setCursor(Qt::PointingHandCursor);
      else
        widget_->unsetCursor();
      break;
    default:
      break;
  }
  UpdateOwn(property);
  applying_ = false;
}

void QtControlPeer::ApplyFontAndColor() {
  const Font& font = control_.EffectiveFont();
  widget_->setFont(QtFont(font));
  QPalette palette = widget_->palette();
  // A text colour of its own applies while the control is enabled; disabled text keeps the
  // style's grey, as a disabled link label on Windows turns grey too.
  if (font.color != kColorWindowText) {
    const QColor text = QtColor(font.color);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::WindowText, text);
      palette.setColor(group, QPalette::ButtonText, text);
    }
  }
  if (dynamic_cast<Container*>(&control_) != nullptr) {
    palette.setColor(QPalette::Window, QtColor(control_.BackgroundColor()));
    widget_->setAutoFillBackground(true);
  }
  widget_->setPalette(palette);
}

void QtControlPeer::SetFocus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

QWidget* QtParentWidgetFor(const Control& control) {
  Container* parent = control.Parent();
  if (parent == nullptr) return nullptr;
  auto* peer = dynamic_cast<QtContainerPeer*>(parent->Peer());
  return peer != nullptr ? peer->ClientWidget() : nullptr;
}

QWidget* QtWidgetOf(const Control& control) {
  if (auto* container = dynamic_cast<QtContainerPeer*>(control.Peer()))
    return container->ClientWidget();
  auto* peer = dynamic_cast<QtControlPeer*>(control.Peer());
  return peer != nullptr ? peer->Widget() : nullptr;
}

}  // namespace tessaline::forms
