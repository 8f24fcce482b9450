// Loads text the way a plain text editor would: the encoding is taken from a leading byte-order
// mark (UTF-8 EF BB BF, UTF-16LE FF FE, UTF-16BE FE FF; the mark is dropped), else the bytes are
// read in the system's ANSI code page. Lines end in CR LF, CR or LF and come back joined with
// CR LF, each line followed by one.
//
// A reader that needs only the start of a text passes a byte limit: then at most that many bytes
// are read, whatever the size of the file, and the last line of the result may be cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace tessaline {

enum class TextEncoding { Ansi, Utf8, Utf16Le, Utf16Be };

inline constexpr std::size_t kNoByteLimit = std::numeric_limits<std::size_t>::max();

// Reads up to `count` bytes; false on failure; zero bytes with true at the end.
using ByteReader = std::function<bool(BYTE* buffer, DWORD count, DWORD& delivered)>;

// The encoding that the first bytes announce, and the length of the mark that announced it.
TextEncoding DetectTextEncoding(std::string_view bytes, std::size_t& markLength);
// Decodes text that follows the mark. Never fails: malformed sequences become U+FFFD.
std::wstring DecodeText(std::string_view bytes, TextEncoding encoding);
// Splits at CR LF, CR and LF and joins the lines again with CR LF after each.
std::wstring JoinLinesWithCrLf(std::wstring_view text);

// Reads at most `byteLimit` bytes through `read` and decodes them. False when a read fails.
bool ReadText(const ByteReader& read, std::size_t byteLimit, std::wstring& text);
// Opens `path` for reading while denying other writers and hands `use` a reader over it. False
// when the file cannot be opened, else what `use` returns; the file is closed on every path.
bool WithFileReader(const std::wstring& path, const std::function<bool(const ByteReader&)>& use);
// Reads `path` with ReadText through WithFileReader. False when it cannot be opened or read.
bool LoadText(const std::wstring& path, std::size_t byteLimit, std::wstring& text);

}  // namespace tessaline
