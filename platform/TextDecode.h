// Byte data to wide text, the same on both targets.
//
// wchar_t is UTF-16 on Windows and UTF-32 on Linux; these decoders produce whichever the target
// uses, so callers never look at the width. Decoding is lenient: a malformed sequence becomes
// U+FFFD and decoding goes on, so no byte sequence makes a decoder fail. The zone probe relies on
// that: its answer must depend only on the bytes it reads, never on bytes further on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaline {

// UTF-16 in little-endian byte order, as backup record names and FF FE text are stored.
// Lone surrogates are kept as they are; an odd trailing byte becomes U+FFFD.
std::wstring DecodeUtf16Le(const std::uint8_t* bytes, std::size_t count);
// UTF-16 in big-endian byte order (FE FF text).
std::wstring DecodeUtf16Be(const std::uint8_t* bytes, std::size_t count);
// UTF-8; overlong forms, surrogates and values above U+10FFFF count as malformed.
std::wstring DecodeUtf8(const std::uint8_t* bytes, std::size_t count);

}  // namespace tessaline
