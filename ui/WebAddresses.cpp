/*
 * Builds a search address by turning the text into UTF-8 bytes, percent-encoding them and
 * appending the result to a fixed prefix.
 */
#include "ui/WebAddresses.h"

#include "platform/win32.h"

namespace tessaline {

std::wstring EncodeQueryValue(std::wstring_view text) {
  if (text.empty()) return {};
  // The platform's converter writes lone surrogates as U+FFFD, so every text has UTF-8 bytes.
  const int length = static_cast<int>(text.size());
  // This first call only measures. With an explicit length the count includes no terminating null,
  // so no stray "%00" ends the value.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);

  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring encoded;
  encoded.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      encoded.push_back(static_cast<wchar_t>(byte));
    } else {
      encoded.push_back(L'%');
      // High half first: "é" is the bytes C3 A9 and becomes "%C3%A9".
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 0xF]);
    }
  }
  return encoded;
}

std::wstring WebSearchAddress(std::wstring_view text) {
  return std::wstring(kWebSearchAddress) + EncodeQueryValue(text);
}

}  // namespace tessaline
