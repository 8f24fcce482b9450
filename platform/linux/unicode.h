// Text conversion at the OS boundary: the layer speaks wchar_t (UTF-32 here) to its callers and
// UTF-8 to the kernel and ntfs-3g.
#pragma once

#include <string>
#include <string_view>

namespace tessaline::platform {

// Invalid code points (lone surrogates, values above U+10FFFF) become U+FFFD.
std::string ToUtf8(std::wstring_view text);
// Appends one code point as UTF-8 (the caller has replaced invalid ones).
void AppendUtf8(std::string& out, char32_t codePoint);
// Invalid UTF-8 sequences become U+FFFD, one per bad byte.
std::wstring FromUtf8(std::string_view text);
// Length of text in UTF-16 code units, which is what Windows' name limits count.
std::size_t Utf16Length(std::wstring_view text);

// Upper case as NTFS compares names (Unicode's simple mappings); names are equal on Windows when
// their upper-cased forms are.
wchar_t UpCase(wchar_t c);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace tessaline::platform
