// GDI+ for the two things GDI lacks: decoding PNG files with an alpha channel, and writing PNG
// files (the screenshots of the test driver).
#pragma once

#include <span>
#include <string>

#include "forms/win32/Win32Common.h"

namespace tessaline::forms {

// Starts GDI+ once for the life of the process.
void Win32StartGdiplus();

// A decoded picture; empty when the bytes are not an image GDI+ reads.
class Win32Picture {
 public:
  Win32Picture() = default;
  explicit Win32Picture(std::span<const unsigned char> bytes);
  ~Win32Picture();
  Win32Picture(const Win32Picture&) = delete;
  Win32Picture& operator=(const Win32Picture&) = delete;

  bool Empty() const { return image_ == nullptr; }
  // Draws the picture unscaled with its top-left corner at (0, 0), blending its alpha channel
  // over what the device context holds.
  void Draw(HDC dc) const;

 private:
  void* image_ = nullptr;  // GpImage*
  UINT width_ = 0;
  UINT height_ = 0;
};

bool Win32SavePng(HBITMAP bitmap, const std::wstring& path);

}  // namespace tessaline::forms
