/*
 * Splits a count of 100 ns ticks into whole seconds, broken down as UTC, and a seven-digit
 * remainder.
 */
#include "tests/support/FileTimeText.h"

#include <cstdio>
#include <ctime>

namespace tessaline::test {

std::string FileTimeText(std::uint64_t fileTime, char separator, const std::string& tail) {
  // 11,644,473,600 seconds lie between 1601 and 1970, so a fileTime of 116444736000000000 becomes
  // second 0.
  const auto seconds = static_cast<std::time_t>(fileTime / 10'000'000) - 11'644'473'600;
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d.%07llu", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, separator, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<unsigned long long>(fileTime % 10'000'000));
  return text + tail;
}

}  // namespace tessaline::test
