// Wide text to the UTF-8 that every output of the console companion carries, and back.
#pragma once

#include <string>
#include <string_view>

namespace tessaline::cli {

// Malformed UTF-16 (a lone surrogate) becomes U+FFFD: output stays valid UTF-8 whatever a name
// holds.
std::string Utf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// Text for a person's terminal or a log line: every control character (C0, DEL and C1, which
// terminals obey as commands) written as an escape, as `ls -b` shows names: \a \b \t \n \v \f \r
// by their letters, the others as octal bytes of their UTF-8 ("\033", "\302\233"). Names read
// from a volume go through it before the table, the progress line, the result lines and the
// problem lines; JSON, CSV and the report carry names byte for byte instead.
std::wstring TerminalText(std::wstring_view text);

}  // namespace tessaline::cli
