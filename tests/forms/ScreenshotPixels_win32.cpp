// <windows.h> comes before the other SDK headers, which depend on it.
#include "forms/win32/Win32Common.h"

#include <objidl.h>

#include <gdiplus.h>

#include "forms/win32/Win32Gdiplus.h"
#include "tests/forms/ScreenshotPixels.h"

namespace tessaline::test {

Picture ReadScreenshot(const std::string& pngPath) {
  namespace gp = Gdiplus::DllExports;
  forms::Win32StartGdiplus();
  Picture picture;
  const int units = MultiByteToWideChar(CP_UTF8, 0, pngPath.c_str(), -1, nullptr, 0);
  if (units <= 0) return picture;
  std::wstring path(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, pngPath.c_str(), -1, path.data(), units);
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Gdiplus::Ok) return picture;
  UINT width = 0, height = 0;
  gp::GdipGetImageWidth(bitmap, &width);
  gp::GdipGetImageHeight(bitmap, &height);
  const Gdiplus::GpRect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  Gdiplus::BitmapData data{};
  if (gp::GdipBitmapLockBits(bitmap, &all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) ==
      Gdiplus::Ok) {
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (UINT y = 0; y < height; ++y) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(data.Scan0) +
                                                                static_cast<INT_PTR>(y) * data.Stride);
      for (UINT x = 0; x < width; ++x) {
        const std::uint32_t argb = line[x];
        picture.pixels.push_back(forms::Rgb(static_cast<std::uint8_t>(argb >> 16),
                                            static_cast<std::uint8_t>(argb >> 8),
                                            static_cast<std::uint8_t>(argb)));
      }
    }
    gp::GdipBitmapUnlockBits(bitmap, &data);
  }
  gp::GdipDisposeImage(bitmap);
  return picture;
}

}  // namespace tessaline::test
