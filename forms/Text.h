// Text helpers of the framework: UTF-8 from layout files, UTF-16 lengths, and the letter-case
// folding of the list's caption search.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline::forms {

// Invalid sequences become U+FFFD. On Windows characters beyond the BMP become surrogate pairs.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// Length in UTF-16 code units, which is what Windows' buffers count.
std::size_t Utf16Units(std::wstring_view text);
// Whole-text comparison ignoring letter case: the simple case mappings of Latin, Greek and
// Cyrillic, which is what the list's caption search needs for path names.
bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b);

}  // namespace tessaline::forms
