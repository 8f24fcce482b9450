#include "cli/Text.h"

#include <climits>

#include "platform/win32.h"

namespace tessaline::cli {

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

std::wstring TerminalText(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  const auto octal = [&out](unsigned byte) {
    out += L'\\';
    out += static_cast<wchar_t>(L'0' + ((byte >> 6) & 7));
    out += static_cast<wchar_t>(L'0' + ((byte >> 3) & 7));
    out += static_cast<wchar_t>(L'0' + (byte & 7));
  };
  for (const wchar_t c : text) {
    const auto code = static_cast<unsigned>(c);
    const wchar_t* named = nullptr;
    switch (code) {
      case 0x07: named = L"\\a"; break;
      case 0x08: named = L"\\b"; break;
      case 0x09: named = L"\\t"; break;
      case 0x0A: named = L"\\n"; break;
      case 0x0B: named = L"\\v"; break;
      case 0x0C: named = L"\\f"; break;
      case 0x0D: named = L"\\r"; break;
      default: break;
    }
    if (named != nullptr) {
      out += named;
    } else if (code < 0x20 || code == 0x7F) {
      octal(code);
    } else if (code >= 0x80 && code <= 0x9F) {
      octal(0xC0 | (code >> 6));
      octal(0x80 | (code & 0x3F));
    } else {
      out += c;
    }
  }
  return out;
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
