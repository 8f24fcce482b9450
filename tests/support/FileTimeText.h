// A FILETIME (100 ns since 1601 UTC) as the tools that tests compare with print it.
#pragma once

#include <cstdint>
#include <string>

namespace tessaline::test {

// "2019-03-03" + `separator` + "18:33:23.2542886" + `tail`: with 'T' and "Z" the JSON's ISO 8601
// form, with ' ' and "00 (UTC)" istat's (TZ=UTC).
std::string FileTimeText(std::uint64_t fileTime, char separator, const std::string& tail);

}  // namespace tessaline::test
