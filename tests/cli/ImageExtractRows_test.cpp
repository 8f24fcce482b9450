// extract --image reaches every row that scan --image --recurse --deleted lists, on a volume as
// deletion and damage leave it: deleted files (one whose name a live file has again, two deleted
// ones of one name, one inside a deleted folder), a file whose folder's record is destroyed, a
// record left with no usable name, and a real root folder named "<unreachable>". Each row's
// bytes are compared with icat's by the row's own record and attribute id.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Witnesses.h"

namespace tessaline::test {
namespace {

std::uint64_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Where MFT record `record` starts in the image: the MFT's first run holds the first records.
std::size_t RecordAt(const std::string& image, std::uint64_t record) {
  const std::uint64_t cluster = Le(image, 0x0B, 2) * Le(image, 0x0D, 1);
  return static_cast<std::size_t>(Le(image, 0x30, 8) * cluster + record * 1024);
}

// The record number of a path, as The Sleuth Kit finds it.
std::uint64_t RecordOf(const std::string& image, const std::string& path) {
  return std::stoull(CommandOutput("ifind -n '" + path + "' '" + image + "'"));
}

class CliImageExtractRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    volume_ = new NtfsVolume();
    image_ = volume_->ImagePath() + ".edited";
    if (!volume_->Ok() || !Build(*volume_)) {
      delete volume_;
      volume_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    if (volume_ != nullptr) std::remove(image_.c_str());
    delete volume_;
    volume_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(volume_ != nullptr) << "the test volume could not be built"; }

