#include "platform/TextDecode.h"

namespace tessaline {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendCodePoint(std::wstring& out, char32_t cp) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(cp);
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// Shared by both byte orders. Pairs become one code point; a lone surrogate is kept as the unit it
// is, because NTFS names may hold one and a name must survive the trip back into a path.
template <class UnitAt>
std::wstring DecodeUtf16(std::size_t count, UnitAt unitAt) {
  std::wstring out;
  const std::size_t units = count / 2;
  out.reserve(units + (count % 2));
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = unitAt(i);
    if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
      AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
      ++i;
    } else {
      AppendCodePoint(out, unit);
    }
  }
  if (count % 2 != 0) AppendCodePoint(out, kReplacement);
  return out;
}

}  // namespace

std::wstring DecodeUtf16Le(const std::uint8_t* bytes, std::size_t count) {
  return DecodeUtf16(count, [bytes](std::size_t i) {
    return static_cast<char32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  });
}

std::wstring DecodeUtf16Be(const std::uint8_t* bytes, std::size_t count) {
  return DecodeUtf16(count, [bytes](std::size_t i) {
    return static_cast<char32_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
  });
}

std::wstring DecodeUtf8(const std::uint8_t* bytes, std::size_t count) {
  std::wstring out;
  out.reserve(count);
  std::size_t i = 0;
  while (i < count) {
    const std::uint8_t lead = bytes[i];
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      AppendCodePoint(out, lead);
      ++i;
      continue;
    }
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07u, minimum = 0x10000;
    } else {
      AppendCodePoint(out, kReplacement);
      ++i;
      continue;
    }
    // A sequence cut short or broken by a non-continuation byte costs one replacement for the
    // lead byte; the next byte is decoded on its own.
    std::size_t k = 1;
    for (; k <= extra && i + k < count && (bytes[i + k] & 0xC0) == 0x80; ++k) {
      cp = (cp << 6) | (bytes[i + k] & 0x3Fu);
    }
    if (k <= extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
      AppendCodePoint(out, kReplacement);
      ++i;
      continue;
    }
    AppendCodePoint(out, cp);
    i += extra + 1;
  }
  return out;
}

}  // namespace tessaline
