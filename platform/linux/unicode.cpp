// UTF-32 (wchar_t on Linux) ↔ UTF-8, and the case folding Windows applies to names.
#include "platform/linux/unicode.h"

#include <locale.h>
#include <wctype.h>

#include "platform/Wtf8.h"

namespace tessaline::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Length of the sequence a lead byte announces, 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// glibc's C.UTF-8 locale carries Unicode's simple case mappings, which is what NTFS's upcase
// table holds; it is made once and never installed as the process locale.
locale_t CaseLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// Lone surrogates are replaced; WTF-8, which keeps them, is platform/Wtf8.h's.
std::string Encode(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<char32_t>(text[i]);
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size()) {
      const auto low = static_cast<char32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // A pair split over two units is the character it encodes, in either form.
        AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
    AppendUtf8(out, c);
  }
  return out;
}

std::wstring Decode(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = SequenceLength(lead);
    if (length == 1) {
      out += static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
      out += static_cast<wchar_t>(kReplacement);
      ++i;
      continue;
    }
    char32_t c = lead & (0xFF >> (length + 1));
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are not UTF-8.
    const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (!valid || c < minimum || IsSurrogate(c) || c > 0x10FFFF) {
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

std::string ToUtf8(std::wstring_view text) { return Encode(text); }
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