  // One mount session throughout: ntfs-3g hands out records after the last one it gave, so the
  // deleted records stay as deletion left them. A stream of a name just deleted is written
  // under another name, then renamed, since the kernel still holds the old stream's entry.
  static bool Build(NtfsVolume& volume) {
    const auto posix = [&volume](const wchar_t* relative) { return volume.PosixPath(relative); };
    const bool made =
        volume.MakeDir(L"docs\\lost") && volume.MakeDir(L"docs\\gone") &&
        volume.WriteFile(L"docs\\live.txt", "1") && volume.WriteStream(L"docs\\live.txt", L"s", "old bytes") &&
        volume.WriteFile(L"docs\\twice.txt", "2") && volume.WriteStream(L"docs\\twice.txt", L"t", "first") &&
        volume.WriteFile(L"docs\\next.txt", "3") && volume.WriteStream(L"docs\\next.txt", L"t", "second") &&
        volume.WriteFile(L"docs\\new.txt", "4") && volume.WriteStream(L"docs\\new.txt", L"s", "new bytes") &&
        volume.WriteFile(L"docs\\gone\\in.txt", "5") && volume.WriteStream(L"docs\\gone\\in.txt", L"g", "inside") &&
        volume.WriteFile(L"docs\\lost\\orphan.txt", "6") &&
        volume.WriteStream(L"docs\\lost\\orphan.txt", L"o", "orphaned") &&
        volume.WriteFile(L"docs\\nameless.txt", "7") && volume.WriteStream(L"docs\\nameless.txt", L"n", "no name");
    if (!made) return false;
    // A name Win32 refuses, made as Linux makes it.
    if (!volume.MakeDir(L"<unreachable>") || !volume.WritePosix("<unreachable>/real.txt", "8") ||
        !volume.WritePosix("<unreachable>/real.txt:r", "a real folder's")) {
      return false;
    }
    const auto remove = [&posix](const wchar_t* relative) {
      std::error_code error;
      return std::filesystem::remove(posix(relative), error) && !error;
    };
    const auto rename = [&posix](const wchar_t* from, const wchar_t* to) {
      std::error_code error;
      std::filesystem::rename(posix(from), posix(to), error);
      return !error;
    };
    if (!remove(L"docs\\live.txt") || !rename(L"docs\\new.txt", L"docs\\live.txt") || !remove(L"docs\\twice.txt") ||
        !rename(L"docs\\next.txt", L"docs\\twice.txt") || !remove(L"docs\\twice.txt") ||
        !remove(L"docs\\gone\\in.txt") || !remove(L"docs\\gone") || !volume.SetReadOnly(true)) {
      ADD_FAILURE() << "the deletions failed";
      return false;
    }
    // The bytes edited: the folder "lost" destroyed (its record's magic gone), and the one name
    // of "nameless.txt" turned into a DOS alias, which is no name of its own.
    std::ifstream in(volume.ImagePath(), std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t lost = RecordAt(image, RecordOf(volume.ImagePath(), "/docs/lost"));
    const std::size_t nameless = RecordAt(image, RecordOf(volume.ImagePath(), "/docs/nameless.txt"));
    if (image.compare(lost, 4, "FILE") != 0 || image.compare(nameless, 4, "FILE") != 0) {
      ADD_FAILURE() << "no MFT record where the boot sector says";
      return false;
    }
    image.replace(lost, 4, "XXXX");
    bool renamed = false;
    for (std::size_t at = nameless + Le(image, nameless + 0x14, 2); at + 8 < nameless + 1024;) {
      const std::uint64_t type = Le(image, at, 4);
      if (type == 0xFFFFFFFF) break;
      if (type == 0x30) {
        image[at + Le(image, at + 0x14, 2) + 0x41] = 2;
        renamed = true;
      }
      at += Le(image, at + 4, 4);
    }
    if (!renamed) {
      ADD_FAILURE() << "nameless.txt has no name to take";
      return false;
    }
    std::ofstream(image_, std::ios::binary) << image;
    return true;
  }

  // How the row says its host is reached: the record address its Base Type gives, else its path.
  static std::string Address(const nlohmann::json& row) {
    const std::string base = row["base"];
    const std::size_t at = base.find("\\<record ");
    return at == std::string::npos ? row["host"].get<std::string>() : base.substr(at, base.find('>', at) + 1 - at);
  }

  static inline NtfsVolume* volume_ = nullptr;
  static inline std::string image_;
};

TEST_F(CliImageExtractRows, EveryRowIsExtractedAsIcatReadsIt) {
  const CliRun scan = RunCli({"scan", "--image", image_, "--recurse", "--deleted", "--format", "json"});
  ASSERT_EQ(1, scan.status) << scan.err;  // the destroyed folder is damage, told once
  const std::vector<nlohmann::json> rows = JsonRows(scan.out);
  // Each row's host as the row says to reach it, and its stream's bytes.
  std::map<std::string, std::string> listed;
  for (const nlohmann::json& row : rows) {
    const std::string stream = Address(row) + ":" + row["stream"].get<std::string>();
    SCOPED_TRACE(stream);
    const CliRun run = RunCli({"extract", "--image", image_, "--deleted", stream, "-o", "-"});
    EXPECT_EQ(0, run.status) << run.err;
    const std::string icat = CommandOutput("icat '" + image_ + "' " + std::to_string(row["id"]["record"].get<int>()) +
                                           "-128-" + std::to_string(row["id"]["attribute"].get<int>()));
    EXPECT_FALSE(icat.empty());
    EXPECT_TRUE(run.out == icat) << run.out << " / " << icat;
    EXPECT_TRUE(listed.emplace(stream, run.out).second) << "two rows say the same address";
  }
  // What each layout gives, and how its row names it: a deleted row names itself by its path
  // unless that path leads to another file first.
  std::map<std::string, std::string> expected{
      {"\\docs\\live.txt:s", "new bytes"},
      {"\\docs\\gone\\in.txt:g", "inside"},
      {"\\docs\\twice.txt:t", "first"},
      {"\\<unreachable>\\<folder " + std::to_string(RecordOf(volume_->ImagePath(), "/docs/lost")) +
           ">\\orphan.txt:o",
       "orphaned"},
      {"\\<unreachable>\\<record " + std::to_string(RecordOf(volume_->ImagePath(), "/docs/nameless.txt")) + ">:n",
       "no name"},
  };
  for (const auto& [stream, bytes] : expected) {
    ASSERT_TRUE(listed.contains(stream)) << stream << "\n" << scan.out;
    EXPECT_EQ(bytes, listed[stream]) << stream;
  }
  std::multiset<std::string> byRecord;
  for (const auto& [stream, bytes] : listed) {
    if (stream.starts_with("\\<record ")) byRecord.insert(bytes);
  }
  // The old live.txt, the second of the two deleted twice.txt (the first in the folder's order
  // keeps the path), and the real folder's file, whose path is an address form.
  EXPECT_EQ((std::multiset<std::string>{"a real folder's", "old bytes", "second"}), byRecord) << scan.out;
  EXPECT_EQ(rows.size(), listed.size());

  // The table gives the same address, in its Base Type only.
  const CliRun table = RunCli({"scan", "--image", image_, "\\docs", "--deleted", "--mask", "live.txt"});
  EXPECT_NE(std::string::npos, table.out.find("File (deleted, \\<record ")) << table.out;
  EXPECT_NE(std::string::npos, table.out.find("  File  ")) << table.out;
}

TEST_F(CliImageExtractRows, AddressesAreCheckedAndProblemsToldWhereTheyTouch) {
  const std::string damaged = "MFT record " + std::to_string(RecordOf(volume_->ImagePath(), "/docs/lost")) + " is damaged";
  const std::string orphan = std::to_string(RecordOf(volume_->ImagePath(), "/docs/lost/orphan.txt"));
  const std::string real = std::to_string(RecordOf(volume_->ImagePath(), "/<unreachable>/real.txt"));
  const std::string lost = std::to_string(RecordOf(volume_->ImagePath(), "/docs/lost"));
  const CliRun scan = RunCli({"scan", "--image", image_, "--recurse", "--format", "json", "--include-zone-records"});
  std::string sequence;
  for (const nlohmann::json& row : JsonRows(scan.out)) {
    if (row["stream"] == "r") sequence = std::to_string(row["id"]["sequence"].get<int>());
  }
  ASSERT_FALSE(sequence.empty()) << scan.out;
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::vector<std::string> told;  // each on standard error; nothing else there when out is given
  } cases[] = {
      // The load's problems touch neither of these streams.
      {{"\\docs\\live.txt:s"}, 0, "new bytes", {}},
      {{"--deleted", "\\docs\\gone\\in.txt:g"}, 0, "inside", {}},
      // The orphan's own record says why it is apart.
      {{"\\<unreachable>\\<folder " + lost + ">\\orphan.txt:o"}, 0, "orphaned", {"MFT record " + orphan + ": "}},
      // A record named directly, with and without its sequence number.
      {{"\\<record " + real + ">:r"}, 0, "a real folder's", {}},
      {{"\\<record " + real + "-" + sequence + ">:r"}, 0, "a real folder's", {}},
      {{"\\<record " + real + "-" + std::to_string(std::stoi(sequence) + 1) + ">:r"}, 1, "",
       {"MFT record " + real + " has sequence number " + sequence + ", not "}},
      // The real folder named like the address form is not reached by its path; what is not found
      // may be the damage's doing, so every problem is told.
      {{"\\<unreachable>\\real.txt:r"}, 1, "", {"no such file or folder in the volume", damaged}},
      {{"\\<UNREACHABLE>\\<folder " + lost + ">\\ORPHAN.TXT:o"}, 0, "orphaned", {"MFT record " + orphan + ": "}},
      // Deleted entries are read only when asked for.
      {{"\\docs\\gone\\in.txt:g"}, 1, "", {"\\docs\\gone\\in.txt: no such file or folder in the volume", damaged}},
      {{"\\<record 40000>:r"}, 1, "", {"MFT record 40000 holds no file or folder"}},
      {{"\\docs\\live.txt:missing"}, 1, "", {"no such stream", damaged}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"extract", "--image", image_};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"-o", "-"});
    SCOPED_TRACE(c.arguments.back());
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(c.status, run.status) << run.err;
    EXPECT_EQ(c.out, run.out);
    for (const std::string& told : c.told) EXPECT_NE(std::string::npos, run.err.find(told)) << told << "\n" << run.err;
    if (c.status == 0) {
      EXPECT_EQ(c.told.size(), static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n'))) << run.err;
    }
  }
  const CliRun usage = RunCli({"extract", "--deleted", "x:s"});
  EXPECT_EQ(2, usage.status);
  EXPECT_NE(std::string::npos, usage.err.find("--deleted needs --image or --mft")) << usage.err;
}

}  // namespace
}  // namespace tessaline::test
