// How tessaline-cli on Linux takes the paths it is given, driven as a process from a folder on a
// mapped volume: a drive path only by a mapped letter and ":\" (or "\\?\"), every other argument
// a POSIX path resolved by POSIX rules, and nothing written where no drive holds the path.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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

  // Results and problems name a POSIX file as it was typed.
  run = RunCliIn(cwd, {"extract", "k:small", "-o", "../k copy"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("../k copy\n", run.out);
  run = RunCliIn(cwd, {"add", "k:gone", "./missing.bin"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(0u, run.err.find("tessaline-cli: ./missing.bin: error 2: ")) << run.err;
  std::filesystem::remove(volume.PosixPath(L"k copy"));

  // A source named by its absolute POSIX path is read there.
  std::ofstream(outside + "/src.txt") << "from outside";
  run = RunCliIn(cwd, {"add", "k:new", outside + "/src.txt"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("from outside", volume.ReadStream(L"d\\k", L"new"));

  EXPECT_EQ(volume.FolderNames(L""), std::vector<std::string>{"d"});
  EXPECT_EQ(volume.FolderNames(L"d"), std::vector<std::string>{"k"});
  EXPECT_EQ(volume.StreamNames(L"d\\k"), (std::vector<std::string>{"new", "small"}));
}

TEST_F(CliArguments, LocalFilesThatNoDriveHoldsAreReadAndWrittenWhereTheyLie) {
  // Only the volume is mapped: "/" has no drive, so the folder outside is reached by its POSIX
  // path alone.
  const char* saved = std::getenv("TESSALINE_DRIVES");
  const std::string previous = saved != nullptr ? saved : "";
  const std::string letter(1, static_cast<char>(volume.Root()[0]));
  setenv("TESSALINE_DRIVES", (letter + "=" + volume.PosixPath(L"")).c_str(), 1);
  const std::string cwd = volume.PosixPath(L"d");
  std::ofstream(outside + "/src.txt") << "from outside";
  std::ofstream(outside + "/src:1.txt") << "colon";
  std::ofstream(outside + "/old.bin") << "old";
  // A null device of the test's own: written into, never replaced.
  ASSERT_EQ(0, mknod((outside + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)));
  struct Case {
    std::string where;
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {cwd, {"extract", "k:small", "-o", outside + "/out.txt"}, 0, outside + "/out.txt\n", ""},
      // An earlier file at the name is replaced, once the copy is whole.
      {cwd, {"extract", "k:small", "-o", outside + "/old.bin"}, 0, outside + "/old.bin\n", ""},
      {cwd, {"extract", "k:small", "-o", outside + "/null"}, 0, outside + "/null\n", ""},
      {cwd, {"extract", "k:small", "-o", outside}, 2, "",
       "tessaline-cli: " + outside + ": not a file, a device or a pipe that a copy can be written to\n"},
      {cwd, {"add", "k:new", outside + "/src.txt"}, 0, Narrow(volume.Path(L"d\\k:new")) + "\n", ""},
      // No Windows path names a file whose name holds ":": not the local form either, where
      // on ntfs-3g it would reach a stream.
      {cwd, {"add", "k:new2", outside + "/src:1.txt"}, 1, "",
       "tessaline-cli: " + outside + "/src:1.txt: error 123: The filename, directory name, or volume label syntax is incorrect.\n"},
      {cwd, {"add", "k:gone", outside + "/missing.bin"}, 1, "",
       "tessaline-cli: " + outside + "/missing.bin: error 2: The system cannot find the file specified.\n"},
      {cwd, {"extract", "k:small", "-o", outside + "/no/such/folder/x"}, 1, "",
       "tessaline-cli: " + outside + "/no/such/folder/x: error 3: The system cannot find the path specified.\n"},
      // Run from the folder outside, the default output name lands there.
      {outside, {"extract", letter + ":\\d\\k:small"}, 0, outside + "/k - small\n", ""},
      {outside, {"extract", letter + ":\\d\\k:small", "-o", "rel.txt"}, 0, "rel.txt\n", ""},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCliIn(c.where, c.arguments);
    EXPECT_EQ(c.status, run.status) << c.arguments[2] << ": " << run.err;
    EXPECT_EQ(c.out, run.out) << c.arguments[2];
    EXPECT_EQ(c.err, run.err) << c.arguments[2];
  }
  setenv("TESSALINE_DRIVES", previous.c_str(), 1);

  EXPECT_EQ("S", ReadPosix(outside + "/out.txt"));
  EXPECT_EQ("S", ReadPosix(outside + "/old.bin"));
  EXPECT_EQ("S", ReadPosix(outside + "/k - small"));
  EXPECT_EQ("S", ReadPosix(outside + "/rel.txt"));
  EXPECT_EQ("from outside", volume.ReadStream(L"d\\k", L"new"));
  struct stat null {};
  EXPECT_TRUE(lstat((outside + "/null").c_str(), &null) == 0 && S_ISCHR(null.st_mode));
  // Nothing else was made, outside or on the volume: no temporary file stayed behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(outside)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"k - small", "null", "old.bin", "out.txt", "rel.txt",
                                             "src.txt", "src:1.txt"}));
  EXPECT_EQ(volume.FolderNames(L""), std::vector<std::string>{"d"});
  EXPECT_EQ(volume.StreamNames(L"d\\k"), (std::vector<std::string>{"new", "small"}));
}

// Twins that Windows' path rules would take for one another, each host holding a stream "s" whose
// content names the host, a zone marker, and nothing else.
class CliArgumentRule : public ::testing::Test {
 protected:
  struct Twin {
    std::string posix;      // relative to the mount, bytes as POSIX names it
    std::wstring relative;  // the same, for the volume's helpers
  };
  void SetUp() override {
    ASSERT_TRUE(volume.Ok());
    std::filesystem::create_directories(volume.PosixPath(L"w\\dir."));
    std::filesystem::create_directories(volume.PosixPath(L"w\\dir"));
    for (const Twin& twin : twins) {
      ASSERT_TRUE(volume.WritePosix(twin.posix, "data of " + twin.posix));
      ASSERT_TRUE(volume.WritePosix(twin.posix + ":s", "[" + twin.posix + "]"));
      ASSERT_TRUE(volume.WritePosix(twin.posix + ":Zone.Identifier", kZone));
    }
  }
  // Every twin's streams, sorted, to show what one command changed.
  std::vector<std::vector<std::string>> Streams() {
    std::vector<std::vector<std::string>> all;
    for (const Twin& twin : twins) {
      all.push_back(volume.StreamNames(twin.relative));
      std::sort(all.back().begin(), all.back().end());
    }
    return all;
  }
  // A source file off the volume.
  static std::string outsideFile() {
    return (std::filesystem::temp_directory_path() / "tessaline-rule-source").string();
  }
  std::string Drive(const std::string& posix) {
    std::string path = Narrow(volume.Root()) + posix;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  static constexpr char kZone[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
  NtfsVolume volume;
  const std::vector<Twin> twins = {
      {"w/payload.", L"w\\payload."},
      {"w/payload", L"w\\payload"},
      {"w/dir./x", L"w\\dir.\\x"},
      {"w/dir/x", L"w\\dir\\x"},
      {"w/sp ", L"w\\sp "},
      {"w/sp", L"w\\sp"},
      {"w/aux.txt", L"w\\aux.txt"},
      // Told apart only by an unpaired surrogate, and from the name U+FFFD would make of it.
      {"w/sur\xED\xA0\x80x", L"w\\sur\xD800x"},
      {"w/sur\xED\xB0\x80x", L"w\\sur\xDC00x"},
      {"w/sur\xEF\xBF\xBDx", L"w\\sur\xFFFDx"},
  };
};

TEST_F(CliArgumentRule, EveryCommandReachesTheObjectTypedAndNothingElse) {
  const std::string mount = volume.PosixPath(L"");
  struct Case {
    std::string folder;  // where the command runs, relative to the mount
    std::string host;    // the host as typed
    std::size_t twin;    // the one it must reach
  };
  std::vector<Case> cases;
  for (std::size_t i = 0; i < twins.size(); ++i) {
    const std::string& posix = twins[i].posix;
    const std::size_t slash = posix.rfind('/');
    cases.push_back({"", mount + "/" + posix, i});                        // absolute
    cases.push_back({"", posix, i});                                      // relative, from the root
    cases.push_back({posix.substr(0, slash), posix.substr(slash + 1), i});  // from its folder
    cases.push_back({"", "\\\\?\\" + Drive(posix), i});                   // exact
  }
  // A drive path is normalised once, as Windows reads typed text.
  cases.push_back({"", Drive("w/payload."), 1});
  cases.push_back({"", Drive("w/sp "), 5});
  cases.push_back({"", Drive("w/dir./x"), 3});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " in /" + c.folder);
    const std::string cwd = mount + "/" + c.folder;
    const std::string expected = "[" + twins[c.twin].posix + "]";
    CliRun run = RunCliIn(cwd, {"extract", c.host + ":s", "-o", "-"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(expected, run.out);

    // What add and delete print names the same object when pasted back.
    std::vector<std::vector<std::string>> before = Streams();
    std::ofstream(outsideFile()) << "new";
    run = RunCliIn(cwd, {"add", c.host + ":new", outsideFile()});
    EXPECT_EQ(0, run.status) << run.err;
    ASSERT_FALSE(run.out.empty());
    const std::string printed = run.out.substr(0, run.out.size() - 1);
    before[c.twin].push_back("new");
    std::sort(before[c.twin].begin(), before[c.twin].end());
    EXPECT_EQ(before, Streams()) << "only the host typed gained the stream";
    EXPECT_EQ("new", RunCli({"extract", printed, "-o", "-"}).out) << printed;

    run = RunCliIn(cwd, {"delete", c.host + ":new"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(printed + "\n", run.out);
    std::erase(before[c.twin], "new");
    EXPECT_EQ(before, Streams()) << "only that stream went";
  }
}

TEST_F(CliArgumentRule, FoldersAreTakenAsTypedByScanAndUnblock) {
  const std::string mount = volume.PosixPath(L"");
  CliRun run = RunCliIn(mount, {"scan", "w/dir.", "--format", "csv"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("\\w\\dir.\\x")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("\\w\\dir\\x")) << run.out;

  run = RunCliIn(mount + "/w/dir.", {"unblock", ".", "--recurse"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ((std::vector<std::string>{"s"}), volume.StreamNames(L"w\\dir.\\x"));
  EXPECT_EQ((std::vector<std::string>{"Zone.Identifier", "s"}), volume.StreamNames(L"w\\dir\\x"));
}

TEST_F(CliArgumentRule, BytesThatAreNoTextAndBackslashesInPosixNamesAreRefused) {
  const std::string mount = volume.PosixPath(L"");
  const auto before = Streams();
  // Not WTF-8: read leniently, it would be "sur\uFFFDx", another file.
  CliRun run = RunCliIn(mount, {"delete", "w/sur\xFFx:s"});
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos, run.err.find("not UTF-8 or WTF-8")) << run.err;
  // A surrogate pair written as two three-byte halves is not WTF-8 either.
  run = RunCliIn(mount, {"delete", "w/sur\xED\xA0\x80\xED\xB0\x80x:s"});
  EXPECT_EQ(2, run.status);
  // A backslash is a character in a POSIX name, a separator in the path it would become.
  run = RunCliIn(mount, {"delete", "w\\payload:s"});
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos, run.err.find("would be read as a separator")) << run.err;
  run = RunCliIn(mount, {"scan", "w\\dir"});
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(before, Streams());
}

TEST(CliHelp, NamesThePathRule) {
  const CliRun run = RunCli({"--help"});
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("anything else is a POSIX path")) << run.out;
}

}  // namespace
}  // namespace tessaline::test
