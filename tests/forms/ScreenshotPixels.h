// A saved screenshot read back, so that a test can check what the picture shows rather than only
// that a file was written.
#pragma once

#include <string>
#include <vector>

#include "forms/Types.h"

namespace tessaline::test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<forms::Color> pixels;  // row by row, from the top left
  forms::Color At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The PNG file's pixels (Qt natively, GDI+ under Wine); an empty picture when it cannot be read.
Picture ReadScreenshot(const std::string& pngPath);

// The lines of the picture (top to bottom) that hold at least `least` pixels of `color`, grouped
// into bands of neighbouring lines: {first line, line count} each.
std::vector<std::pair<int, int>> BandsOf(const Picture& picture, forms::Color color, int least);

}  // namespace tessaline::test
