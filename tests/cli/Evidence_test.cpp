// The walker's evidence, driven as a process and held against independent tools: digests against
// coreutils reading the stream through the mount, the host's record number and times against
// ntfs-3g's inode number and system.ntfs_times and against The Sleuth Kit's istat on the image,
// whole zone records in JSON and CSV, and the CSV columns under their titles.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "streams/IsoTime.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/Witnesses.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

// JSON Lines, each object's keys in the order written.
std::vector<nlohmann::ordered_json> Objects(const std::string& jsonLines) {
  std::vector<nlohmann::ordered_json> objects;
  for (std::size_t start = 0; start < jsonLines.size();) {
    const std::size_t end = jsonLines.find('\n', start);
    objects.push_back(nlohmann::ordered_json::parse(jsonLines.substr(start, end - start)));
    start = end == std::string::npos ? jsonLines.size() : end + 1;
  }
  return objects;
}

// CSV lines split into fields; the names here hold no comma or quote.
std::vector<std::vector<std::string>> CsvFields(const std::string& csv) {
  std::vector<std::vector<std::string>> lines;
  for (std::size_t start = 0; start < csv.size();) {
    const std::size_t end = csv.find("\r\n", start);
    const std::string line = csv.substr(start, end - start);
    std::vector<std::string>& fields = lines.emplace_back();
    std::size_t from = 0;
    for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1) {
      fields.push_back(line.substr(from, comma - from));
    }
    fields.push_back(line.substr(from));
    start = end == std::string::npos ? csv.size() : end + 2;
  }
  return lines;
}

class CliEvidence : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(volume.Ok());
    ASSERT_TRUE(volume.MakeDir(L"docs"));
  }

  std::string Docs() const { return Narrow(volume.Path(L"docs")); }
  // The POSIX path of a row's host and stream on the mount.
  std::string PosixStream(const nlohmann::ordered_json& row) const {
    return HostPosix(row) + ":" + row["stream"].get<std::string>();
  }
  std::string HostPosix(const nlohmann::ordered_json& row) const {
    return volume.PosixPath(Widen(row["host"].get<std::string>()).substr(volume.Root().size()));
  }
  std::string Istat(std::uint64_t record) const {
    return CommandOutput("istat '" + volume.ImagePath() + "' " + std::to_string(record));
  }

  NtfsVolume volume;
};

