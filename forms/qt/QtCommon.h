// Conversions between the model's values and Qt's, shared by the Qt peers.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string>
#include <string_view>

#include "forms/Types.h"

class QWidget;

namespace tessaline::forms {

class Control;

inline QString QtString(std::wstring_view text) {
  return QString::fromStdWString(std::wstring(text));
}
inline std::wstring WideFromQt(const QString& text) { return text.toStdWString(); }

// Captions are shown as written: a "&" is a character here, not a mnemonic marker.
inline QString QtLiteralCaption(std::wstring_view text) {
  return QtString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}
inline std::wstring WideFromCaption(const QString& caption) {
  return WideFromQt(QString(caption).replace(QLatin1String("&&"), QLatin1String("&")));
}

// System colours resolve to the application palette: button face is the window colour of the
// style, window is its base colour, window text its text colour.
QColor QtColor(Color color);
Color ColorFromQt(const QColor& color);
QFont QtFont(const Font& font);

// The control a widget stands for, set by the peers; null for widgets that are not ours.
void QtTagWidget(QWidget& widget, Control& control);
Control* QtControlOf(const QWidget* widget);

}  // namespace tessaline::forms
