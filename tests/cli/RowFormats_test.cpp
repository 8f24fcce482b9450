// The three text formats of the console companion over findings made by hand: what a CSV or JSON
// reader gets back, and how the table lines up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/RowFormats.h"
#include "cli/Text.h"

namespace tessaline::cli {
namespace {

// Calls the CSV, JSON, table and escaping functions directly on findings built in memory, so no
// volume or process is needed. Row sets a host, a stream name, a size and perhaps a zone record;
// Evidenced starts from Row and adds identity, times and digests. The results are compared as
// exact text, or parsed back with nlohmann::json to show what a reader gets. What Row leaves unset
// is expected to print as $DATA, Unknown and File, or to be absent.
Finding Row(std::wstring shownHost, std::wstring name, std::uint64_t size,
            std::optional<ZoneTransferRecord> zone = std::nullopt) {
  Finding finding;
  finding.shownHost = std::move(shownHost);
  finding.streamName = std::move(name);
  finding.size = size;
  finding.zone = std::move(zone);
  return finding;
}

// A comma, a quote or a line feed puts the field in quotes, and an inner quote is doubled: say
// "hi" becomes say ""hi"". Backslashes and non-ASCII letters need no quoting; é goes out as its
// UTF-8 bytes C3 A9.
TEST(CsvRecord, QuotesOnlyWhatNeedsItAndEndsInCrLf) {
  const struct {
    std::wstring caption;
    std::string field;
  } cases[] = {
      {L"N:\\plain.txt", "N:\\plain.txt"},
      {L"N:\\a,b.txt", "\"N:\\a,b.txt\""},
      {L"N:\\say \"hi\".txt", "\"N:\\say \"\"hi\"\".txt\""},
      {L"N:\\line\nbreak", "\"N:\\line\nbreak\""},
      {L"N:\\caf\u00e9 \u4e2d.txt", "N:\\caf\xc3\xa9 \xe4\xb8\xad.txt"},
  };
  for (const auto& c : cases) {
    // The columns after the caption are the same for each case, so a mismatch can only come from
    // the first field or from the line ending.
    EXPECT_EQ(c.field + ",s,$DATA,Unknown,File,12\r\n", CsvRecord(Row(c.caption, L"s", 12)))
        << c.field;
  }
  EXPECT_EQ("Filename,Stream Name,Stream Type,Content Type,Base Type,Size\r\n", CsvHeader());
}

TEST(JsonLine, ReadsBackWithEveryFieldAndTheWholeZoneRecord) {
  const ZoneTransferRecord zone{3,
                                {{L"HostUrl", L"https://example.test/f?a=\"1\""},
                                 {L"HostIpAddress", L"192.0.2.7"},
                                 {L"LastWriterPackageFamilyName", L"Microsoft.Edge_8wekyb3d8bbwe"},
                                 {L"appzoneid", L"4"}}};
  // The size is 2^32, one more than 32 bits can hold; cut to 32 bits it would read back as 0.
  const std::string line =
      JsonLine(Row(L"N:\\d\\caf\u00e9.txt", L"Zone.Identifier", 4294967296, zone));
  ASSERT_TRUE(line.ends_with("\n"));
  // The first line feed must also be the last character. A raw line break inside a value would be
  // found earlier and would split the object for a reader that goes line by line.
  EXPECT_EQ(line.size() - 1, line.find('\n')) << "one object per line";
  const auto object = nlohmann::json::parse(line);
  EXPECT_EQ("N:\\d\\caf\xc3\xa9.txt", object["host"]);
  EXPECT_EQ("Zone.Identifier", object["stream"]);
  EXPECT_EQ("$DATA", object["type"]);
  EXPECT_EQ("Unknown", object["content"]);
  EXPECT_EQ("File", object["base"]);
  EXPECT_EQ(4294967296LL, object["size"].get<long long>());
  // Every key as written, in the order written, ZoneId first and a number.
  const nlohmann::ordered_json expectedZone = {
      {"ZoneId", 3},
      {"HostUrl", "https://example.test/f?a=\"1\""},
      {"HostIpAddress", "192.0.2.7"},
      {"LastWriterPackageFamilyName", "Microsoft.Edge_8wekyb3d8bbwe"},
      {"appzoneid", "4"}};
  // Parsing into ordered_json keeps the keys as written, where plain json would sort them.
  // Comparing the dumps also tells the number 3 from the string "3".
  EXPECT_EQ(expectedZone.dump(), nlohmann::ordered_json::parse(line)["zone"].dump());
  // A record without a ZoneId (or with one that is no number) has no ZoneId key.
  EXPECT_EQ(R"({"HostUrl":"h"})",
            nlohmann::json::parse(JsonLine(Row(L"N:\\x", L"Zone.Identifier", 1,
                                               ZoneTransferRecord{std::nullopt, {{L"HostUrl", L"h"}}})))
                ["zone"].dump());
  // Size 0 and no optional parts: the keys must be left out altogether, not written as null or as
  // empty objects.
  const auto plain = nlohmann::json::parse(JsonLine(Row(L"N:\\x", L"s", 0)));
  for (const char* key : {"zone", "id", "hashes", "times", "name_times"}) {
    EXPECT_FALSE(plain.contains(key)) << key << " where the finding has none";
  }
}

// A finding with every field the engines fill.
Finding Evidenced() {
  // The zone fields stand in another order than the CSV columns (HostUrl, ReferrerUrl,
  // HostIpAddress), so a writer that went by position instead of by key would fail. The comma in
  // HostUrl also forces a quoted cell.
  Finding finding = Row(L"N:\\d\\a.txt", L"Zone.Identifier", 26,
                        ZoneTransferRecord{3, {{L"ReferrerUrl", L"https://r.test/"},
                                               {L"HostIpAddress", L"2001:db8::1"},
                                               {L"HostUrl", L"https://h.test/a,b"}}});
  finding.identity = FileIdentity{65, 2};
  finding.attributeId = 4;
  // 2023-06-23T02:04:24.8699408Z and one tick after each.
  finding.times = HostTimes{133319594648699408ULL, 133319594648699409ULL, 133319594648699410ULL,
                            133319594648699411ULL};
  // Equal values, unlike the times above, so that the two groups cannot be taken for each other
  // unnoticed.
  finding.nameTimes = HostTimes{133319594648699408ULL, 133319594648699408ULL,
                                133319594648699408ULL, 133319594648699408ULL};
  finding.hashes = {{HashAlgorithm::Sha256, "5a"}, {HashAlgorithm::Md5, "d4"}};
  return finding;
}

TEST(CsvRecord, MoreColumnsUnderTheirTitlesInTheOrderAsked) {
  // Digests come first, then the groups, each in the order listed here. With the six fixed columns
  // that makes 6 + 2 + 4 + 3 + 4 + 4 = 23 cells.
  const CsvColumns columns{{HashAlgorithm::Sha256, HashAlgorithm::Md5},
                           {CsvGroup::Zone, CsvGroup::Id, CsvGroup::Times, CsvGroup::NameTimes}};
  EXPECT_EQ("Filename,Stream Name,Stream Type,Content Type,Base Type,Size,SHA256,MD5,"
            "ZoneId,HostUrl,ReferrerUrl,HostIpAddress,Record,Sequence,Attribute Id,"
            "Created,Modified,MFT Changed,Accessed,"
            "Name Created,Name Modified,Name MFT Changed,Name Accessed\r\n",
            CsvHeader(columns));
  EXPECT_EQ("N:\\d\\a.txt,Zone.Identifier,$DATA,Unknown,File,26,5a,d4,"
            "3,\"https://h.test/a,b\",https://r.test/,2001:db8::1,65,2,4,"
            "2023-06-23T02:04:24.8699408Z,2023-06-23T02:04:24.8699409Z,"
            "2023-06-23T02:04:24.8699410Z,2023-06-23T02:04:24.8699411Z,"
            "2023-06-23T02:04:24.8699408Z,2023-06-23T02:04:24.8699408Z,"
            "2023-06-23T02:04:24.8699408Z,2023-06-23T02:04:24.8699408Z\r\n",
            CsvRecord(Evidenced(), columns));
  // What a finding lacks is an empty cell: the fields stay under their titles. A digest asked
  // for and missing (the stream could not be read) is empty too.
  EXPECT_EQ("N:\\x,s,$DATA,Unknown,File,0,,,,,,,,,,,,,,,,,\r\n", CsvRecord(Row(L"N:\\x", L"s", 0), columns));
  // A finding with gaps: the record number stays while sequence and attribute id go, and the first
  // digest, SHA-256, is erased. The row then reads 26,,d4,65,, with MD5 still under its own title.
  Finding walker = Evidenced();
  walker.identity->sequence.reset();
  walker.attributeId.reset();
  walker.hashes.erase(walker.hashes.begin());
  EXPECT_EQ("N:\\d\\a.txt,Zone.Identifier,$DATA,Unknown,File,26,,d4,65,,\r\n",
            CsvRecord(walker, {{HashAlgorithm::Sha256, HashAlgorithm::Md5}, {CsvGroup::Id}}));
}

TEST(JsonLine, TheEvidenceFields) {
  // ordered_json again, so that the dumps below check the order of the keys as well as their
  // values.
  const auto object = nlohmann::ordered_json::parse(JsonLine(Evidenced()));
  EXPECT_EQ(R"({"record":65,"sequence":2,"attribute":4})", object["id"].dump());
  EXPECT_EQ(R"({"sha256":"5a","md5":"d4"})", object["hashes"].dump()) << "in the order asked";
  EXPECT_EQ(R"({"created":"2023-06-23T02:04:24.8699408Z","modified":"2023-06-23T02:04:24.8699409Z",)"
            R"("mft_changed":"2023-06-23T02:04:24.8699410Z","accessed":"2023-06-23T02:04:24.8699411Z"})",
            object["times"].dump());
  EXPECT_EQ("2023-06-23T02:04:24.8699408Z", object["name_times"]["accessed"]);
}

TEST(TableText, LinesUpEveryColumnWithTheSizeRightAligned) {
  const Finding rows[] = {Row(L"N:\\a.txt", L"short", 7),
                          Row(L"N:\\longer\\name.txt", L"a much longer name", 123456)};
  const std::string text = TableText(rows);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(3u, lines.size());
  // Each column is as wide as its longest text plus two spaces. Both the longer path and the
  // longer stream name have 18 characters, so the next title starts 20 after the one before.
  EXPECT_TRUE(lines[0].starts_with("Filename            Stream Name         Stream Type"));
  for (const std::string& line : lines) EXPECT_EQ(lines[0].size(), line.size()) << line;
  // The size column is six wide for 123456, so 7 gets five spaces of padding after the gap of two.
  EXPECT_TRUE(lines[1].ends_with("      7"));
  EXPECT_TRUE(lines[2].ends_with(" 123456"));
  EXPECT_EQ(lines[1].find("short"), lines[0].find("Stream Name"));
}

// Controls with a C letter escape use it (\a, \n, \t); the others become three octal digits for
// each UTF-8 byte, so U+009B, bytes C2 9B, shows as \302\233. The NUL case passes its length, 7,
// or the string would end at the NUL.
TEST(TerminalText, EscapesEveryControlCharacterAsLsDoes) {
  const struct {
    std::wstring text;
    std::wstring shown;
  } cases[] = {
      {L"plain N:\\a.txt:s \u00e9\u4e2d", L"plain N:\\a.txt:s \u00e9\u4e2d"},
      {L"\x1b]0;t\x07\x1b[2J", L"\\033]0;t\\a\\033[2J"},
      {L"a\nb\rc\td\be\vf\fg", L"a\\nb\\rc\\td\\be\\vf\\fg"},
      {std::wstring(L"nul\0end", 7), L"nul\\000end"},
      {L"del\x7f", L"del\\177"},
      {L"csi\x9b" L"2J", L"csi\\302\\2332J"},  // C1: its UTF-8 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << Utf8(c.shown);

  const Finding row = Row(L"N:\\two\nlines.txt", L"\x1b[2J", 1);
  const std::string table = TableText(std::span<const Finding>(&row, 1));
  EXPECT_EQ(table.find('\x1b'), std::string::npos);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2) << "one line per row";
  // Two spaces follow the escaped path, so the width is measured on the text as shown, 17
  // characters, and not on the raw name of 16.
  EXPECT_NE(table.find("N:\\two\\nlines.txt  \\033[2J"), std::string::npos) << table;
}

// With true as second argument a backslash is doubled; otherwise a typed \033 and a real escape
// character would print the same. Direction marks, line separators and lone surrogates become
// octal bytes too: U+202E is E2 80 AE, shown as \342\200\256.
TEST(TerminalText, OnATerminalNoTwoNamesLookAlike) {
  const struct {
    std::wstring text;
    std::wstring shown;
  } cases[] = {
      {L"N:\\a.txt:s", L"N:\\\\a.txt:s"},
      {L"a\\033[31mRED", L"a\\\\033[31mRED"},       // typed literally
      {L"a\x1b[31mRED", L"a\\033[31mRED"},          // a real escape
      {L"gpj\u202Eexe", L"gpj\\342\\200\\256exe"},  // right-to-left override
      {L"l\u2028m\u2029", L"l\\342\\200\\250m\\342\\200\\251"},
      {L"\u200E\u200F\u061C\u2066\u2069", L"\\342\\200\\216\\342\\200\\217\\330\\234\\342\\201\\246\\342\\201\\251"},
      {std::wstring(L"s") + static_cast<wchar_t>(0xDC00), L"s\\355\\260\\200"},
      {L"s\uFFFD \u00e9\u4e2d", L"s\uFFFD \u00e9\u4e2d"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text, true), c.shown) << Utf8(c.shown);
  // Off a terminal, a backslash is a path's separator and stays one.
  EXPECT_EQ(TerminalText(L"N:\\a\u202E"), L"N:\\a\u202E");
}

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsALoneSurrogate) {
  const struct {
    std::wstring text;
    std::string json;
  } cases[] = {
      {L"N:\\a \"q\"", "\"N:\\\\a \\\"q\\\"\""},
      {L"\b\f\n\r\t\x01\x1f\x7f", "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {std::wstring(L"s") + static_cast<wchar_t>(0xDC00), "\"s\\udc00\""},
      {std::wstring(L"s") + static_cast<wchar_t>(0xD800) + L"x", "\"s\\ud800x\""},
      {L"s\uFFFD", "\"s\xEF\xBF\xBD\""},
      {L"\U0001F600", "\"\xF0\x9F\x98\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json);
  // A well-formed name reads back as itself.
  EXPECT_EQ(nlohmann::json::parse(JsonString(L"N:\\d\\\u00e9\"x\n")).get<std::string>(),
            "N:\\d\\\xC3\xA9\"x\n");

  // In a row, the two streams that UTF-8 would print alike stay two.
  const Finding lone = Row(L"N:\\h", std::wstring(L"s") + static_cast<wchar_t>(0xDC00), 1);
  const Finding replacement = Row(L"N:\\h", L"s\uFFFD", 1);
  EXPECT_NE(JsonLine(lone), JsonLine(replacement));
  // Searched for in the raw line, since nlohmann::json refuses to parse a lone surrogate.
  EXPECT_NE(std::string::npos, JsonLine(lone).find("\"stream\":\"s\\udc00\"")) << JsonLine(lone);
  EXPECT_NE(std::string::npos, CsvRecord(lone).find("s\xED\xB0\x80,")) << "CSV keeps the bytes";
}

}  // namespace
}  // namespace tessaline::cli
