// Wide text ↔ WTF-8, the same on both targets: the byte form of names that need not be well-formed
// UTF-16. NTFS names are such UTF-16; ntfs-3g writes an unpaired surrogate as the three bytes
// that encode its value, and a command line carries such a name the same way. A high surrogate
// followed by a low one is the pair's character; every other unit is encoded as its own value, so
// nothing is replaced and the bytes come back as the same units.
#pragma once

#include <string>
#include <string_view>

namespace tessaline {

// Code units above U+10FFFF (possible only in a 32-bit wchar_t) become U+FFFD.
std::string EncodeWtf8(std::wstring_view text);
// Malformed sequences (and an encoded surrogate pair, which WTF-8 writes as one four-byte
// character) become U+FFFD, one per bad byte; a character beyond the BMP becomes a surrogate pair
// where wchar_t is 16 bits wide.
std::wstring DecodeWtf8(std::string_view bytes);
// Whether `bytes` is WTF-8 that DecodeWtf8 takes without a replacement: decoding then encoding
// gives the same bytes.
bool IsWtf8(std::string_view bytes);

}  // namespace tessaline
