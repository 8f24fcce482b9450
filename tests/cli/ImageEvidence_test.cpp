// The raw engine's evidence, driven as a process over an image: digests of every kind of stream
// (resident, non-resident, sparse, compressed, empty) equal the system's digest tools' over the
// bytes the mount gives, identity and times equal what the mount says of the host, and extract
// --image gives the bytes the mount and icat give, with extract's safety and its errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/cli/CliProcess.h"
#include "tests/support/FileTimeText.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Witnesses.h"

namespace tessaline::test {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A FILETIME in the JSON's form, "2023-06-23T02:04:24.8699408Z".
std::string IsoTime(std::uint64_t fileTime) { return FileTimeText(fileTime, 'T', "Z"); }

class CliImageEvidence : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    volume_ = new NtfsVolume();
    if (!volume_->Ok() || !Build(*volume_)) {
      delete volume_;
      volume_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete volume_;
    volume_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(volume_ != nullptr) << "the test volume could not be built"; }

  // Every kind of stream the raw reader reads differently.
  static bool Build(NtfsVolume& volume) {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i % 40) + " of a compressible text\n";
    std::string pattern;
    for (int i = 0; i < 150000; ++i) pattern += static_cast<char>('a' + (i * 7) % 26);
    bool ok = volume.MakeDir(L"docs") && volume.WriteFile(L"docs\\kinds.txt", "k") &&
              volume.WriteStream(L"docs\\kinds.txt", L"resident", "hello") &&
              volume.WriteStream(L"docs\\kinds.txt", L"nonresident", pattern) &&
              volume.WriteStream(L"docs\\kinds.txt", L"empty", "") &&
              volume.WriteStream(L"docs", L"folder note", "f") &&
              // A hole of 8 MiB with a few bytes at its end.
              volume.SetStreamSize(L"docs\\kinds.txt", L"sparse", 8u << 20);
    if (ok) {
      const int fd = open((volume.PosixPath(L"docs\\kinds.txt") + ":sparse").c_str(), O_WRONLY);
      ok = fd >= 0 && pwrite(fd, "tail", 4, (8 << 20) - 4) == 4;
      if (fd >= 0) close(fd);
    }
    // A folder marked compressed: ntfs-3g compresses what is created in it.
    ok = ok && volume.MakeDir(L"comp") &&
         volume.SetAttributes(L"comp", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_COMPRESSED) &&
         volume.WriteFile(L"comp\\c.txt", "c") && volume.WriteStream(L"comp\\c.txt", L"packed", text);
    // Everything written reaches the image before the raw engine reads it.
    return ok && volume.SetReadOnly(true);
  }

  // The stream's path through the mount, "…/docs/kinds.txt:sparse".
  static std::string MountPath(const nlohmann::json& row) {
    std::string host = row["host"].get<std::string>().substr(1);
    for (char& c : host) c = c == '\\' ? '/' : c;
    return volume_->PosixPath(L"") + "/" + host + ":" + row["stream"].get<std::string>();
  }

  static inline NtfsVolume* volume_ = nullptr;
};

