// MultiByteToWideChar: ANSI (UTF-8 here) text to wide text.
#include <string>
#include <string_view>

#include "platform/linux/errors.h"
#include "platform/linux/unicode.h"
#include "platform/win32.h"

using namespace tessaline::platform;

// MultiByteToWideChar: UTF-8 to wide text, for CP_UTF8 and CP_ACP (which is UTF-8 here).
// wchar_t is UTF-32 here, so every code point is one unit. Malformed sequences become U+FFFD, one
// per bad byte, as Windows does for UTF-8 since Vista; with MB_ERR_INVALID_CHARS they fail the
// call with ERROR_NO_UNICODE_TRANSLATION instead.
// cbMultiByte -1 (any negative value) converts up to and including the terminator; cchWideChar 0
// returns the units needed without writing. When the output does not fit, nothing useful is
// promised and the call fails with ERROR_INSUFFICIENT_BUFFER.
// Refuses: other code pages, a NULL or empty input, a negative cchWideChar, a NULL output with a
// size → ERROR_INVALID_PARAMETER; flags other than MB_ERR_INVALID_CHARS → ERROR_INVALID_FLAGS.
extern "C" int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                   int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
  if (CodePage != CP_UTF8 && CodePage != CP_ACP) return Fail(ERROR_INVALID_PARAMETER);
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0 ||
      (lpWideCharStr == nullptr && cchWideChar > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if ((dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) return Fail(ERROR_INVALID_FLAGS);

  const std::string_view bytes =
      cbMultiByte < 0 ? std::string_view(lpMultiByteStr, std::char_traits<char>::length(lpMultiByteStr) + 1)
                      : std::string_view(lpMultiByteStr, static_cast<std::size_t>(cbMultiByte));
  const std::wstring text = FromUtf8(bytes);
  if ((dwFlags & MB_ERR_INVALID_CHARS) != 0 && ToUtf8(text) != bytes) {
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  const auto units = static_cast<int>(text.size());
  if (cchWideChar == 0) {
    return units;
  }
  if (units > cchWideChar) return Fail(ERROR_INSUFFICIENT_BUFFER);
  text.copy(lpWideCharStr, text.size());
  return units;
}
