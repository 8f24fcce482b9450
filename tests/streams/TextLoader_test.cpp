// The text loader's decoding, and the zone probe's content test, over bytes in memory.
#include <gtest/gtest.h>

#include <string>

#include "streams/TextLoader.h"
#include "streams/ZoneProbe.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline {
namespace {

using test::Narrow;
using namespace std::string_view_literals;

// A reader over fixed bytes that also counts what it was asked for.
struct BytesReader {
  std::string_view bytes;
  std::size_t position = 0;
  std::size_t delivered = 0;
  ByteReader Reader() {
    return [this](BYTE* buffer, DWORD count, DWORD& got) {
      const std::size_t n = std::min<std::size_t>(count, bytes.size() - position);
      std::copy_n(bytes.data() + position, n, reinterpret_cast<char*>(buffer));
      position += n;
      delivered += n;
      got = static_cast<DWORD>(n);
      return true;
    };
  }
};

std::wstring ReadAll(std::string_view bytes) {
  BytesReader source{bytes};
  std::wstring text;
  EXPECT_TRUE(ReadText(source.Reader(), kNoByteLimit, text));
  return text;
}

TEST(TextLoaderDecoding, ByteOrderMarksLineBreaksAndMalformedBytes) {
  struct Row {
    const char* label;
    std::string_view bytes;
    std::wstring text;
    bool needsUtf8AnsiCodePage;
  };
  const Row rows[] = {
      {"ASCII without a mark", "abc", L"abc\r\n", false},
      {"empty", "", L"", false},
      {"UTF-8 mark dropped", "\xEF\xBB\xBFh\xC3\xA9", L"h\u00e9\r\n", false},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", L"", false},
      {"UTF-16LE mark", "\xFF\xFEh\0i\0"sv, L"hi\r\n", false},
      {"UTF-16BE mark", "\xFE\xFF\0h\0i"sv, L"hi\r\n", false},
      {"UTF-16LE surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"sv, L"\U0001F600\r\n", false},
      {"UTF-16 odd trailing byte", "\xFF\xFEh\0i"sv, L"h\uFFFD\r\n", false},
      {"every line break style becomes CR LF", "a\r\nb\rc\nd", L"a\r\nb\r\nc\r\nd\r\n", false},
      {"blank lines are kept", "\n\na\n", L"\r\n\r\na\r\n", false},
      {"malformed UTF-8 after a mark", "\xEF\xBB\xBF\xFFx\xE2\x82", L"\uFFFDx\uFFFD\uFFFD\r\n", false},
      {"overlong UTF-8 is malformed", "\xEF\xBB\xBF\xC0\xAF", L"\uFFFD\uFFFD\r\n", false},
      {"ANSI in the UTF-8 code page", "h\xC3\xA9", L"h\u00e9\r\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    if (row.needsUtf8AnsiCodePage && GetACP() != CP_UTF8) {
      test::LeaveOut(row.label, "the ANSI code page is " + std::to_string(GetACP()) + ", not UTF-8");
      continue;
    }
    EXPECT_EQ(Narrow(row.text), Narrow(ReadAll(row.bytes)));
  }
}

TEST(ZoneTransferContent, MarkerAtTheVeryStartOnlyAndTheSameAnswerAsReadingEverything) {
  struct Row {
    const char* label;
    std::string bytes;
    bool zoneTransfer;
  };
  const std::string marker = "[ZoneTransfer]";
  const Row rows[] = {
      {"marker first", marker + "\r\nZoneId=3\r\n", true},
      {"marker alone", marker, true},
      {"after a UTF-8 mark", "\xEF\xBB\xBF" + marker + "\r\nZoneId=3", true},
      {"UTF-16LE with mark", std::string("\xFF\xFE[\0Z\0o\0n\0e\0T\0r\0a\0n\0s\0f\0e\0r\0]\0\r\0\n\0"sv), true},
      {"UTF-16BE with mark", std::string("\xFE\xFF\0[\0Z\0o\0n\0e\0T\0r\0a\0n\0s\0f\0e\0r\0]"sv), true},
      {"UTF-16LE without a mark is read as ANSI", std::string("[\0Z\0o\0n\0e\0T\0r\0a\0n\0s\0f\0e\0r\0]\0"sv), false},
      {"a blank line first", "\r\n" + marker, false},
      {"a space first", " " + marker, false},
      {"a UTF-8 mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + marker, false},
      {"lower case", "[zonetransfer]", false},
      {"cut short", "[ZoneTransfer", false},
      {"line break inside", "[Zone\nTransfer]", false},
      {"empty", "", false},
      {"malformed bytes after the marker", marker + "\r\n\xFF\xC3" + std::string(5000, '\x80'), true},
      {"a long first line after the marker", marker + std::string(100000, 'x'), true},
      {"a long first line without it", std::string(100000, 'x') + "\n" + marker, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    BytesReader probe{row.bytes};
    EXPECT_EQ(row.zoneTransfer, BeginsWithZoneTransfer(probe.Reader()));
    EXPECT_LE(probe.delivered, kZoneProbeBytes);
    // The probe reads a prefix; the loader's whole text must agree with it.
    EXPECT_EQ(row.zoneTransfer, ReadAll(row.bytes).starts_with(kZoneTransferMarker));
    // The walkers' one read of the record gives the same answer.
    BytesReader record{row.bytes};
    EXPECT_EQ(row.zoneTransfer, ReadZoneRecord(record.Reader()).has_value());
    EXPECT_LE(record.delivered, kZoneRecordBytes);
  }
}

TEST(ZoneTransferContent, AStreamWithoutEndCostsOnlyItsFirstBytes) {
  // Bytes for ever: the marker, then no line break at all. A probe that read the whole stream
  // would never return; the reader gives up after a mebibyte instead, so such a probe fails at
  // once rather than hanging the test.
  std::size_t asked = 0;
  std::size_t position = 0;
  const std::string_view marker = "[ZoneTransfer]";
  const ByteReader endless = [&](BYTE* buffer, DWORD count, DWORD& got) {
    got = 0;
    if (asked > (1u << 20)) return false;
    asked += count;
    for (DWORD i = 0; i < count; ++i, ++position) {
      buffer[i] = static_cast<BYTE>(position < marker.size() ? marker[position] : 'x');
    }
    got = count;
    return true;
  };
  EXPECT_TRUE(BeginsWithZoneTransfer(endless));
  EXPECT_LE(asked, kZoneProbeBytes);
  asked = 0;
  position = 0;
  EXPECT_TRUE(ReadZoneRecord(endless).has_value());
  EXPECT_LE(asked, kZoneRecordBytes) << "the record is read this far and no further";
}

TEST(ZoneTransferContent, AFailedReadIsNoZoneRecord) {
  const ByteReader failing = [](BYTE*, DWORD, DWORD& got) {
    got = 0;
    return false;
  };
  EXPECT_FALSE(BeginsWithZoneTransfer(failing));
  EXPECT_FALSE(ReadZoneRecord(failing).has_value());
}

}  // namespace
}  // namespace tessaline
