// Wide text to the UTF-8 that every output of the console companion carries, and back.
#pragma once

#include <string>
#include <string_view>

namespace tessaline::cli {

// Malformed UTF-16 (a lone surrogate) becomes U+FFFD: output stays valid UTF-8 whatever a name
// holds.
std::string Utf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

}  // namespace tessaline::cli
