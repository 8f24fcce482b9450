// How tessaline-cli on Linux takes the paths it is given, driven as a process from a folder on a
// mapped volume: a drive path only by a mapped letter and ":\" (or "\\?\"), every other argument
// a POSIX path resolved by POSIX rules, and nothing written where no drive holds the path.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

std::string ReadPosix(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CliArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(volume.Ok());
    ASSERT_TRUE(volume.MakeDir(L"d"));
    ASSERT_TRUE(volume.WriteFile(L"d\\k", "k"));
    ASSERT_TRUE(volume.WriteStream(L"d\\k", L"small", "S"));
    outside = (std::filesystem::temp_directory_path() / "tessaline-args-XXXXXX").string();
    ASSERT_NE(mkdtemp(outside.data()), nullptr);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(outside, ec);
  }
  std::string Drive(std::wstring_view relative) { return Narrow(volume.Path(relative)); }

  NtfsVolume volume;
  std::string outside;  // a folder off the volume
};

TEST_F(CliArguments, StreamPathsOfEveryFormReachTheSameStream) {
  const std::string cwd = volume.PosixPath(L"d");
  std::string lower = Drive(L"d\\k:small");
  lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
  const std::vector<std::string> forms = {
      "k:small",                  // a one-letter file in the current folder, not a drive
      "./k:small",
      "../d/k:small",
      cwd + "/k:small",           // POSIX, absolute
      Drive(L"d\\k:small"),       // drive path
      lower,                      // drive letter in lower case
      "\\\\?\\" + Drive(L"d\\k:small"),  // exact
  };
  for (const std::string& form : forms) {
    const CliRun run = RunCliIn(cwd, {"extract", form, "-o", "-"});
    EXPECT_EQ(0, run.status) << form << ": " << run.err;
    EXPECT_EQ("S", run.out) << form;
  }
}

TEST_F(CliArguments, OutputsAndSourcesGoWherePosixRulesSay) {
  const std::string cwd = volume.PosixPath(L"d");
  // Absolute and off the volume: there, not under the volume's root.
  CliRun run = RunCliIn(cwd, {"extract", "k:small", "-o", outside + "/out.txt"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("S", ReadPosix(outside + "/out.txt"));

  // ".." from the volume's root leaves the volume.
  const std::string above = std::filesystem::path(volume.PosixPath(L"")).parent_path().string();
  run = RunCliIn(volume.PosixPath(L""), {"extract", "d/k:small", "-o", "../x.bin"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("S", ReadPosix(above + "/x.bin"));
  std::filesystem::remove(above + "/x.bin");

  // "c:copy" is a name in the current folder, never the root of C:.
  run = RunCliIn(cwd, {"extract", "k:small", "-o", "c:copy"});
  EXPECT_NE(0, run.status);
  EXPECT_FALSE(std::filesystem::exists("/copy"));

  // A source named by its absolute POSIX path is read there.
  std::ofstream(outside + "/src.txt") << "from outside";
  run = RunCliIn(cwd, {"add", "k:new", outside + "/src.txt"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("from outside", volume.ReadStream(L"d\\k", L"new"));

  EXPECT_EQ(volume.FolderNames(L""), std::vector<std::string>{"d"});
  EXPECT_EQ(volume.FolderNames(L"d"), std::vector<std::string>{"k"});
  EXPECT_EQ(volume.StreamNames(L"d\\k"), (std::vector<std::string>{"new", "small"}));
}

TEST_F(CliArguments, APathNoDriveHoldsIsRefusedNotPutOnTheCurrentDrive) {
  // Only the volume is mapped: "/" has no drive.
  const char* saved = std::getenv("TESSALINE_DRIVES");
  const std::string previous = saved != nullptr ? saved : "";
  const std::string onlyVolume =
      std::string(1, static_cast<char>(volume.Root()[0])) + "=" + volume.PosixPath(L"");
  setenv("TESSALINE_DRIVES", onlyVolume.c_str(), 1);
  const CliRun run = RunCliIn(volume.PosixPath(L"d"), {"extract", "k:small", "-o", outside + "/out.txt"});
  setenv("TESSALINE_DRIVES", previous.c_str(), 1);

  EXPECT_EQ(2, run.status);
  EXPECT_EQ("tessaline-cli: " + outside + "/out.txt: no mapped drive holds this path\n", run.err);
  EXPECT_FALSE(std::filesystem::exists(outside + "/out.txt"));
  EXPECT_EQ(volume.FolderNames(L""), std::vector<std::string>{"d"});
}

TEST(CliHelp, NamesThePathRule) {
  const CliRun run = RunCli({"--help"});
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("anything else is a POSIX path")) << run.out;
}

}  // namespace
}  // namespace tessaline::test
