// What the program's own properties window reads of a file, on a real NTFS volume, and how it
// writes sizes, times and attributes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"
#include "ui/HostProperties.h"

namespace tessaline::test {
namespace {

// One file has data, attributes and two named streams, the other is empty and has none, so each
// value is seen both present and absent.
TEST(HostProperties, ReadsSizeAttributesTimesAndNamedStreamsOfAFile) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"report.txt", std::string(1234, 'x')));
  ASSERT_TRUE(volume.WriteStream(L"report.txt", L"Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n"));
  ASSERT_TRUE(volume.WriteStream(L"report.txt", L"hidden", "payload"));
  ASSERT_TRUE(volume.SetAttributes(L"report.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(volume.WriteFile(L"plain.txt", ""));

  const std::optional<HostProperties> report = ReadHostProperties(volume.Path(L"report.txt"));
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->path, volume.Path(L"report.txt"));
  EXPECT_EQ(report->size, 1234u);
  // FormatFileTime writes "unknown" for a time of zero, so this shows that a real time was read
  // without having to know which.
  EXPECT_NE(FormatFileTime(report->modified), L"unknown");
  EXPECT_NE(FormatFileTime(report->created), L"unknown");
  if (!LeaveOutUnderWine("the read-only attribute", "Wine keeps no NTFS attributes")) {
    // The mask drops the archive bit set above and anything the file system adds. What remains
    // must be read-only set and hidden clear.
    EXPECT_EQ(report->attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  const std::optional<HostProperties> plain = ReadHostProperties(volume.Path(L"plain.txt"));
  ASSERT_TRUE(plain.has_value());
  // An empty file still has properties: its size is 0, and the optional is not empty.
  EXPECT_EQ(plain->size, 0u);
  // An empty optional says the streams were not counted, which differs from a count of 0.
  if (RunningUnderWine()) {
    // No stream can be counted there, and none is made up.
    EXPECT_FALSE(report->namedStreams.has_value());
    EXPECT_FALSE(plain->namedStreams.has_value());
  }
  if (!LeaveOutUnderWine("the named streams counted", "its BackupRead is a stub")) {
    // Counts Zone.Identifier and hidden. The file's own data is not a named stream, so the plain
    // file gives 0. An optional without a value equals no number and would fail here too.
    EXPECT_EQ(report->namedStreams, 2);
    EXPECT_EQ(plain->namedStreams, 0);
  }
}

TEST(HostProperties, OnlyExistingFilesHaveThem) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"folder"));
  // The folder gets a named stream of its own, so it is refused for being a folder and not for
  // having nothing to read.
  ASSERT_TRUE(volume.WriteStream(L"folder", L"notes", "on a folder"));
  for (const wchar_t* relative : {L"folder", L"missing.txt", L"folder\\missing.txt"}) {
    EXPECT_FALSE(ReadHostProperties(volume.Path(relative)).has_value()) << Narrow(relative);
  }
}

TEST(HostProperties, FileTimesAreWrittenAsUtcDates) {
  struct Case {
    unsigned long long ticks;  // 100 ns since 1601-01-01 UTC
    std::wstring text;
  };
  // The third row is the distance from 1601 to 1970: 11,644,473,600 seconds of 10,000,000 ticks.
  // The last row ends in 9999999 ticks, so the fraction of a second must be cut off; rounding it
  // up would give 2024-03-01 00:00:00.
  const Case cases[] = {
      {0, L"unknown"},
      {1, L"1601-01-01 00:00:00 UTC"},
      {116444736000000000ULL, L"1970-01-01 00:00:00 UTC"},
      {130970756960000000ULL, L"2016-01-12 12:34:56 UTC"},
      {133537247999999999ULL, L"2024-02-29 23:59:59 UTC"},  // a leap day, up to its last tick
  };
  for (const Case& c : cases) {
    // FILETIME holds the low 32 bits first and the high 32 bits second; the cast to DWORD drops
    // the upper half of the tick count.
    const FILETIME time{static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
    EXPECT_EQ(FormatFileTime(time), c.text) << c.ticks;
  }
}

TEST(HostProperties, SizesAndAttributesAreWrittenOut) {
  EXPECT_EQ(FormatByteCount(0), L"0 bytes");
  EXPECT_EQ(FormatByteCount(1), L"1 byte");
  EXPECT_EQ(FormatByteCount(999), L"999 bytes");
  EXPECT_EQ(FormatByteCount(1000), L"1,000 bytes");
  // This is 2 to the power of 32, one more than 32 bits can hold: a size cut to a DWORD on the way
  // would come out as "0 bytes".
  EXPECT_EQ(FormatByteCount(4294967296ULL), L"4,294,967,296 bytes");

  EXPECT_EQ(FormatAttributes(0), L"None");
  // FILE_ATTRIBUTE_NORMAL is a bit of its own, not zero, yet it is written like no attributes at
  // all.
  EXPECT_EQ(FormatAttributes(FILE_ATTRIBUTE_NORMAL), L"None");
  EXPECT_EQ(FormatAttributes(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            L"Read-only, Hidden, Archive");
  EXPECT_EQ(FormatAttributes(FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT |
                             FILE_ATTRIBUTE_ENCRYPTED),
            L"System, Reparse point, Encrypted");
}

}  // namespace
}  // namespace tessaline::test
