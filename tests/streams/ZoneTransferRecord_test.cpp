// Whole zone records: every key as written, ZoneId as a number, malformed lines skipped, the
// first of repeated keys and sections, and the encodings writers use, read as the walkers read
// them, from bytes and from a real stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "streams/ZoneProbe.h"
#include "streams/ZoneTransferRecord.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

TEST(ZoneTransferRecord, EveryKeyAsWrittenAndZoneIdAsANumber) {
  const struct {
    const char* what;
    std::wstring text;
    ZoneTransferRecord expected;
  } cases[] = {
      {"a browser's record with the keys osquery users ask for",
       L"[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://example.com/\r\n"
       L"HostUrl=https://example.com/a.exe\r\nHostIpAddress=192.0.2.7\r\n"
       L"LastWriterPackageFamilyName=Microsoft.Edge_8wekyb3d8bbwe\r\nAppZoneId=4\r\n",
       {3,
        {{L"ReferrerUrl", L"https://example.com/"},
         {L"HostUrl", L"https://example.com/a.exe"},
         {L"HostIpAddress", L"192.0.2.7"},
         {L"LastWriterPackageFamilyName", L"Microsoft.Edge_8wekyb3d8bbwe"},
         {L"AppZoneId", L"4"}}}},
      {"no ZoneId", L"[ZoneTransfer]\nHostUrl=about:internet\n", {std::nullopt, {{L"HostUrl", L"about:internet"}}}},
      {"a ZoneId that is no number", L"[ZoneTransfer]\nZoneId=3x\n", {std::nullopt, {}}},
      {"an empty ZoneId", L"[ZoneTransfer]\nZoneId=\n", {std::nullopt, {}}},
      {"a ZoneId past long long", L"[ZoneTransfer]\nZoneId=9223372036854775808\n", {std::nullopt, {}}},
      {"a negative ZoneId", L"[ZoneTransfer]\nZoneId=-1\n", {-1, {}}},
      {"a digit outside ASCII", L"[ZoneTransfer]\nZoneId=\u0663\n", {std::nullopt, {}}},
      {"repeated keys: the first, in any case, as Windows reads a profile",
       L"[ZoneTransfer]\rZoneId=2\rzoneid=4\rHostUrl=first\rHOSTURL=second\r",
       {2, {{L"HostUrl", L"first"}}}},
      {"the first ZoneId decides even when it is malformed",
       L"[ZoneTransfer]\nZoneId=abc\nZoneId=3\n", {std::nullopt, {}}},
      {"spaces around keys, values and the section name; case kept as written",
       L"  [ zonetransfer ]  \n  Zoneid = 3 \n host url = a b \n", {3, {{L"host url", L"a b"}}}},
      {"malformed lines and other sections skipped",
       L"ZoneId=1\n[Other]\nHostUrl=other\n[ZoneTransfer]\nno equals sign\n=no key\nK=v=w\n"
       L"[ZoneTransfer\nLost=yes\n",
       {std::nullopt, {{L"K", L"v=w"}}}},
      {"only the first [ZoneTransfer] section",
       L"[ZoneTransfer]\nZoneId=3\n[ZoneTransfer]\nZoneId=0\nHostUrl=late\n", {3, {}}},
      {"no section at all", L"ZoneId=3\nHostUrl=x\n", {std::nullopt, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ZoneTransferRecord got = ParseZoneTransferRecord(c.text);
    EXPECT_EQ(c.expected.zoneId, got.zoneId);
    EXPECT_EQ(c.expected.entries, got.entries);
  }
}

std::string Utf16Le(std::string_view ascii, bool mark) {
  std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The record as the walkers read it from a stream's bytes.
std::optional<ZoneTransferRecord> FromBytes(std::string_view bytes) {
  const ByteReader read = [&bytes](BYTE* buffer, DWORD count, DWORD& got) {
    got = static_cast<DWORD>(std::min<std::size_t>(count, bytes.size()));
    std::copy_n(bytes.data(), got, reinterpret_cast<char*>(buffer));
    bytes.remove_prefix(got);
    return true;
  };
  return ReadZoneRecord(read);
}

TEST(ZoneTransferRecord, EncodingsAsWritersWriteThem) {
  const std::string record = "[ZoneTransfer]\r\nZoneId=3\r\nHostIpAddress=2001:db8::1\r\n";
  const ZoneTransferRecord expected{3, {{L"HostIpAddress", L"2001:db8::1"}}};
  const std::pair<const char*, std::string> cases[] = {
      {"UTF-8 without a mark", record},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + record},
      {"UTF-16LE with its mark", Utf16Le(record, true)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(expected, FromBytes(bytes));
  }
  // Read as the probe reads it (a text editor's rule: the mark, else the ANSI code page), UTF-16
  // without its mark does not begin with the marker, so it is no record, as the window's
  // "Ignore Zone.Identifier Streams" judges it.
  EXPECT_FALSE(FromBytes(Utf16Le(record, false)).has_value());
  // Values outside ASCII survive the decoding. (Without a mark they are read in the ANSI code
  // page, as Windows reads a profile: UTF-8 on the Linux layer, cp1252 under Wine.)
  const std::optional<ZoneTransferRecord> accented =
      FromBytes("\xEF\xBB\xBF[ZoneTransfer]\nHostUrl=https://b\xC3\xBC" "cher.example/\xE6\x96\x87\n");
  ASSERT_TRUE(accented.has_value());
  EXPECT_EQ((Entries{{L"HostUrl", L"https://b\u00FCcher.example/\u6587"}}), accented->entries);
  EXPECT_EQ(L"https://b\u00FCcher.example/\u6587", ZoneValue(*accented, L"hosturl"));
  EXPECT_FALSE(ZoneValue(*accented, L"ZoneId").has_value()) << "ZoneId is the number, not an entry";
}

TEST(ZoneTransferRecord, ReadFromAStreamOnTheVolume) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"setup.exe", "MZ"));
  ASSERT_TRUE(volume.WriteStream(L"setup.exe", L"Zone.Identifier",
                                 Utf16Le("[ZoneTransfer]\r\nZoneId=3\r\nAppZoneId=4\r\n", true)));
  ASSERT_TRUE(volume.WriteStream(L"setup.exe", L"zone.identifier", "[ZoneTransfer]\r\nZoneId=3\r\n"));
  const ExactPath host = ExactPath::FromTyped(volume.Path(L"setup.exe"));
  const std::optional<ZoneTransferRecord> record =
      ReadZoneRecord(ExactPath::Stream(host, L"Zone.Identifier"));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ((ZoneTransferRecord{3, {{L"AppZoneId", L"4"}}}), *record);
  EXPECT_FALSE(ReadZoneRecord(ExactPath::Stream(host, L"zone.identifier")).has_value())
      << "only the stream named exactly Zone.Identifier";
  EXPECT_FALSE(ReadZoneRecord(ExactPath::Stream(ExactPath::FromTyped(volume.Path(L"missing.exe")),
                                                L"Zone.Identifier"))
                   .has_value());
}

}  // namespace
}  // namespace tessaline::test