TEST_F(CliImageEvidence, DigestsIdentityAndTimesOfEveryKindOfStream) {
  const CliRun run = RunCli({"scan", "--image", volume_->ImagePath(), "--recurse", "--hash",
                             "md5,sha1,sha256", "--format", "json"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  const std::vector<nlohmann::json> rows = JsonRows(run.out);
  std::set<std::string> streams;
  for (const nlohmann::json& row : rows) {
    const std::string path = MountPath(row);
    SCOPED_TRACE(path);
    streams.insert(row["stream"].get<std::string>());
    const auto digest = [&path](const char* tool) { return CoreutilsDigest(tool, path); };
    EXPECT_EQ(digest("md5sum"), row["hashes"]["md5"]);
    EXPECT_EQ(digest("sha1sum"), row["hashes"]["sha1"]);
    EXPECT_EQ(digest("sha256sum"), row["hashes"]["sha256"]);
    // "md5, sha1, sha256" in the order asked for.
    std::vector<std::string> order;
    for (const auto& [key, value] : row["hashes"].items()) order.push_back(key);
    EXPECT_EQ((std::vector<std::string>{"md5", "sha1", "sha256"}), order);

    // The host as ntfs-3g gives it: its inode is its record, its times its $STANDARD_INFORMATION's.
    const std::string host = path.substr(0, path.rfind(':'));
    struct stat st {};
    ASSERT_EQ(0, lstat(host.c_str(), &st));
    EXPECT_EQ(st.st_ino, row["id"]["record"].get<std::uint64_t>());
    EXPECT_TRUE(row["id"].contains("sequence"));
    EXPECT_TRUE(row["id"].contains("attribute"));
    const std::vector<std::uint64_t> ntfsTimes = NtfsTimes(host, false);
    ASSERT_EQ(4u, ntfsTimes.size());
    const auto value = [&ntfsTimes](int i) { return ntfsTimes[i]; };
    // ntfs-3g's order: creation, last write, last access, MFT change.
    EXPECT_EQ(IsoTime(value(0)), row["times"]["created"]);
    EXPECT_EQ(IsoTime(value(1)), row["times"]["modified"]);
    EXPECT_EQ(IsoTime(value(2)), row["times"]["accessed"]);
    EXPECT_EQ(IsoTime(value(3)), row["times"]["mft_changed"]);
    EXPECT_EQ(4u, row["name_times"].size());
  }
  EXPECT_EQ((std::set<std::string>{"empty", "folder note", "nonresident", "packed", "resident", "sparse"}),
            streams);
}

// A bare $MFT holds only resident streams' bytes: those are hashed, the others say their content
// was not read and carry no digest. That is what a bare $MFT is, not a failure: no message, status 0.
TEST_F(CliImageEvidence, ABareMftHashesWhatItHolds) {
  const std::string mft = volume_->ImagePath() + ".mft";
  CommandOutput("icat '" + volume_->ImagePath() + "' 0 > '" + mft + "'");
  const CliRun run = RunCli({"scan", "--mft", mft, "--recurse", "--hash", "sha256", "--format", "json"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  const CliRun image = RunCli({"scan", "--image", volume_->ImagePath(), "--recurse", "--hash",
                               "sha256", "--format", "json"});
  const std::vector<nlohmann::json> ours = JsonRows(run.out);
  const std::vector<nlohmann::json> whole = JsonRows(image.out);
  ASSERT_EQ(whole.size(), ours.size());
  int hashed = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(ours[i].dump());
    if (ours[i].value("content_read", true)) {
      EXPECT_EQ(whole[i]["hashes"], ours[i]["hashes"]);
      ++hashed;
    } else {
      EXPECT_FALSE(ours[i].contains("hashes"));
    }
    EXPECT_EQ(whole[i]["id"], ours[i]["id"]);
    EXPECT_EQ(whole[i]["times"], ours[i]["times"]);
    EXPECT_EQ(whole[i]["name_times"], ours[i]["name_times"]);
  }
  EXPECT_EQ(3, hashed);  // resident, empty, folder note
  std::remove(mft.c_str());
}

// An image cut short before a stream's clusters: that stream gets no digest and one line on
// standard error, however many looks at it fail; the others keep theirs; the status is 1.
TEST_F(CliImageEvidence, AStreamThatCannotBeReadGetsNoDigestAndOneLine) {
  const std::string cut = volume_->ImagePath() + ".cut";
  std::filesystem::copy_file(volume_->ImagePath(), cut, std::filesystem::copy_options::overwrite_existing);
  // "Type: $DATA (128-5)   Name: nonresident   Non-Resident   size: 150000 …" and its clusters.
  const std::string stat = CommandOutput("istat '" + cut + "' $(ifind -n /docs/kinds.txt '" + cut + "')");
  const std::size_t at = stat.find("Name: nonresident");
  ASSERT_NE(std::string::npos, at) << stat;
  const std::uint64_t cluster = std::stoull(stat.substr(stat.find('\n', at) + 1));
  std::filesystem::resize_file(cut, cluster * 4096);
  const CliRun run = RunCli({"scan", "--image", cut, "--recurse", "--hash", "sha256", "--format", "json"});
  std::filesystem::remove(cut);
  EXPECT_EQ(1, run.status) << run.err;
  int unhashed = 0;
  for (const nlohmann::json& row : JsonRows(run.out)) {
    const std::string stream = row["host"].get<std::string>() + ":" + row["stream"].get<std::string>();
    SCOPED_TRACE(stream);
    if (row.contains("hashes")) continue;
    ++unhashed;
    // Its one line: "…\docs\kinds.txt:nonresident: cannot be read: …".
    std::size_t lines = 0;
    for (std::size_t p = 0; (p = run.err.find(stream + ": cannot be read: ", p)) != std::string::npos; ++p) ++lines;
    EXPECT_EQ(1u, lines) << run.err;
  }
  EXPECT_GE(unhashed, 1);
  EXPECT_EQ(static_cast<std::size_t>(unhashed), static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n')))
      << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\"stream\":\"resident\",\"type\"")) << run.out;
  EXPECT_EQ(std::string::npos, run.err.find("kinds.txt:resident")) << run.err;
}

TEST_F(CliImageEvidence, ExtractGivesTheBytesOfTheMountAndIcat) {
  const CliRun scan = RunCli({"scan", "--image", volume_->ImagePath(), "--recurse", "--format", "json"});
  ASSERT_EQ(0, scan.status) << scan.err;
  const std::string out = volume_->ImagePath() + ".out";
  for (const nlohmann::json& row : JsonRows(scan.out)) {
    const std::string stream = row["host"].get<std::string>() + ":" + row["stream"].get<std::string>();
    SCOPED_TRACE(stream);
    const std::string mounted = FileBytes(MountPath(row));
    EXPECT_EQ(row["size"].get<std::size_t>(), mounted.size());
    const CliRun toFile = RunCli({"extract", "--image", volume_->ImagePath(), stream, "-o", out});
    EXPECT_EQ(0, toFile.status) << toFile.err;
    EXPECT_TRUE(FileBytes(out) == mounted);
    const CliRun toOutput = RunCli({"extract", "--image", volume_->ImagePath(), stream, "-o", "-"});
    EXPECT_EQ(0, toOutput.status) << toOutput.err;
    EXPECT_TRUE(toOutput.out == mounted);
    // icat reads by the row's own identity: record and attribute id.
    const std::string address = std::to_string(row["id"]["record"].get<int>()) + "-128-" +
                                std::to_string(row["id"]["attribute"].get<int>());
    if (!mounted.empty()) {  // icat shows an empty named stream as the file's own data
      EXPECT_TRUE(CommandOutput("icat '" + volume_->ImagePath() + "' " + address) == mounted);
    }
  }
  // The host's own data, as Windows names it.
  const CliRun own = RunCli({"extract", "--image", volume_->ImagePath(), "/comp/c.txt::$DATA", "-o", "-"});
  EXPECT_EQ(0, own.status) << own.err;
  EXPECT_EQ("c", own.out);
  std::remove(out.c_str());
}

TEST_F(CliImageEvidence, ExtractRefusesWhatItCannotGiveAndLeavesNoFile) {
  const std::string image = volume_->ImagePath();
  const std::string mft = image + ".mft";
  CommandOutput("icat '" + image + "' 0 > '" + mft + "'");
  const std::string out = image + ".refused";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{"--image", image, "\\docs\\missing.txt:s"}, 1, "\\docs\\missing.txt: no such file or folder in the volume\n"},
      {{"--image", image, "\\docs\\kinds.txt:missing"}, 1, "\\docs\\kinds.txt:missing: no such stream\n"},
      {{"--image", image, "\\docs\\kinds.txt\\x:s"}, 1, "\\docs\\kinds.txt\\x: no such file or folder in the volume\n"},
      {{"--image", image, "\\docs\\kinds.txt"}, 2, "\\docs\\kinds.txt: not a stream path"},
      {{"--image", image, "\\docs:x\\kinds.txt"}, 2, "not a stream path"},
      {{"--image", image + ".none", "\\docs\\kinds.txt:resident"}, 2, ": cannot be opened: error 2"},
      {{"--mft", mft, "\\docs\\kinds.txt:nonresident"}, 1,
       "\\docs\\kinds.txt:nonresident: its content lies on the volume, outside the $MFT file"},
      {{"--image", image, "--mft", mft, "\\docs\\kinds.txt:resident"}, 2, "excludes"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"extract"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"-o", out});
    SCOPED_TRACE(arguments[arguments.size() - 3]);
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(c.status, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_EQ("", run.out);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // A resident stream is in the bare $MFT.
  const CliRun resident = RunCli({"extract", "--mft", mft, "\\docs\\kinds.txt:Resident", "-o", "-"});
  EXPECT_EQ(0, resident.status) << resident.err;
  EXPECT_EQ("hello", resident.out);
  std::remove(mft.c_str());
}

// A link at the output name is replaced by the extracted file, never followed.
TEST_F(CliImageEvidence, ExtractReplacesALinkAtTheOutputName) {
  const std::filesystem::path folder = std::filesystem::path(volume_->ImagePath()).parent_path();
  const std::filesystem::path victim = folder / "victim";
  const std::filesystem::path link = folder / "link";
  std::ofstream(victim) << "untouched";
  std::filesystem::remove(link);
  std::filesystem::create_symlink(victim, link);
  const CliRun run = RunCli({"extract", "--image", volume_->ImagePath(), "\\docs\\kinds.txt:resident",
                             "-o", link.string()});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ("hello", FileBytes(link.string()));
  EXPECT_EQ("untouched", FileBytes(victim.string()));
  std::filesystem::remove(link);
  std::filesystem::remove(victim);
}

}  // namespace
}  // namespace tessaline::test

