#include <QImage>
#include <QString>

#include "tests/forms/ScreenshotPixels.h"

namespace tessaline::test {

Picture ReadScreenshot(const std::string& pngPath) {
  const QImage image = QImage(QString::fromStdString(pngPath)).convertToFormat(QImage::Format_RGB32);
  Picture picture;
  if (image.isNull()) return picture;
  picture.width = image.width();
  picture.height = image.height();
  picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      picture.pixels.push_back(forms::Rgb(static_cast<std::uint8_t>(qRed(line[x])),
                                          static_cast<std::uint8_t>(qGreen(line[x])),
                                          static_cast<std::uint8_t>(qBlue(line[x]))));
    }
  }
  return picture;
}

}  // namespace tessaline::test
