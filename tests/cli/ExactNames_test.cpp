// tessaline-cli on names that a plain path reads otherwise, as a process on a real NTFS volume:
// each command reaches the stream or host typed or listed, the host's data and its other streams
// stay, and its output, problem lines and exit status say what happened.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "tests/cli/CliProcess.h"
#include "tests/support/HostileNames.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

std::string Path(const NtfsVolume& volume, std::wstring_view relative) {
  return Narrow(volume.Path(relative));
}

bool Has(std::vector<std::string> names, const std::wstring& name) {
  return std::find(names.begin(), names.end(), NarrowName(name)) != names.end();
}

// The current folder of the test, and so of the programs it starts, for one scope.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    EXPECT_NE(nullptr, getcwd(previous_, sizeof previous_));
    EXPECT_EQ(0, chdir(folder.c_str())) << folder;
  }
  ~InFolder() { EXPECT_EQ(0, chdir(previous_)); }

 private:
  char previous_[4096] = {};
};

TEST(CliExactNames, DeleteAndExtractReachTheStreamAsTyped) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  MakeHostileNames(volume, L"h");
  const std::string host = Path(volume, L"h\\host.txt");
  const std::wstring deep = DeepFile(L"h", 1100);
  struct Case {
    std::string typed;
    std::wstring hostRelative;
    std::wstring stream;
    const char* label;
    // The result line names the stream so that, pasted back, it reaches it again: plainly where
    // the plain form does (a typed stream name is never trimmed), else in the "\\?\\" form.
    bool printedExactly = false;
  };
  const std::vector<Case> cases = {
      {host + ":x.", L"h\\host.txt", L"x.", "a trailing dot, not the stream x"},
      {host + ": ", L"h\\host.txt", L" ", "one blank, not the host's own data"},
      {host + ":a :$DATA", L"h\\host.txt", L"a ", "a trailing blank before the type"},
      {"\\\\?\\" + Path(volume, L"h\\payload.") + ":s", L"h\\payload.", L"s",
       "a host with a trailing dot, typed exactly", true},
      {"\\\\?\\" + Path(volume, L"h\\CON") + ":s", L"h\\CON", L"s", "a host named as a device",
       true},
      {Path(volume, deep) + ":deep", deep, L"deep", "a path past 1,000 units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string> before = volume.StreamNames(c.hostRelative);
    const std::string content = HostileContent(c.hostRelative, c.stream);

    const CliRun out = RunCli({"extract", c.typed, "-o", "-"});
    EXPECT_EQ(0, out.status) << out.err;
    EXPECT_EQ(content, out.out);

    const CliRun run = RunCli({"delete", c.typed});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ((c.printedExactly ? "\\\\?\\" : "") + Path(volume, c.hostRelative) + ":" +
                  NarrowName(c.stream) + "\n",
              run.out);
    std::vector<std::string> after = before;
    std::erase(after, NarrowName(c.stream));
    EXPECT_EQ(after, volume.StreamNames(c.hostRelative)) << "only that stream went";
    EXPECT_EQ("host data", volume.ReadStream(c.hostRelative, L""));
  }
  EXPECT_EQ((std::vector<std::string>{"a", "keep", "x"}), volume.StreamNames(L"h\\host.txt"));

  // Typed plainly, "blank " is read as Windows reads it, once: "blank", which does not exist.
  const CliRun plain = RunCli({"delete", Path(volume, L"h\\blank ") + ":s"});
  EXPECT_EQ(1, plain.status);
  EXPECT_EQ("tessaline-cli: " + Path(volume, L"h\\blank") +
                ":s: error 2: The system cannot find the file specified.\n",
            plain.err);
  EXPECT_TRUE(Has(volume.StreamNames(L"h\\blank "), L"s"));
}