namespace tessaline::test {
namespace {

// On volumes Windows wrote (tests/data/ntfs): every user file's own data, LZNT1-compressed on
// the compressed volume, extracted equals icat's.
TEST(CliImageExtract, WindowsWrittenFilesEqualIcat) {
  for (const char* sample : {"win10-compression", "win10-index"}) {
    SCOPED_TRACE(sample);
    std::string folder = ::testing::TempDir() + "extract-corpus-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    CommandOutput("tar -xSJf '" + std::string(TESSALINE_TEST_DATA) + "/ntfs/" + sample + ".tar.xz' -C '" +
          folder + "'");
    const std::string image = folder + "/" + sample + ".img";
    const std::string start = "128";  // both are MBR disks with the volume at sector 128
    int files = 0;
    // "r/r 39-128-5:<TAB>1.txt": live regular files outside the file system's own.
    std::istringstream listing(CommandOutput("fls -r -p -F -o " + start + " '" + image + "'"));
    for (std::string line; std::getline(listing, line);) {
      const std::size_t tab = line.find('\t');
      const std::string path = line.substr(tab + 1);
      if (line.find(" * ") != std::string::npos || path.starts_with("$") || path.find(':') != std::string::npos) {
        continue;
      }
      const std::string record = line.substr(4, line.find('-') - 4);
      SCOPED_TRACE(path);
      const CliRun run = RunCli({"extract", "--image", image, "/" + path + "::$DATA", "-o", "-"});
      EXPECT_EQ(0, run.status) << run.err;
      EXPECT_TRUE(run.out == CommandOutput("icat -o " + start + " '" + image + "' " + record));
      ++files;
    }
    EXPECT_GT(files, 0);
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace tessaline::test
