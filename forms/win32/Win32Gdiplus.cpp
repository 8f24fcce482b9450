#include "forms/win32/Win32Gdiplus.h"

// <windows.h> comes before the other SDK headers, which depend on it.
#include "forms/win32/Win32Common.h"

#include <objidl.h>
#include <shlwapi.h>

#include <gdiplus.h>

namespace tessaline::forms {

namespace gp = Gdiplus::DllExports;

void Win32StartGdiplus() {
  static ULONG_PTR token = 0;
  if (token != 0) return;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
}

Win32Picture::Win32Picture(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return;
  Win32StartGdiplus();
  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  if (stream == nullptr) return;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromStream(stream, &bitmap) == Gdiplus::Ok) {
    image_ = bitmap;
    gp::GdipGetImageWidth(bitmap, &width_);
    gp::GdipGetImageHeight(bitmap, &height_);
  }
  stream->Release();
}

Win32Picture::~Win32Picture() {
  if (image_ != nullptr) gp::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(image_));
}

void Win32Picture::Draw(HDC dc) const {
  if (image_ == nullptr) return;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (gp::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return;
  // The pixel size, not the size the file's resolution would give: the picture is unscaled.
  gp::GdipDrawImageRectI(graphics, static_cast<Gdiplus::GpImage*>(image_), 0, 0,
                         static_cast<INT>(width_), static_cast<INT>(height_));
  gp::GdipDeleteGraphics(graphics);
}

bool Win32SavePng(HBITMAP bitmap, const std::wstring& path) {
  Win32StartGdiplus();
  // The PNG encoder's class id, as GDI+ documents it.
  static const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3,
                                    {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
  Gdiplus::GpBitmap* image = nullptr;
  if (gp::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) != Gdiplus::Ok) return false;
  const bool saved = gp::GdipSaveImageToFile(image, path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
  gp::GdipDisposeImage(image);
  return saved;
}

}  // namespace tessaline::forms
