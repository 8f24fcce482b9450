// An image: the PNG drawn unscaled from the top-left corner, its alpha channel over the parent's
// background, clipped to the control.
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "forms/Image.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtImageWidget : public QWidget {
 public:
  QtImageWidget(Image& image, QWidget* parent) : QWidget(parent), image_(image) {}
  void Load() {
    const auto png = image_.Picture();
    pixmap_ = QPixmap();
    if (!png.empty()) pixmap_.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG");
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (pixmap_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      image_.NativeClicked();
  }

 private:
  Image& image_;
  QPixmap pixmap_;
};

class QtImagePeer : public QtControlPeer {
 public:
  explicit QtImagePeer(Image& image)
      : QtControlPeer(image, new QtImageWidget(image, QtParentWidgetFor(image))) {
    SyncAll();
    UpdateOwn(Property::Picture);
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Picture) static_cast<QtImageWidget*>(Widget())->Load();
  }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtImagePeer(Image& image) {
  return std::make_unique<QtImagePeer>(image);
}

}  // namespace tessaline::forms
