// scan's raw engine, driven as a process: over the volume beneath a mounted folder (--raw) its
// rows equal the walker's through ntfs-3g in every format; over the image itself (--image) they
// name their hosts from the volume's root; partitioned disks, damage and usage errors.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/platform/pe_samples.h"
#include "tests/support/HostileNames.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/PartitionTable.h"

namespace tessaline::test {
namespace {

class CliRawScan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(volume.Ok());
    ASSERT_TRUE(volume.MakeDir(L"docs\\sub"));
    ASSERT_TRUE(volume.MakeDir(L"docs\\.hidden"));
    ASSERT_TRUE(volume.MakeDir(L"docs\\old.txt"));
    ASSERT_TRUE(volume.MakeDir(L"docs\\jn"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\a.txt", "a"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\a.txt", L"s1", "hello"));
    ASSERT_TRUE(volume.WriteStream(
        L"docs\\a.txt", L"Zone.Identifier",
        "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://r.example/\r\nHostUrl=https://h.example/\r\n"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\B, \u00e9.txt", "b"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\B, \u00e9.txt", L"x", "xx"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\notes.md", "n"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\notes.md", L"Zone.Identifier", "not a record"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\notes.md", L"big", std::string(100000, 'b')));
    ASSERT_TRUE(volume.WriteStream(L"docs\\sub", L"fs", "f"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\sub\\inner.txt", "i"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\sub\\inner.txt", L"exe", MinimalImage()));
    ASSERT_TRUE(volume.WriteStream(L"docs\\old.txt", L"o", "o"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\old.txt\\in.txt", "i"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\old.txt\\in.txt", L"i", "ii"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\.hidden\\h.txt", "h"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\.hidden\\h.txt", L"s", "s"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\jn", L"j", "j"));
    ASSERT_TRUE(volume.MakeJunction(L"docs\\jn", L"docs\\sub"));
    ASSERT_TRUE(volume.WriteStream(L"", L"root-stream", "r"));
    // Everything written reaches the image before the raw engine reads it.
    ASSERT_TRUE(volume.SetReadOnly(true));
  }

  std::string Docs() const { return Narrow(volume.Path(L"docs")); }

  // The same scan of \docs with `options`, by the folder walker and by the raw engine (--raw).
  struct BothEngines {
    CliRun walker;
    CliRun raw;
  };
  BothEngines ScanBoth(const std::vector<std::string>& options) const {
    std::vector<std::string> walker{"scan", Docs()};
    walker.insert(walker.end(), options.begin(), options.end());
    std::vector<std::string> raw = walker;
    raw.push_back("--raw");
    return {RunCli(walker), RunCli(raw)};
  }

  // JSON Lines with the evidence both engines give alike, the digests and the host's record; the
  // rest each gives as far as it can (the walker has no attribute id, sequence or $FILE_NAME
  // times over ntfs-3g, and its reads move the access times). Other text as it is.
  static std::string RowsOnly(const std::string& text) {
    if (!text.starts_with("{")) return text;
    std::string rows;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      auto row = nlohmann::ordered_json::parse(text.substr(start, end - start));
      if (row.contains("id")) row["id"] = {{"record", row["id"]["record"]}};
      for (const char* key : {"times", "name_times"}) row.erase(key);
      rows += row.dump() + "\n";
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return rows;
  }

  static std::string WithoutDrive(std::string text, const std::string& drive) {
    for (std::size_t at = 0; (at = text.find(drive, at)) != std::string::npos;) text.erase(at, drive.size());
    return text;
  }

  NtfsVolume volume;
};

TEST_F(CliRawScan, RowsEqualTheWalkersInEveryFormat) {
  const struct {
    std::vector<std::string> options;
  } cases[] = {
      {{"--recurse", "--format", "csv"}},
      {{"--recurse", "--format", "json", "--include-zone-records"}},
      {{"--format", "json"}},
      {{"--recurse", "--format", "table"}},
      {{"--recurse", "--format", "report"}},
      {{"--recurse", "--format", "csv", "--mask", "*.txt"}},
      {{"--format", "csv", "--mask", "a*", "--include-zone-records"}},
      {{"--recurse", "--format", "json", "--hash", "md5,sha1,sha256"}},
      {{"--recurse", "--format", "csv", "--hash", "sha256,md5", "--csv-columns", "zone"}},
  };
  for (const auto& c : cases) {
    const auto [expected, run] = ScanBoth(c.options);
    SCOPED_TRACE(expected.out);
    EXPECT_EQ(0, expected.status) << expected.err;
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_NE("", run.out);
    EXPECT_EQ(RowsOnly(expected.out), RowsOnly(run.out));
    // Asked for, the digests are there to compare (the header's title in CSV, the key in JSON).
    if (std::find(c.options.begin(), c.options.end(), "--hash") != c.options.end()) {
      EXPECT_TRUE(run.out.find("\"sha256\":\"") != std::string::npos ||
                  run.out.find("SHA256") != std::string::npos);
    }
  }
}

// A volume mount point is told by both engines in the same words, with the same status, when
// the walk recurses and its name matches the mask; the junction beside it stays silent in both.
// Over the image the raw engine names it from the volume's root.
TEST_F(CliRawScan, NestedVolumesAreToldAlikeByBothEngines) {
  ASSERT_TRUE(volume.SetReadOnly(false));
  ASSERT_TRUE(volume.MakeVolumeMountPoint(L"docs\\vol"));
  ASSERT_TRUE(volume.SetReadOnly(true));
  const std::string told = ": another volume is mounted here; not entered\n";
  const struct {
    std::vector<std::string> options;
    bool tells;
  } cases[] = {
      {{"--recurse", "--format", "csv"}, true},
      {{"--recurse", "--format", "json", "--mask", "v*"}, true},
      {{"--recurse", "--format", "csv", "--mask", "*.txt"}, false},
      {{"--format", "csv"}, false},
  };
  for (const auto& c : cases) {
    const auto [expected, run] = ScanBoth(c.options);
    SCOPED_TRACE(expected.out);
    EXPECT_EQ(c.tells ? 1 : 0, expected.status) << expected.err;
    EXPECT_EQ(c.tells ? "tessaline-cli: " + Docs() + "\\vol" + told : "", expected.err);
    EXPECT_EQ(expected.status, run.status);
    EXPECT_EQ(expected.err, run.err);
    EXPECT_EQ(RowsOnly(expected.out), RowsOnly(run.out));
  }
  const CliRun image = RunCli({"scan", "--image", volume.ImagePath(), "--recurse", "--format", "csv"});
  EXPECT_EQ(1, image.status);
  EXPECT_EQ("tessaline-cli: \\docs\\vol" + told, image.err);
}

TEST_F(CliRawScan, ImageRowsNameTheirHostsFromTheVolumeRoot) {
  const std::string drive = Narrow(volume.Root()).substr(0, 2);  // "N:"
  const CliRun mounted = RunCli({"scan", Docs(), "--recurse", "--format", "json", "--raw"});
  ASSERT_EQ(0, mounted.status) << mounted.err;
  for (const char* inside : {"\\docs", "/docs", "docs", "\\DOCS\\"}) {
    SCOPED_TRACE(inside);
    const CliRun run = RunCli({"scan", "--image", volume.ImagePath(), inside, "--recurse",
                               "--format", "json"});
    EXPECT_EQ(0, run.status) << run.err;
    if (std::string(inside) != "\\DOCS\\") {
      EXPECT_EQ(WithoutDrive(mounted.out, drive), run.out);
    }
  }
  // Without a folder: the root's entries, its own stream never.
  const CliRun root = RunCli({"scan", "--image", volume.ImagePath(), "--format", "csv"});
  EXPECT_EQ(0, root.status) << root.err;
  EXPECT_EQ("Filename,Stream Name,Stream Type,Content Type,Base Type,Size\r\n", root.out);
  const CliRun all =
      RunCli({"scan", "--image", volume.ImagePath(), "--recurse", "--format", "csv"});
  EXPECT_NE(std::string::npos, all.out.find("\r\n\\docs\\sub\\inner.txt,exe,$DATA,Executable,File,"))
      << all.out;
  EXPECT_EQ(std::string::npos, all.out.find("root-stream")) << all.out;
}

// However the volume is mounted: here a bind mount that shows only \docs, found through the
// mount table's root for that mount.
TEST_F(CliRawScan, FindsTheVolumeBeneathABindMount) {
  const std::filesystem::path bind = std::filesystem::path(volume.ImagePath()).parent_path() / "bind";
  std::filesystem::create_directories(bind);
  const std::string docs = volume.PosixPath(L"docs");
  ASSERT_EQ(0, std::system(("mount --bind '" + docs + "' '" + bind.string() + "'").c_str()));
  const CliRun run = RunCli({"scan", bind.string(), "--recurse", "--format", "csv", "--raw"});
  // A failed unmount would leave the bind mount behind on the test bed: reported, not ignored.
  EXPECT_EQ(0, std::system(("umount '" + bind.string() + "'").c_str()));
  const CliRun expected = RunCli({"scan", Docs(), "--recurse", "--format", "csv", "--raw"});
  EXPECT_EQ(0, run.status) << run.err;
  // The rows name the folder as it was given: the bind mount's path in its drive form.
  std::string caption = "C:" + bind.string();
  for (char& c : caption) if (c == '/') c = '\\';
  std::string out = expected.out;
  for (std::size_t at = 0; (at = out.find(Docs(), at)) != std::string::npos; at += caption.size()) {
    out.replace(at, Docs().size(), caption);
  }
  EXPECT_EQ(out, run.out);
}

// The image beneath the mount lies outside every mapped drive: it is read by its POSIX path.
TEST_F(CliRawScan, FindsTheImageBeneathAMountThatNoDriveHolds) {
  const CliRun expected = RunCli({"scan", Docs(), "--recurse", "--format", "csv", "--raw"});
  const char* saved = std::getenv("TESSALINE_DRIVES");
  const std::string previous = saved != nullptr ? saved : "";
  const std::string onlyVolume =
      std::string(1, static_cast<char>(volume.Root()[0])) + "=" + volume.PosixPath(L"");
  setenv("TESSALINE_DRIVES", onlyVolume.c_str(), 1);
  const CliRun run = RunCli({"scan", Docs(), "--recurse", "--format", "csv", "--raw"});
  setenv("TESSALINE_DRIVES", previous.c_str(), 1);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(expected.out, run.out);
}

TEST_F(CliRawScan, FindsTheVolumeOnPartitionedDisks) {
  std::ifstream in(volume.ImagePath(), std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string expected =
      RunCli({"scan", "--image", volume.ImagePath(), "\\docs", "--format", "csv"}).out;
  constexpr std::size_t kStart = 2048 * 512;
  for (const PartitionScheme scheme : {PartitionScheme::Mbr, PartitionScheme::Gpt}) {
    SCOPED_TRACE(scheme == PartitionScheme::Gpt ? "GPT" : "MBR");
    const std::string disk = PartitionTableBytes(scheme, kStart);
    const std::string path = volume.ImagePath() + ".disk";
    std::ofstream(path, std::ios::binary) << disk << image;
    const CliRun found = RunCli({"scan", "--image", path, "\\docs", "--format", "csv"});
    EXPECT_EQ(0, found.status) << found.err;
    EXPECT_EQ(expected, found.out);
    const CliRun atOffset = RunCli(
        {"scan", "--image", path, "--offset", std::to_string(kStart), "\\docs", "--format", "csv"});
    EXPECT_EQ(expected, atOffset.out);
    const CliRun wrongOffset = RunCli({"scan", "--image", path, "--offset", "512", "\\docs"});
    EXPECT_EQ(2, wrongOffset.status);
    EXPECT_NE(std::string::npos, wrongOffset.err.find("not a readable NTFS volume: no NTFS boot sector"))
        << wrongOffset.err;
    std::filesystem::remove(path);
  }
}

TEST_F(CliRawScan, DamagedRecordIsReportedAndTheOtherRowsListed) {
  std::ifstream in(volume.ImagePath(), std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The record of "B, é.txt": the one that holds its name in UTF-16.
  const std::string name("B\0,\0 \0\xe9\0.\0t\0x\0t\0", 16);
  const std::size_t at = image.find(name);
  ASSERT_NE(std::string::npos, at);
  const std::size_t record = at / 1024 * 1024;
  ASSERT_EQ(0, image.compare(record, 4, "FILE"));
  image[record + 510] ^= 0x55;  // the first sector's update sequence: a torn write
  const std::string path = volume.ImagePath() + ".damaged";
  std::ofstream(path, std::ios::binary) << image;
  const CliRun run = RunCli({"scan", "--image", path, "\\docs", "--recurse", "--format", "csv"});
  std::filesystem::remove(path);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find(": MFT record ")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("update sequence mismatch in sector 0")) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\\docs\\a.txt,s1,$DATA,Unknown,File,5")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("B, ")) << run.out;
}

// Names as malware or a Linux system leaves them. The walker reaches each by its exact name now;
// the one name Win32 cannot express (a backslash in it) the walker reports and leaves out, while
// the raw engine, which opens nothing by name, lists it.
TEST(CliRawScanNames, HostileNamesGiveTheWalkersRowsAndTheUnopenableOneToo) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  const std::vector<HostileStream> made = MakeHostileNames(volume, L"h");
  ASSERT_EQ(HostileStreamCount(), made.size());
  ASSERT_TRUE(volume.SetReadOnly(true));

  const std::string folder = Narrow(volume.Path(L"h"));
  const CliRun walker = RunCli({"scan", folder, "--recurse", "--format", "csv"});
  const CliRun raw = RunCli({"scan", folder, "--recurse", "--format", "csv", "--raw"});
  EXPECT_EQ(1, walker.status);
  EXPECT_NE(std::string::npos, walker.err.find("victim: error 123")) << walker.err;
  EXPECT_EQ(0, raw.status) << raw.err;
  const std::string victimRow =
      folder + "\\d\\..\\victim,v,$DATA,Unknown,File," +
      std::to_string(HostileContent(L"h\\d\\..\\victim", L"v").size()) + "\r\n";
  const std::size_t at = raw.out.find(victimRow);
  ASSERT_NE(std::string::npos, at) << raw.out;
  EXPECT_EQ(walker.out, raw.out.substr(0, at) + raw.out.substr(at + victimRow.size()));
  for (const HostileStream& stream : made) {
    // Output is UTF-8: an unpaired surrogate shows as U+FFFD, so those two are found by size.
    const bool surrogate = stream.host.find_first_of(L"\xD800\xDC00") != std::wstring::npos;
    const std::string row =
        (surrogate ? std::string() : Narrow(volume.Path(stream.host))) + "," +
        Narrow(stream.stream) + ",$DATA,Unknown,File," + std::to_string(stream.content.size());
    EXPECT_NE(std::string::npos, raw.out.find(row)) << row << "\n" << raw.out;
  }
}

// A name may hold what the joined path cannot tell from a separator or print as it is: "..\victim"
// under d, a name with ESC and LF. JSON gives each row's host as its names below the scanned
// folder too, and both engines give the same names for the same host; only the raw engine lists
// the hosts Win32 cannot name.
TEST(CliRawScanNames, JsonRowsGiveEachHostsNamesApart) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  std::vector<HostileStream> made = MakeHostileNames(volume, L"h");
  ASSERT_EQ(HostileStreamCount(), made.size());
  const std::wstring controls = L"e\x1b[31m\nl";
  if (!RunningUnderWine()) {
    ASSERT_TRUE(volume.WritePosix("h/e\x1b[31m\nl", "c"));
    ASSERT_TRUE(volume.WritePosix("h/e\x1b[31m\nl:c", "c"));
    made.push_back({L"h\\" + controls, L"c", "c", "a name holding ESC and LF"});
  }
  ASSERT_TRUE(volume.SetReadOnly(true));
  using Names = std::vector<std::string>;
  // What each engine should list: every made stream but those on a host named with a lone
  // surrogate (their JSON escapes, which the parser here refuses, are held elsewhere).
  std::set<std::pair<Names, std::string>> wanted;
  for (const HostileStream& stream : made) {
    if (stream.host.find_first_of(L"\xD800\xDC00") != std::wstring::npos) continue;
    Names names;
    const std::wstring below = stream.host.substr(2);
    if (below.ends_with(L"..\\victim")) {
      names = {"d", "..\\victim"};
    } else {
      for (std::size_t start = 0; start <= below.size();) {
        const std::size_t end = std::min(below.find(L'\\', start), below.size());
        names.push_back(Narrow(below.substr(start, end - start)));
        start = end + 1;
      }
    }
    wanted.insert({names, Narrow(stream.stream)});
  }
  const std::string folder = Narrow(volume.Path(L"h"));
  for (const bool raw : {false, true}) {
    std::vector<std::string> arguments = {"scan", folder, "--recurse", "--format", "json"};
    if (raw) arguments.push_back("--raw");
    const CliRun run = RunCli(arguments);
    std::set<std::pair<Names, std::string>> listed;
    for (std::size_t start = 0; start < run.out.size();) {
      const std::size_t end = run.out.find('\n', start);
      const std::string line = run.out.substr(start, end - start);
      start = end == std::string::npos ? run.out.size() : end + 1;
      if (line.find("\\ud8") != std::string::npos || line.find("\\udc") != std::string::npos) {
        continue;
      }
      const auto object = nlohmann::json::parse(line);
      ASSERT_TRUE(object.contains("host_components")) << line;
      const Names names = object["host_components"].get<Names>();
      listed.insert({names, object["stream"].get<std::string>()});
      // The names joined are the end of the host as printed, whatever form its start takes.
      std::string joined;
      for (const std::string& name : names) joined += "\\" + name;
      EXPECT_TRUE(object["host"].get<std::string>().ends_with(joined)) << line;
    }
    std::set<std::pair<Names, std::string>> expected = wanted;
    // The walker cannot open a host whose name holds a backslash or a control character; it
    // reports it instead.
    if (!raw) {
      expected.erase({{"d", "..\\victim"}, "v"});
      expected.erase({{Narrow(controls)}, "c"});
    }
    EXPECT_EQ(expected, listed) << (raw ? "raw" : "walker") << "\n" << run.out << run.err;
  }
}

// A bare $MFT, copied out of the image as a triage collector would (icat), lists the rows the
// image lists, whatever the record size: its paths come from the parent references, and only
// the stream whose bytes lie outside the records goes unprobed, which JSON says.
TEST(CliRawScanMft, BareMftListsTheImagesRows) {
  for (const std::vector<std::string>& format :
       {std::vector<std::string>{}, std::vector<std::string>{"-s", "4096"}}) {
    SCOPED_TRACE(format.empty() ? "1 KiB records" : "4 KiB records");
    NtfsVolume volume(VolumeOptions{.format = format});
    ASSERT_TRUE(volume.Ok());
    ASSERT_TRUE(volume.MakeDir(L"docs\\sub"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\a.txt", "a"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\a.txt", L"s1", "hello"));
    ASSERT_TRUE(volume.WriteStream(
        L"docs\\a.txt", L"Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\sub", L"fs", "f"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\sub\\inner.txt", "i"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\sub\\inner.txt", L"exe", MinimalImage()));
    ASSERT_TRUE(volume.WriteStream(L"docs\\sub\\inner.txt", L"big", std::string(100000, 'b')));
    ASSERT_TRUE(volume.SetReadOnly(true));
    const std::string mft = volume.ImagePath() + ".mft";
    ASSERT_EQ(0, std::system(("icat '" + volume.ImagePath() + "' 0 > '" + mft + "'").c_str()));

    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--recurse", "--format", "csv"},
          std::vector<std::string>{"\\docs\\sub", "--format", "table"},
          std::vector<std::string>{"--recurse", "--mask", "*", "--include-zone-records",
                                   "--format", "csv"}}) {
      std::vector<std::string> image{"scan", "--image", volume.ImagePath()};
      std::vector<std::string> bare{"scan", "--mft", mft};
      image.insert(image.end(), options.begin(), options.end());
      bare.insert(bare.end(), options.begin(), options.end());
      const CliRun fromImage = RunCli(image);
      const CliRun fromMft = RunCli(bare);
      EXPECT_EQ(0, fromMft.status) << fromMft.err;
      EXPECT_EQ("", fromMft.err);
      // The table's last line gives the time taken.
      const auto rows = [](const std::string& out) { return out.substr(0, out.rfind("\n", out.size() - 2)); };
      EXPECT_EQ(rows(fromImage.out), rows(fromMft.out));
      EXPECT_NE(std::string::npos, fromMft.out.find("inner.txt")) << fromMft.out;
    }
    const CliRun json = RunCli({"scan", "--mft", mft, "--recurse", "--format", "json"});
    EXPECT_EQ(0, json.status) << json.err;
    EXPECT_NE(std::string::npos,
              json.out.find("\"stream\":\"big\",\"type\":\"$DATA\",\"content\":\"Unknown\","
                            "\"content_read\":false"))
        << json.out;
    EXPECT_NE(std::string::npos, json.out.find("\"stream\":\"exe\",\"type\":\"$DATA\","
                                               "\"content\":\"Executable\",\"base\""))
        << json.out;
    std::filesystem::remove(mft);
  }
}

// Files, a folder and their streams deleted through ntfs-3g: their records are marked free but
// still hold them. --deleted lists them, marked in every format; without it nothing changes.
TEST(CliRawScanDeleted, DeletedHostsAreListedOnlyWhenAskedAndMarked) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"docs\\gone"));
  ASSERT_TRUE(volume.WriteFile(L"docs\\keep.txt", "k"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\keep.txt", L"k", "k"));
  ASSERT_TRUE(volume.WriteFile(L"docs\\del.txt", "d"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\del.txt", L"d", "ddd"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\gone", L"gf", "gf"));
  ASSERT_TRUE(volume.WriteFile(L"docs\\gone\\in.txt", "i"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\gone\\in.txt", L"g", "gg"));
  const std::string docs = volume.PosixPath(L"docs");
  ASSERT_EQ(0, unlink((docs + "/del.txt").c_str()));
  ASSERT_EQ(0, unlink((docs + "/gone/in.txt").c_str()));
  ASSERT_EQ(0, rmdir((docs + "/gone").c_str()));
  ASSERT_TRUE(volume.SetReadOnly(true));

  const CliRun live = RunCli({"scan", "--image", volume.ImagePath(), "--recurse", "--format", "csv"});
  EXPECT_EQ(0, live.status) << live.err;
  EXPECT_EQ("Filename,Stream Name,Stream Type,Content Type,Base Type,Size\r\n"
            "\\docs\\keep.txt,k,$DATA,Unknown,File,1\r\n",
            live.out);
  const CliRun all = RunCli(
      {"scan", "--image", volume.ImagePath(), "--recurse", "--deleted", "--format", "csv"});
  EXPECT_EQ(0, all.status) << all.err;
  EXPECT_EQ("", all.err);
  for (const char* row : {"\\docs\\keep.txt,k,$DATA,Unknown,File,1\r\n",
                          "\\docs\\del.txt,d,$DATA,Unknown,File (deleted),3\r\n",
                          "\\docs\\gone,gf,$DATA,Unknown,Folder (deleted),2\r\n",
                          "\\docs\\gone\\in.txt,g,$DATA,Unknown,File (deleted),2\r\n"}) {
    EXPECT_NE(std::string::npos, all.out.find(row)) << row << all.out;
  }
  const CliRun json = RunCli(
      {"scan", "--image", volume.ImagePath(), "\\docs", "--deleted", "--format", "json"});
  EXPECT_NE(std::string::npos, json.out.find("\"base\":\"File (deleted)\",\"size\":3,\"deleted\":true"))
      << json.out;
  const CliRun walker = RunCli({"scan", Narrow(volume.Path(L"docs")), "--deleted"});
  EXPECT_EQ(2, walker.status);
  EXPECT_NE(std::string::npos, walker.err.find("--deleted needs --image, --raw or --mft")) << walker.err;
}

TEST_F(CliRawScan, UsageErrorsEndWithStatusTwo) {
  const std::string notNtfs = volume.ImagePath() + ".zeros";
  std::ofstream(notNtfs, std::ios::binary) << std::string(1 << 16, '\0');
  const struct {
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {{"scan", "--image", "/nonexistent/disk.img"}, "disk.img: cannot be opened: error "},
      {{"scan", "--image", notNtfs}, "neither an NTFS volume nor a disk with an NTFS partition"},
      {{"scan", "--image", volume.ImagePath(), "\\missing"}, "\\missing: The folder does not exist."},
      {{"scan", "--image", volume.ImagePath(), "\\docs\\a.txt"}, "The folder does not exist."},
      {{"scan", "--raw", "C:\\proc"}, "the volume beneath this folder cannot be read directly"},
      {{"scan", "--raw", "--image", volume.ImagePath()}, "excludes"},
      {{"scan", Docs(), "--offset", "0"}, "requires"},
      {{"scan", "--image", volume.ImagePath(), "--offset", "-1"}, "--offset: not a byte offset"},
      {{"scan", "--image", volume.ImagePath(), "--offset", "99999999999999999999"},
       "--offset: not a byte offset"},
      {{"scan", "--image", volume.ImagePath(), "--offset", "0x10"}, "--offset: not a byte offset"},
      {{"scan", "--mft", notNtfs}, "not a readable $MFT: not an $MFT"},
      {{"scan", "--mft", volume.ImagePath(), "--image", volume.ImagePath()}, "excludes"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.arguments);
    EXPECT_EQ(2, run.status) << c.arguments[1];
    EXPECT_NE(std::string::npos, run.err.find(c.err)) << run.err;
    EXPECT_EQ("", run.out);
  }
  std::filesystem::remove(notNtfs);
}

}  // namespace
}  // namespace tessaline::test
