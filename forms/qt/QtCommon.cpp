#include "forms/qt/QtCommon.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace tessaline::forms {
namespace {
constexpr const char* kControlProperty = "tessalineControl";
}

QColor QtColor(Color color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case kColorButtonFace: return palette.color(QPalette::Window);
    case kColorWindow: return palette.color(QPalette::Base);
    case kColorWindowText: return palette.color(QPalette::WindowText);
    default: return QColor(RedOf(color), GreenOf(color), BlueOf(color));
  }
}

Color ColorFromQt(const QColor& color) {
  return Rgb(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
             static_cast<std::uint8_t>(color.blue()));
}

QFont QtFont(const Font& font) {
  QFont f(QtString(font.name));
  // The model's height is the character height, which is what a pixel size means to Qt.
  f.setPixelSize(font.height);
  f.setBold(font.bold);
  f.setUnderline(font.underline);
  return f;
}

void QtTagWidget(QWidget& widget, Control& control) {
  widget.setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(&control)));
}

Control* QtControlOf(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    const QVariant tag = widget->property(kControlProperty);
    if (tag.isValid()) return static_cast<Control*>(tag.value<void*>());
  }
  return nullptr;
}

}  // namespace tessaline::forms