TEST_F(CliEvidence, DigestsEqualCoreutilsForEveryKindOfStream) {
  ASSERT_TRUE(volume.WriteFile(L"docs\\h.txt", "host"));
  std::string large(300'000, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 251);
  ASSERT_TRUE(volume.WriteStream(L"docs\\h.txt", L"empty", ""));
  ASSERT_TRUE(volume.WriteStream(L"docs\\h.txt", L"resident", "abc"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\h.txt", L"nonresident", large));
  // 5 MiB never written: a hole.
  ASSERT_TRUE(volume.SetStreamSize(L"docs\\h.txt", L"sparse", 5 << 20));
  // ntfs-3g compresses what is created in a folder marked compressed.
  ASSERT_TRUE(volume.MakeDir(L"docs\\comp"));
  ASSERT_TRUE(volume.SetAttributes(L"docs\\comp", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_COMPRESSED));
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i % 50) + " of a compressible text\n";
  ASSERT_TRUE(volume.WriteFile(L"docs\\comp\\c.txt", "c"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\comp\\c.txt", L"packed", text));
  // Everything written reaches the image, for istat to say what each stream is.
  ASSERT_TRUE(volume.SetReadOnly(true));

  const CliRun run = RunCli({"scan", Docs(), "--recurse", "--hash", "md5,sha1,sha256", "--format", "json"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  const std::vector<nlohmann::ordered_json> rows = Objects(run.out);
  ASSERT_EQ(5u, rows.size()) << run.out;
  std::string kinds;
  for (const nlohmann::ordered_json& row : rows) {
    SCOPED_TRACE(row.dump());
    const std::string posix = PosixStream(row);
    EXPECT_EQ(CoreutilsDigest("md5sum", posix), row["hashes"]["md5"]);
    EXPECT_EQ(CoreutilsDigest("sha1sum", posix), row["hashes"]["sha1"]);
    EXPECT_EQ(CoreutilsDigest("sha256sum", posix), row["hashes"]["sha256"]);
    kinds += Istat(row["id"]["record"].get<std::uint64_t>());
  }
  // The streams are what they are named.
  for (const char* kind : {"Name: empty   Resident   size: 0", "Name: resident   Resident   size: 3",
                           "Name: nonresident   Non-Resident   size: 300000",
                           "Name: sparse   Non-Resident, Sparse   size: 5242880",
                           "Name: packed   Non-Resident, Compressed"}) {
    EXPECT_NE(std::string::npos, kinds.find(kind)) << kind << "\n" << kinds;
  }

  // CSV: one column per algorithm, in the order given, the same digests.
  const CliRun csv = RunCli({"scan", Docs(), "--recurse", "--hash", "sha256,md5", "--format", "csv"});
  EXPECT_EQ(0, csv.status) << csv.err;
  const auto lines = CsvFields(csv.out);
  ASSERT_EQ(rows.size() + 1, lines.size()) << csv.out;
  EXPECT_EQ((std::vector<std::string>{"Filename", "Stream Name", "Stream Type", "Content Type",
                                      "Base Type", "Size", "SHA256", "MD5"}),
            lines[0]);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ((std::vector<std::string>{rows[i]["hashes"]["sha256"], rows[i]["hashes"]["md5"]}),
              std::vector<std::string>(lines[i + 1].begin() + 6, lines[i + 1].end()));
  }
}

TEST_F(CliEvidence, AStreamThatCannotBeReadHasNoDigestsOneLineAndStatusOne) {
  ASSERT_TRUE(volume.WriteFile(L"docs\\a.txt", "a"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\a.txt", L"held", "secret"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\a.txt", L"s", "readable"));
  {
    // Another process writes the stream and shares nothing: nobody may read it meanwhile.
    const ScopedHandle writer(volume.Path(L"docs\\a.txt:held"), GENERIC_WRITE, 0);
    ASSERT_TRUE(writer.valid()) << writer.error();
    const CliRun run = RunCli({"scan", Docs(), "--hash", "sha256", "--format", "json"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("tessaline-cli: N:\\docs\\a.txt:held: error 32: The process cannot access the file "
              "because it is being used by another process.\n",
              run.err);
    const std::vector<nlohmann::ordered_json> rows = Objects(run.out);
    ASSERT_EQ(2u, rows.size()) << run.out;
    EXPECT_EQ("held", rows[0]["stream"]);
    EXPECT_FALSE(rows[0].contains("hashes")) << "no digest for what was not read";
    EXPECT_EQ(CoreutilsDigest("sha256sum", PosixStream(rows[1])), rows[1]["hashes"]["sha256"]);
    // Listing alone reads no content: the held stream is no failure then.
    EXPECT_EQ(0, RunCli({"scan", Docs(), "--format", "json"}).status);
  }
  EXPECT_EQ(0, RunCli({"scan", Docs(), "--hash", "sha256"}).status) << "once it is released";
}

// istat's form of an ISO time: "2023-06-23T02:04:24.8699408Z" is "2023-06-23 02:04:24.869940800".
std::string IstatTime(std::string iso) {
  iso[10] = ' ';
  return iso.substr(0, iso.size() - 1) + "00 (UTC)";
}

TEST_F(CliEvidence, IdentityAndTimesAreTheHostRecordsOwn) {
  ASSERT_TRUE(volume.MakeDir(L"docs\\sub"));
  ASSERT_TRUE(volume.WriteFile(L"docs\\f.txt", "f"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\f.txt", L"s1", "1"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\f.txt", L"s2", "2"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\sub", L"fs", "f"));
  // A link to a folder: the streams listed through it are the folder's, and so is the record.
  ASSERT_TRUE(volume.MakeDir(L"docs\\link"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\link", L"own", "o"));
  ASSERT_TRUE(volume.MakeDirectorySymlink(L"docs\\link", L"sub"));
  // Read-only: no read of the scan's own moves the access times, and istat reads the image.
  ASSERT_TRUE(volume.SetReadOnly(true));

  const CliRun run = RunCli({"scan", Docs(), "--recurse", "--format", "json"});
  EXPECT_EQ(0, run.status) << run.err;
  const std::vector<nlohmann::ordered_json> rows = Objects(run.out);
  ASSERT_EQ(4u, rows.size()) << run.out;
  ASSERT_EQ("N:\\docs\\link", rows[2]["host"]);
  EXPECT_EQ(rows[3]["id"], rows[2]["id"]) << "the link's row names the folder it leads to";
  for (const nlohmann::ordered_json& row : rows) {
    SCOPED_TRACE(row.dump());
    const std::string host = HostPosix(row);
    struct stat info {};
    ASSERT_EQ(0, stat(host.c_str(), &info));
    // ntfs-3g's inode number is the record number; it has no sequence to give.
    EXPECT_EQ(R"({"record":)" + std::to_string(info.st_ino) + "}", row["id"].dump());
    const std::vector<std::uint64_t> own = NtfsTimes(host, true);
    ASSERT_EQ(4u, own.size());
    const nlohmann::ordered_json expected = {{"created", *Iso8601FromFileTime(own[0])},
                                     {"modified", *Iso8601FromFileTime(own[1])},
                                     {"mft_changed", *Iso8601FromFileTime(own[3])},
                                     {"accessed", *Iso8601FromFileTime(own[2])}};
    EXPECT_EQ(expected, row["times"]);
    // The Sleuth Kit reads the same record from the image: its entry and its four
    // $STANDARD_INFORMATION times, which it prints first.
    const std::string istat = Istat(info.st_ino);
    EXPECT_NE(std::string::npos, istat.find("Entry: " + std::to_string(info.st_ino) + " ")) << istat;
    std::size_t at = istat.find("$STANDARD_INFORMATION Attribute Values:");
    for (const char* key : {"created", "modified", "mft_changed", "accessed"}) {
      at = istat.find(IstatTime(row["times"][key]), at);
      EXPECT_NE(std::string::npos, at) << key << " " << row["times"][key] << "\n" << istat;
    }
  }

  // CSV gives them behind --csv-columns, in the order asked; the attribute id and sequence are
  // the raw engine's, empty here.
  const CliRun csv = RunCli({"scan", Docs(), "--format", "csv", "--csv-columns", "times,id"});
  EXPECT_EQ(0, csv.status) << csv.err;
  const auto lines = CsvFields(csv.out);
  ASSERT_EQ(5u, lines.size()) << csv.out;
  EXPECT_EQ((std::vector<std::string>{"Filename", "Stream Name", "Stream Type", "Content Type",
                                      "Base Type", "Size", "Created", "Modified", "MFT Changed",
                                      "Accessed", "Record", "Sequence", "Attribute Id"}),
            lines[0]);
  EXPECT_EQ("N:\\docs\\f.txt", lines[1][0]);
  EXPECT_EQ((std::vector<std::string>{rows[0]["times"]["created"], rows[0]["times"]["modified"],
                                      rows[0]["times"]["mft_changed"], rows[0]["times"]["accessed"],
                                      std::to_string(rows[0]["id"]["record"].get<std::uint64_t>()),
                                      "", ""}),
            std::vector<std::string>(lines[1].begin() + 6, lines[1].end()));
}

std::string Utf16Le(std::string_view ascii) {
  std::string bytes("\xFF\xFE", 2);
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

TEST_F(CliEvidence, WholeZoneRecordsInJsonAndCsv) {
  const struct {
    const wchar_t* host;
    std::string record;
    const char* json;
    std::vector<std::string> csv;  // ZoneId, HostUrl, ReferrerUrl, HostIpAddress
  } cases[] = {
      {L"docs\\edge.exe",
       "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://r.test/\r\nHostUrl=https://h.test/e.exe\r\n"
       "HostIpAddress=192.0.2.7\r\nLastWriterPackageFamilyName=Microsoft.Edge_8wekyb3d8bbwe\r\n"
       "AppZoneId=4\r\n",
       R"({"ZoneId":3,"ReferrerUrl":"https://r.test/","HostUrl":"https://h.test/e.exe",)"
       R"("HostIpAddress":"192.0.2.7","LastWriterPackageFamilyName":"Microsoft.Edge_8wekyb3d8bbwe",)"
       R"("AppZoneId":"4"})",
       {"3", "https://h.test/e.exe", "https://r.test/", "192.0.2.7"}},
      {L"docs\\nozone.txt", "[ZoneTransfer]\r\nHostUrl=about:internet\r\nbroken line\r\n",
       R"({"HostUrl":"about:internet"})", {"", "about:internet", "", ""}},
      {L"docs\\twice.txt", "[ZoneTransfer]\nZoneId=2\nzoneid=4\nHostUrl=first\nHOSTURL=second\n",
       R"({"ZoneId":2,"HostUrl":"first"})", {"2", "first", "", ""}},
      {L"docs\\wide.txt", Utf16Le("[ZoneTransfer]\r\nZoneId=1\r\nHostIpAddress=2001:db8::1\r\n"),
       R"({"ZoneId":1,"HostIpAddress":"2001:db8::1"})", {"1", "", "", "2001:db8::1"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(volume.WriteFile(c.host, "x"));
    ASSERT_TRUE(volume.WriteStream(c.host, L"Zone.Identifier", c.record));
  }
  const CliRun json = RunCli({"scan", Docs(), "--format", "json", "--include-zone-records"});
  EXPECT_EQ(0, json.status) << json.err;
  const CliRun csv =
      RunCli({"scan", Docs(), "--format", "csv", "--include-zone-records", "--csv-columns", "zone"});
  EXPECT_EQ(0, csv.status) << csv.err;
  const std::vector<nlohmann::ordered_json> rows = Objects(json.out);
  const auto lines = CsvFields(csv.out);
  ASSERT_EQ(std::size(cases), rows.size()) << json.out;
  ASSERT_EQ(std::size(cases) + 1, lines.size()) << csv.out;
  EXPECT_EQ((std::vector<std::string>{"ZoneId", "HostUrl", "ReferrerUrl", "HostIpAddress"}),
            std::vector<std::string>(lines[0].begin() + 6, lines[0].end()));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(Narrow(cases[i].host));
    // The walk lists names in the volume's order, which sorts these as the table does.
    EXPECT_EQ(Narrow(volume.Path(cases[i].host)), rows[i]["host"]);
    EXPECT_EQ(cases[i].json, rows[i]["zone"].dump());
    EXPECT_EQ(cases[i].csv, std::vector<std::string>(lines[i + 1].begin() + 6, lines[i + 1].end()));
  }
}

}  // namespace
}  // namespace tessaline::test
