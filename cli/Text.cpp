/*
 * Converts wide text to UTF-8 and back, and escapes it for terminals, logs and JSON. The two plain
 * converters measure first and fill second through the Windows code page calls, while both
 * escapers walk the text one unit at a time and share the surrogate tests, so they agree on which
 * half is unpaired. They hand the units to EncodeWtf8, which can carry a lone surrogate where Utf8
 * would replace it.
 */
#include "cli/Text.h"

#include <climits>
#include <type_traits>

#include "platform/Console.h"
#include "platform/Wtf8.h"

#include "platform/win32.h"

namespace tessaline::cli {

// An empty result stands for empty input, input longer than INT_MAX units and a failed conversion
// alike, so a caller cannot tell them apart. The length is passed explicitly, so no terminator is
// needed or counted.
std::string Utf8(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int units = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), units, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

namespace {

// Characters that reorder or break the line a terminal shows.
bool IsLayoutControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Going through the unsigned type of the same width keeps a signed, narrower wchar_t from being
// sign-extended, which would push 0xD800 out of the surrogate ranges.
char32_t Unit(wchar_t c) { return static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(c)); }

// Whether the unit at `i` is a surrogate without its other half.
bool IsLoneSurrogate(std::wstring_view text, std::size_t i) {
  const char32_t c = Unit(text[i]);
  if (IsHighSurrogate(c)) return i + 1 >= text.size() || !IsLowSurrogate(Unit(text[i + 1]));
  if (IsLowSurrogate(c)) return i == 0 || !IsHighSurrogate(Unit(text[i - 1]));
  return false;
}

}  // namespace

std::wstring TerminalText(std::wstring_view text, bool onTerminal) {
  std::wstring out;
  out.reserve(text.size());
  // Splits a byte into 2, 3 and 3 bits, always three digits, so a digit that follows in the text
  // cannot join the escape: 0x1B gives 0, 3, 3.
  const auto octal = [&out](unsigned byte) {
    out += L'\\';
    out += static_cast<wchar_t>(L'0' + ((byte >> 6) & 7));
    out += static_cast<wchar_t>(L'0' + ((byte >> 3) & 7));
    out += static_cast<wchar_t>(L'0' + (byte & 7));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const auto code = static_cast<unsigned>(Unit(c));
    const wchar_t* named = nullptr;
    switch (code) {
      case 0x07: named = L"\\a"; break;
      case 0x08: named = L"\\b"; break;
      case 0x09: named = L"\\t"; break;
      case 0x0A: named = L"\\n"; break;
      case 0x0B: named = L"\\v"; break;
      case 0x0C: named = L"\\f"; break;
      case 0x0D: named = L"\\r"; break;
      case L'\\': named = onTerminal ? L"\\\\" : nullptr; break;
      default: break;
    }
    if (named != nullptr) {
      out += named;
    } else if (code < 0x20 || code == 0x7F) {
      octal(code);
    } else if ((code >= 0x80 && code <= 0x9F) ||
               (onTerminal && (IsLayoutControl(code) || IsLoneSurrogate(text, i)))) {
      // These units take several bytes, each escaped in turn: a lone 0xDC00 becomes ED B0 80,
      // written \355\260\200. The cast stops a negative char from widening to a huge value.
      for (const char byte : EncodeWtf8(text.substr(i, 1))) octal(static_cast<unsigned char>(byte));
    } else {
      out += c;
    }
  }
  return out;
}

std::wstring OutputText(std::wstring_view text) {
  // Asked once, on the first call, and kept for the life of the process.
  static const bool terminal = StandardOutputIsTerminal();
  return terminal ? TerminalText(text, true) : std::wstring(text);
}

std::string JsonString(std::wstring_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  const auto unicodeEscape = [&out](char32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
  };
  std::size_t plain = 0;  // start of the run of characters written as their UTF-8
  // Encoding a whole run at once keeps surrogate pairs together; unit by unit, each half would be
  // encoded alone.
  const auto flush = [&](std::size_t end) {
    out += EncodeWtf8(text.substr(plain, end - plain));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = Unit(text[i]);
    const char* named = nullptr;
    switch (c) {
      case U'"': named = "\\\""; break;
      case U'\\': named = "\\\\"; break;
      case U'\b': named = "\\b"; break;
      case U'\f': named = "\\f"; break;
      case U'\n': named = "\\n"; break;
      case U'\r': named = "\\r"; break;
      case U'\t': named = "\\t"; break;
      default: break;
    }
    const bool lone = IsLoneSurrogate(text, i);
    if (named == nullptr && c >= 0x20 && !lone) continue;
    flush(i);
    if (named != nullptr) {
      out += named;
    } else {
      unicodeEscape(c);
    }
    plain = i + 1;
  }
  // Writes the tail after the last escape. For a"b the loop flushes a, adds the escaped quote and
  // sets plain to 2, leaving b for here.
  flush(text.size());
  return out + "\"";
}

std::wstring FromUtf8(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int bytes = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, wide.data(), size);
  return wide;
}

}  // namespace tessaline::cli
