// NTFS times as text a responder's tools match on: ISO 8601, UTC, to the 100 ns NTFS keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaline {

// A FILETIME value (100 ns intervals since 1601-01-01 UTC, as $STANDARD_INFORMATION and
// $FILE_NAME hold them) as "2023-06-23T02:04:24.8699408Z": every digit of the fraction, always
// seven. Years past 9999 take ISO 8601's expanded form, "+30828-09-14T02:48:05.4775807Z".
// Values of 2^63 and more, which Windows refuses to convert (FileTimeToSystemTime), give nothing:
// a time read from a hostile volume can be any 64-bit value.
std::optional<std::string> Iso8601FromFileTime(std::uint64_t fileTime);
// The same text appended to `out`, for writers of many rows; false (nothing appended) where the
// above gives nothing.
bool AppendIso8601FromFileTime(std::uint64_t fileTime, std::string& out);

}  // namespace tessaline
