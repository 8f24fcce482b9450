// FILETIME values as ISO 8601 text: the epoch, leap days, the last instant of a year, the 100 ns
// digits, the expanded years and the values Windows refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "streams/IsoTime.h"

namespace tessaline::test {
namespace {

TEST(IsoTime, FileTimesAsUtcTextToTheHundredNanoseconds) {
  const struct {
    std::uint64_t fileTime;
    std::optional<std::string> text;
  } cases[] = {
      {0, "1601-01-01T00:00:00.0000000Z"},
      {1, "1601-01-01T00:00:00.0000001Z"},
      {133319594648699408ULL, "2023-06-23T02:04:24.8699408Z"},
      {116444736000000000ULL, "1970-01-01T00:00:00.0000000Z"},
      // The leap day of a year divisible by 400, at its last tick, and the tick after it.
      {125963423999999999ULL, "2000-02-29T23:59:59.9999999Z"},
      {125963424000000000ULL, "2000-03-01T00:00:00.0000000Z"},
      // 1900 is no leap year: the day after 28 February is 1 March.
      {94405824000000000ULL, "1900-03-01T00:00:00.0000000Z"},
      {2650467743999999999ULL, "9999-12-31T23:59:59.9999999Z"},
      {2650467744000000000ULL, "+10000-01-01T00:00:00.0000000Z"},
      // The largest value Windows converts, and the first it refuses.
      {0x7FFFFFFFFFFFFFFFULL, "+30828-09-14T02:48:05.4775807Z"},
      {0x8000000000000000ULL, std::nullopt},
      {0xFFFFFFFFFFFFFFFFULL, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, Iso8601FromFileTime(c.fileTime)) << c.fileTime;
  }
}

}  // namespace
}  // namespace tessaline::test
