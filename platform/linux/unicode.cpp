// UTF-32 (wchar_t on Linux) ↔ UTF-8, and the case folding Windows applies to names.
#include "platform/linux/unicode.h"

#include <locale.h>
#include <wctype.h>

#include "platform/Wtf8.h"

namespace tessaline::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// glibc's C.UTF-8 locale carries Unicode's simple case mappings, which is what NTFS's upcase
// table holds; it is made once and never installed as the process locale.
locale_t CaseLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) { tessaline::AppendUtf8(out, c); }

namespace {

// Malformed sequences, encoded surrogates included, become U+FFFD, one per bad byte.
std::wstring Decode(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    int length = 0;
    const char32_t c = tessaline::ReadUtf8Sequence(text, i, length);
    if (c == tessaline::kNotASequence || IsSurrogate(c)) {
      out += static_cast<wchar_t>(kReplacement);
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

}  // namespace

std::string ToUtf8(std::wstring_view text) { return tessaline::EncodeUtf8(text); }
std::wstring FromUtf8(std::string_view text) { return Decode(text); }
std::string ToWtf8(std::wstring_view text) { return EncodeWtf8(text); }
std::wstring FromWtf8(std::string_view text) { return DecodeWtf8(text); }

std::size_t Utf16Length(std::wstring_view text) {
  std::size_t units = 0;
  for (wchar_t wc : text) units += static_cast<char32_t>(wc) > 0xFFFF ? 2 : 1;
  return units;
}

wchar_t UpCase(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
  const locale_t locale = CaseLocale();
  if (locale == static_cast<locale_t>(0)) return c;
  return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), locale));
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpCase(a[i]) != UpCase(b[i])) return false;
  }
  return true;
}

}  // namespace tessaline::platform
