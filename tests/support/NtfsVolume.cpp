// The parts of the volume fixture that are the same on both targets.
#include "tests/support/NtfsVolume.h"

#include <gtest/gtest.h>

namespace tessaline::test {

// Plain joining: the root already ends in a backslash, so `relative` starts without one, and an
// empty one gives the root itself.
std::wstring NtfsVolume::Path(std::wstring_view relative) const {
  return root_ + std::wstring(relative);
}

ScopedHandle::ScopedHandle(std::wstring_view path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flags) {
  // A string_view need not end in a NUL, which CreateFileW requires, hence the copy.
  const std::wstring name(path);
  handle_ = CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
  // Read at once, before another call can replace it; after a successful open error() stays 0.
  if (handle_ == INVALID_HANDLE_VALUE) error_ = GetLastError();
}

ScopedHandle::~ScopedHandle() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

namespace {

std::string Encode(std::wstring_view text, bool keepSurrogates) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto cp = static_cast<char32_t>(text[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) {
        const auto low = static_cast<char32_t>(text[i + 1]);
        if (low >= 0xDC00 && low < 0xE000) {
          // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the second unit is then
          // skipped.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
    }
    // D800 alone becomes EF BF BD for Narrow and stays ED A0 80 for NarrowName, so only the latter
    // still names the same file.
    if ((!keepSurrogates && cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string Narrow(std::wstring_view text) { return Encode(text, false); }
std::string NarrowName(std::wstring_view text) { return Encode(text, true); }

std::wstring Widen(std::string_view text) {
  std::wstring out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The continuation bytes the lead announces, 0 to 3; 4 marks a byte that cannot start a
    // character.
    const std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 4;
    // These stand unless a whole sequence decodes: a bad or cut-off one costs a single byte and
    // gives U+FFFD, and decoding resumes at the next byte.
    char32_t cp = 0xFFFD;
    std::size_t used = 1;
    if (extra == 0) {
      cp = lead;
    } else if (extra < 4 && i + extra < text.size()) {
      // The mask keeps the lead's payload of 5, 4 or 3 bits: E2 82 AC starts from 2 and grows to
      // 0x82, then 0x20AC.
      char32_t value = lead & (0x3Fu >> extra);
      bool good = true;
      for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        good = good && (next & 0xC0) == 0x80;
        value = (value << 6) | (next & 0x3Fu);
      }
      if (good) {
        cp = value;
        used = extra + 1;
      }
    }
    i += used;
    if constexpr (sizeof(wchar_t) == 2) {
      if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        continue;
      }
    }
    out += static_cast<wchar_t>(cp);
  }
  return out;
}

std::string ReadThroughPlatform(const std::wstring& path) {
  // Planted so that an open failing without an error of its own shows this value, not one left by
  // an earlier call.
  SetLastError(0xdeadbeef);
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "error " + std::to_string(GetLastError());
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

}  // namespace tessaline::test
