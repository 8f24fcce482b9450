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
// Names to and from the kernel and ntfs-3g, losslessly. NTFS names are UTF-16 that need not be
// well formed; ntfs-3g writes an unpaired surrogate as the three-byte sequence that encodes its
// value, as WTF-8 does, and reads such a sequence back as that unit. So a lone surrogate here
// becomes those three bytes and comes back as itself, a high surrogate followed by a low one is
// the pair's code point, and every other text converts as ToUtf8 and FromUtf8 convert it.
std::string ToWtf8(std::wstring_view text);
std::wstring FromWtf8(std::string_view text);
// Length of text in UTF-16 code units, which is what Windows' name limits count.
std::size_t Utf16Length(std::wstring_view text);

// Upper case as NTFS compares names (Unicode's simple mappings); names are equal on Windows when
// their upper-cased forms are.
wchar_t UpCase(wchar_t c);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace tessaline::platform
