// Wide text to the UTF-8 that every output of the console companion carries, and back.
#pragma once

#include <string>
#include <string_view>

namespace tessaline::cli {

// Malformed UTF-16 (a lone surrogate) becomes U+FFFD: output stays valid UTF-8 whatever a name
// holds. Where a name must come out as itself, EncodeWtf8 (platform/Wtf8.h) writes it.
std::string Utf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// Text for a person's terminal or a log line: every control character (C0, DEL and C1, which
// terminals obey as commands) written as an escape, as `ls -b` shows names: \a \b \t \n \v \f \r
// by their letters, the others as octal bytes of their UTF-8 ("\033", "\302\233"). Names read
// from a volume go through it before the table, the progress line, the result lines and the
// problem lines; JSON, CSV and the report carry names byte for byte instead.
//
// `onTerminal`: the text is bound for a terminal, where no two names may look alike, so this also
// escapes, as octal bytes of their UTF-8 (WTF-8 for a lone surrogate), the characters that reorder
// or break what a terminal shows (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069, the
// line and paragraph separators U+2028 and U+2029) and unpaired surrogates, and writes the
// backslash itself as "\\", so that "a\033" typed literally never reads as a real escape.
std::wstring TerminalText(std::wstring_view text, bool onTerminal = false);

// A cell of the scan's output as standard output shows it: on a terminal, TerminalText(text,
// true), so that every format (CSV, JSON and the report included) reaches a terminal escaped;
// elsewhere the text as it is.
std::wstring OutputText(std::wstring_view text);

// `text` as a JSON string literal, quotes included: " and \ escaped, control characters as \b \f
// \n \r \t or \u00XX, an unpaired surrogate as \uXXXX (lower-case hex, "\udc00"), so a name that
// is not well-formed UTF-16 reads back as itself; every other character as its UTF-8.
std::string JsonString(std::wstring_view text);

}  // namespace tessaline::cli
