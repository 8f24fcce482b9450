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
// UTF-8 proper, for text that must stay valid: the same as EncodeWtf8, but an unpaired surrogate
// becomes U+FFFD.
std::string EncodeUtf8(std::wstring_view text);

// The pieces both codecs, and the Linux layer's UTF-8 decoding, are made of. AppendUtf8 writes one
// code point's sequence (any value up to U+10FFFF, surrogates included). ReadUtf8Sequence reads
// the sequence at `at`: its value, with its byte count in `length`, or kNotASequence for a byte
// that starts no well-formed sequence (overlong forms and values past U+10FFFF included; an
// encoded surrogate is returned as its value, for the caller to take or refuse).
inline constexpr char32_t kNotASequence = 0xFFFFFFFF;
void AppendUtf8(std::string& out, char32_t codePoint);
char32_t ReadUtf8Sequence(std::string_view bytes, std::size_t at, int& length);

// Whether `bytes` is WTF-8 that DecodeWtf8 takes without a replacement: decoding then encoding
// gives the same bytes.
bool IsWtf8(std::string_view bytes);

}  // namespace tessaline