TEST(CliExactNames, ExtractNamesItsOutputWithoutTrailingDotsOrBlanks) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"h"));
  ASSERT_TRUE(volume.WriteFile(L"h\\h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"h\\h.txt", L"a.", "dot"));
  ASSERT_TRUE(volume.WriteStream(L"h\\h.txt", L"a", "plain"));
  const InFolder in(volume.PosixPath(L"h"));
  const CliRun run = RunCli({"extract", "h.txt:a."});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(Path(volume, L"h\\h.txt - a_") + "\n", run.out);
  EXPECT_EQ("dot", volume.ReadStream(L"h\\h.txt - a_", L""));
  EXPECT_FALSE(Has(volume.FolderNames(L"h"), L"h.txt - a"));
}

// Rows of `scan --format csv` as "host|stream".
std::vector<std::string> ScannedStreams(const std::string& csv) {
  std::vector<std::string> rows;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the titles
  while (std::getline(lines, line)) {
    const std::size_t first = line.find(',');
    const std::size_t second = line.find(',', first + 1);
    rows.push_back(line.substr(0, first) + "|" + line.substr(first + 1, second - first - 1));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(CliExactNames, ScanListsEveryNameAndReportsTheOneNoPathCanCarry) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  const std::vector<HostileStream> made = MakeHostileNames(volume, L"h");
  ASSERT_EQ(HostileStreamCount(), made.size());
  // Each host printed so that, typed back, it names the same object: the exact form for the names
  // Windows would read otherwise. An unpaired surrogate is written as its own bytes (WTF-8).
  const std::vector<std::wstring> readOtherwise = {L"h\\payload.", L"h\\blank ", L"h\\CON",
                                                   L"h\\aux.txt"};
  std::vector<std::string> expected;
  std::map<std::string, std::string> contents;  // by printed "host:stream"
  for (const HostileStream& stream : made) {
    if (stream.host.find(L"..\\") != std::wstring::npos) continue;
    const bool exact = std::find(readOtherwise.begin(), readOtherwise.end(), stream.host) !=
                       readOtherwise.end();
    const std::string host = (exact ? "\\\\?\\" : "") + NarrowName(volume.Path(stream.host));
    expected.push_back(host + "|" + NarrowName(stream.stream));
    contents[host + ":" + NarrowName(stream.stream)] = stream.content;
  }
  std::sort(expected.begin(), expected.end());

  const CliRun scan = RunCli({"scan", Path(volume, L"h"), "--recurse", "--format", "csv"});
  EXPECT_EQ(1, scan.status);
  EXPECT_EQ(expected, ScannedStreams(scan.out));
  // Every row, pasted back, reaches that row's stream.
  for (const auto& [row, content] : contents) {
    const CliRun extract = RunCli({"extract", row, "-o", "-"});
    EXPECT_EQ(0, extract.status) << row << ": " << extract.err;
    EXPECT_EQ(content, extract.out) << row;
  }
  EXPECT_EQ("tessaline-cli: " + Path(volume, L"h\\d\\..\\victim") +
                ": error 123: The filename, directory name, or volume label syntax is incorrect.\n",
            scan.err);
}

TEST(CliExactNames, UnblockRemovesEachListedMarkerAndNothingOutsideTheTree) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  MakeHostileNames(volume, L"h");
  const std::string victimError = "tessaline-cli: " + Path(volume, L"h\\d\\..\\victim") +
                                  ": error 123: The filename, directory name, or volume label "
                                  "syntax is incorrect.\n";

  const CliRun inD = RunCli({"unblock", Path(volume, L"h\\d")});
  EXPECT_EQ(1, inD.status);
  EXPECT_EQ("Removed 0 zone records\n", inD.out);
  EXPECT_EQ(victimError, inD.err);
  EXPECT_TRUE(Has(volume.StreamNames(L"h\\victim"), L"Zone.Identifier")) << "outside the tree";
  EXPECT_TRUE(volume.PosixExists("h/d/..\\victim:Zone.Identifier"));

  const CliRun all = RunCli({"unblock", Path(volume, L"h"), "--recurse"});
  EXPECT_EQ(1, all.status);
  EXPECT_EQ(victimError, all.err);
  EXPECT_NE(std::string::npos, all.out.find("Removed 3 zone records\n")) << all.out;
  for (const wchar_t surrogate : {wchar_t(0xD800), wchar_t(0xDC00)}) {
    const std::wstring host = L"h\\" + LoneSurrogateName(surrogate);
    EXPECT_FALSE(Has(volume.StreamNames(host), L"Zone.Identifier")) << Narrow(host);
    EXPECT_TRUE(Has(volume.StreamNames(host), L"z")) << Narrow(host);
  }
  EXPECT_FALSE(Has(volume.StreamNames(L"h\\victim"), L"Zone.Identifier"));
  EXPECT_TRUE(volume.PosixExists("h/d/..\\victim:Zone.Identifier")) << "never reached";
}

}  // namespace
}  // namespace tessaline::test
