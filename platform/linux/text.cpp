// Code pages: the ANSI code page is UTF-8 here, and WideCharToMultiByte converts to it.
#include <cstdint>
#include <cwchar>
#include <string>

#include "platform/linux/errors.h"
#include "platform/linux/unicode.h"

namespace tessaline::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsValidCodePoint(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

int FailConversion(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace
}  // namespace tessaline::platform

using namespace tessaline::platform;

// GetACP: the ANSI code page is UTF-8 (65001), as on Windows with the activeCodePage manifest
// setting or the system-wide UTF-8 option.
extern "C" UINT GetACP() { return CP_UTF8; }

// WideCharToMultiByte: wide text to UTF-8, for CP_UTF8 and for CP_ACP (which is UTF-8 here, with
// UTF-8's rules).
// wchar_t is UTF-32 here: every code point is one unit, so a unit in the surrogate range is a lone
// surrogate, and so is anything above U+10FFFF. Such a unit becomes U+FFFD (EF BF BD), or, with
// WC_ERR_INVALID_CHARS, fails the call with ERROR_NO_UNICODE_TRANSLATION.
// cchWideChar -1 (any negative value) converts up to and including the terminator;
// cbMultiByte 0 returns the size needed without writing. When the output does not fit, the
// characters that fit whole are written and the call fails with ERROR_INSUFFICIENT_BUFFER.
// Refuses: other code pages, a NULL or empty input, a negative cbMultiByte, a NULL output with a
// size, input and output at the same address, and any default-character argument (UTF-8 has no
// default character) → ERROR_INVALID_PARAMETER; flags other than WC_ERR_INVALID_CHARS →
// ERROR_INVALID_FLAGS.
extern "C" int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                                   int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                   LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (CodePage != CP_ACP && CodePage != CP_UTF8) return FailConversion(ERROR_INVALID_PARAMETER);
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0 ||
      (lpMultiByteStr == nullptr && cbMultiByte > 0) ||
      static_cast<const void*>(lpWideCharStr) == static_cast<const void*>(lpMultiByteStr)) {
    return FailConversion(ERROR_INVALID_PARAMETER);
  }
  if ((dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
    return FailConversion(ERROR_INVALID_FLAGS);
  }
  if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) {
    return FailConversion(ERROR_INVALID_PARAMETER);
  }

  const std::size_t length = cchWideChar < 0 ? std::wcslen(lpWideCharStr) + 1
                                             : static_cast<std::size_t>(cchWideChar);
  std::string out;
  out.reserve(length);
  const bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
  // Where each character ends in out, so a short buffer receives whole characters only.
  std::size_t fitting = 0;
  const auto capacity = static_cast<std::size_t>(cbMultiByte);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c = static_cast<char32_t>(lpWideCharStr[i]);
    if (!IsValidCodePoint(c)) {
      if (strict) return FailConversion(ERROR_NO_UNICODE_TRANSLATION);
      c = kReplacement;
    }
    AppendUtf8(out, c);
    if (out.size() <= capacity) fitting = out.size();
  }
  if (out.size() > static_cast<std::size_t>(INT32_MAX)) {
    return FailConversion(ERROR_INSUFFICIENT_BUFFER);
  }
  if (cbMultiByte == 0) return static_cast<int>(out.size());
  out.copy(lpMultiByteStr, fitting);
  if (out.size() > capacity) return FailConversion(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<int>(out.size());
}
