#include "tests/forms/ScreenshotPixels.h"

namespace tessaline::test {

std::vector<std::pair<int, int>> BandsOf(const Picture& picture, forms::Color color, int least) {
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < picture.height; ++y) {
    int count = 0;
    for (int x = 0; x < picture.width; ++x) count += picture.At(x, y) == color ? 1 : 0;
    if (count < least) continue;
    if (!bands.empty() && bands.back().first + bands.back().second == y) {
      ++bands.back().second;
    } else {
      bands.emplace_back(y, 1);
    }
  }
  return bands;
}

}  // namespace tessaline::test
