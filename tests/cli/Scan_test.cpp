// scan, driven as a process on a prepared tree: every format, and rows equal to what the window's
// walker lists for the same options on the same volume.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>
#include <string>

#include "tests/cli/CliProcess.h"
#include "tests/platform/pe_samples.h"
#include "tests/scan/RecordingHost.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

// Runs tessaline-cli as a child process on a small tree of files, folders and streams, and checks
// its exit status, standard output and standard error. SetUp builds the tree on the fixture's own
// volume. Expected output is either spelled out or taken from the walker, run in the test process
// by WindowRows; RowsFromJsonLines and Texts bring both sides to the same text for comparison. In
// these tests status 0 means a complete run, 1 that something was left out and 2 that the command
// line was refused.
constexpr char kZoneRecord[] =
    "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://r.example/\r\n"
    "HostUrl=https://h.example/a.txt\r\n";

// Google Test makes a new fixture object for each test, so a test may unblock or add files without
// disturbing the next. The row counts, sizes and order expected below depend on this tree: a
// stream added in SetUp changes several tests.
class CliScan : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a half-built
    // tree.
    ASSERT_TRUE(volume.Ok());
    ASSERT_TRUE(volume.MakeDir(L"docs\\sub"));
    // The recursive CSV scan expects no row for the stream placed in this folder, which shows that
    // the walk passes the folder over.
    ASSERT_TRUE(volume.MakeDir(L"docs\\.hidden"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\a.txt", "a"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\a.txt", L"s1", "hello"));
    // A real zone record: left out of a scan by default, listed with --include-zone-records, and
    // removed by unblock.
    ASSERT_TRUE(volume.WriteStream(L"docs\\a.txt", L"Zone.Identifier", kZoneRecord));
    // The comma and the é make this path need quotes in CSV and UTF-8 in each format.
    ASSERT_TRUE(volume.WriteFile(L"docs\\b, \u00e9.txt", "b"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\b, \u00e9.txt", L"x", "xx"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\notes.md", "n"));
    // Named like a zone record but without the [ZoneTransfer] marker, so it is listed even when
    // zone records are left out. Its 12 characters are the size 12 expected later.
    ASSERT_TRUE(volume.WriteStream(L"docs\\notes.md", L"Zone.Identifier", "not a record"));
    // A stream on a folder gives the row with base type Folder. It is found without recursion too,
    // because the folder itself is an entry of docs.
    ASSERT_TRUE(volume.WriteStream(L"docs\\sub", L"fs", "f"));
    ASSERT_TRUE(volume.WriteFile(L"docs\\sub\\inner.txt", "i"));
    // An executable image as content, for the one row whose content type is Executable. Tests take
    // its size from MinimalImage() and so need no fixed number.
    ASSERT_TRUE(volume.WriteStream(L"docs\\sub\\inner.txt", L"exe", MinimalImage()));
    ASSERT_TRUE(volume.WriteFile(L"docs\\.hidden\\h.txt", "h"));
    ASSERT_TRUE(volume.WriteStream(L"docs\\.hidden\\h.txt", L"s", "s"));
  }

  std::string Docs() const { return Narrow(volume.Path(L"docs")); }

  // What the window lists: the walker with the same options, through a host like the window's.
  std::vector<StreamRow> WindowRows(bool recurse, bool ignoreZone, const std::wstring& mask) {
    // The options are set on the host before the walk starts. ignoreZone is the opposite of
    // --include-zone-records, so callers have to negate one to get the other.
    RecordingHost host;
    host.recurse = recurse;
    host.ignoreZoneIdentifier = ignoreZone;
    Scan(host, volume.Path(L"docs"), mask);
    return host.rows;
  }

  NtfsVolume volume;
};

// Turns JSON output back into the walker's row type, keeping the order of the lines, so that the
// comparison covers the order of the walk as well.
std::vector<StreamRow> RowsFromJsonLines(const std::string& text) {
  std::vector<StreamRow> rows;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const auto object = nlohmann::json::parse(text.substr(start, end - start));
    StreamRow row;
    row.Caption = Widen(object["host"].get<std::string>());
    // The order has to be that of the walker's own columns, since Texts joins them by position.
    // The size is a number in JSON and is turned back into text here.
    row.SubItems = {Widen(object["stream"].get<std::string>()),
                    Widen(object["type"].get<std::string>()),
                    Widen(object["content"].get<std::string>()),
                    Widen(object["base"].get<std::string>()),
                    std::to_wstring(object["size"].get<long long>())};
    rows.push_back(row);
    // Without a final line feed, end is npos and end + 1 would wrap to 0 and start over; going to
    // text.size() ends the loop.
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return rows;
}

// One string per row, such as N:\docs\a.txt|s1|$DATA|Unknown|File|5, so that a failed comparison
// prints rows a person can read.
std::vector<std::string> Texts(const std::vector<StreamRow>& rows) {
  std::vector<std::string> texts;
  for (const StreamRow& row : rows) {
    std::wstring text = row.Caption;
    for (const std::wstring& item : row.SubItems) text += L"|" + item;
    texts.push_back(Narrow(text));
  }
  return texts;
}

TEST_F(CliScan, CsvIsRfc4180WithTheWindowsRowsInOrder) {
  // Five rows are expected. The zone record on a.txt is missing because --include-zone-records is
  // not given; the stream on notes.md stays because it is no record.
  const CliRun run = RunCli({"scan", Docs(), "--recurse", "--format", "csv"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  EXPECT_EQ(
      "Filename,Stream Name,Stream Type,Content Type,Base Type,Size\r\n"
      "N:\\docs\\a.txt,s1,$DATA,Unknown,File,5\r\n"
      "\"N:\\docs\\b, \xc3\xa9.txt\",x,$DATA,Unknown,File,2\r\n"
      "N:\\docs\\notes.md,Zone.Identifier,$DATA,Unknown,File,12\r\n"
      "N:\\docs\\sub,fs,$DATA,Unknown,Folder,1\r\n"
      "N:\\docs\\sub\\inner.txt,exe,$DATA,Executable,File," +
          std::to_string(MinimalImage().size()) + "\r\n",
      run.out);
}

TEST_F(CliScan, ReportIsTheWindowsExportByteForByte) {
  const CliRun run = RunCli({"scan", Docs(), "--recurse", "--format", "report"});
  EXPECT_EQ(0, run.status) << run.err;
  // The walk is timed, so the clock is read from the report itself, in the clock's own form.
  const std::regex clockLine("Elapsed Time: [0-2][0-9] hrs [0-5][0-9] mins [0-5][0-9] secs");
  // The match refers into run.out and does not copy it, so run has to outlive the use of
  // clock.str() below.
  std::smatch clock;
  // Fatal on failure, because the expected report is built from the matched text. Everything but
  // the clock is fixed and compared exactly.
  ASSERT_TRUE(std::regex_search(run.out, clock, clockLine)) << run.out;
  // The ANSI code page of the Linux port is UTF-8: the byte-order mark comes first.
  const std::string expected =
      "\xEF\xBB\xBF"
      "Tessaline\r\n"
      "https://www.example.com/tessaline/\r\n"
      "\r\n"
      "Scan Status: Completed\r\n" +
      clock.str() + "\r\n"
      "Streams Found: 5\r\n"
      "\r\n"
      "List of NTFS Alternate Data Streams (ADS):\r\n"
      "\r\n"
      "\r\n"
      "Filename: N:\\docs\\a.txt\r\nStream Name: s1\r\nStream Type: $DATA\r\n"
      "Content Type: Unknown\r\nBase Type: File\r\nSize: 5\r\n\r\n"
      "Filename: N:\\docs\\b, \xc3\xa9.txt\r\nStream Name: x\r\nStream Type: $DATA\r\n"
      "Content Type: Unknown\r\nBase Type: File\r\nSize: 2\r\n\r\n"
      "Filename: N:\\docs\\notes.md\r\nStream Name: Zone.Identifier\r\nStream Type: $DATA\r\n"
      "Content Type: Unknown\r\nBase Type: File\r\nSize: 12\r\n\r\n"
      "Filename: N:\\docs\\sub\r\nStream Name: fs\r\nStream Type: $DATA\r\n"
      "Content Type: Unknown\r\nBase Type: Folder\r\nSize: 1\r\n\r\n"
      "Filename: N:\\docs\\sub\\inner.txt\r\nStream Name: exe\r\nStream Type: $DATA\r\n"
      "Content Type: Executable\r\nBase Type: File\r\nSize: " +
      std::to_string(MinimalImage().size()) + "\r\n\r\n";
  EXPECT_EQ(expected, run.out);
}

TEST_F(CliScan, JsonLinesCarryTheZoneRecordsFields) {
  // No --recurse, so inner.txt is not reached, while the zone record on a.txt now counts: s1, the
  // record, x, the stream on notes.md and fs make five.
  const CliRun run =
      RunCli({"scan", Docs(), "--format", "json", "--include-zone-records"});
  EXPECT_EQ(0, run.status) << run.err;
  std::vector<nlohmann::json> objects;
  for (std::size_t start = 0; start < run.out.size();) {
    const std::size_t end = run.out.find('\n', start);
    objects.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
    start = end + 1;
  }
  // Fatal on a wrong count, since the checks below index up to objects[3].
  ASSERT_EQ(5u, objects.size()) << run.out;
  // Within a.txt, s1 comes first and the zone record second.
  const nlohmann::json& zone = objects[1];
  EXPECT_EQ("N:\\docs\\a.txt", zone["host"]);
  EXPECT_EQ("Zone.Identifier", zone["stream"]);
  EXPECT_EQ(3, zone["zone"]["ZoneId"].get<int>());
  EXPECT_EQ("https://h.example/a.txt", zone["zone"]["HostUrl"]);
  EXPECT_EQ("https://r.example/", zone["zone"]["ReferrerUrl"]);
  // A Zone.Identifier stream without the marker is no record: no fields.
  EXPECT_EQ("N:\\docs\\notes.md", objects[3]["host"]);
  EXPECT_FALSE(objects[3].contains("zone"));
}

TEST_F(CliScan, TableAlignsTheWindowsRows) {
  const CliRun run = RunCli({"scan", Docs(), "--recurse"});
  EXPECT_EQ(0, run.status) << run.err;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < run.out.size();) {
    const std::size_t end = run.out.find('\n', start);
    lines.push_back(run.out.substr(start, end - start));
    start = end + 1;
  }
  // The arguments mirror the command line above: recursion on, zone records ignored and the mask
  // *.* when none is given.
  const std::vector<StreamRow> rows = WindowRows(true, true, L"*.*");
  // One line more than the rows, for the titles. Stopping here on a mismatch keeps lines[i + 1] in
  // range.
  ASSERT_EQ(rows.size() + 1, lines.size()) << run.out;
  EXPECT_TRUE(lines[0].starts_with("Filename"));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The space after the path makes sure the whole caption was matched and not just the start of
    // a longer one.
    EXPECT_TRUE(lines[i + 1].starts_with(Narrow(rows[i].Caption) + " ")) << lines[i + 1];
    EXPECT_TRUE(lines[i + 1].ends_with(" " + Narrow(rows[i].SubItems[StreamRow::kSize])));
  }
}

// Here the walker is the reference, not a written list, so a change in what it lists must show in
// the command as well. The cases vary recursion, zone records and the mask.
TEST_F(CliScan, RowsEqualTheWindowsForTheSameOptions) {
  const struct {
    bool recurse;
    bool includeZone;
    const char* mask;
  } cases[] = {
      {false, false, "*.*"}, {true, false, "*.*"}, {true, true, "*.*"},
      {true, false, "*.txt"}, {false, true, "a*"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"scan", Docs(), "--format", "json", "--mask", c.mask};
    if (c.recurse) arguments.push_back("--recurse");
    if (c.includeZone) arguments.push_back("--include-zone-records");
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(0, run.status) << run.err;
    // Compared as ordered lists: the same rows in another order would fail.
    EXPECT_EQ(Texts(WindowRows(c.recurse, !c.includeZone, Widen(c.mask))),
              Texts(RowsFromJsonLines(run.out)))
        << "recurse " << c.recurse << ", zone records " << c.includeZone << ", mask " << c.mask;
  }
}

TEST_F(CliScan, WhatCannotBeReadIsReportedAndTheRestListed) {
  // A name Windows refuses (a quote) is listed by the directory search but cannot be opened.
  ASSERT_TRUE(volume.WriteFile(L"docs\\say \"hi\".txt", "q"));
  const CliRun run = RunCli({"scan", Docs(), "--format", "csv"});
  // Status 1 goes with a partial result: the error is on standard error, and the rows that could
  // be read are still on standard output.
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("tessaline-cli: N:\\docs\\say \"hi\".txt: error 123: The filename, directory name, or "
            "volume label syntax is incorrect.\n",
            run.err);
  EXPECT_NE(std::string::npos, run.out.find("N:\\docs\\a.txt,s1,")) << run.out;
}

// Another volume mounted below the folder is left to a scan of its own: a recursive scan or
// unblock says so, once, and ends with status 1. A junction, which carries the same reparse tag
// but leads to a folder, and a walk that does not recurse stay silent.
TEST_F(CliScan, NestedVolumesAreToldAndNotEntered) {
  ASSERT_TRUE(volume.MakeVolumeMountPoint(L"docs\\sub\\vol"));
  // The junction leads to docs\sub, a folder on the same volume, so following or reporting it
  // would be a mistake of another kind than entering the mount.
  ASSERT_TRUE(volume.MakeJunction(L"docs\\jn", L"docs\\sub"));
  const std::string told =
      "tessaline-cli: N:\\docs\\sub\\vol: another volume is mounted here; not entered\n";
  const CliRun scan = RunCli({"scan", Docs(), "--recurse", "--format", "csv"});
  EXPECT_EQ(1, scan.status);
  // Equality, not a search: a second notice, or a line about the junction, would fail here.
  EXPECT_EQ(told, scan.err);
  EXPECT_NE(std::string::npos, scan.out.find("N:\\docs\\sub\\inner.txt,exe,")) << scan.out;
  // Without --recurse the walk never gets down to docs\sub\vol, so nothing was left out and the
  // status is 0.
  const CliRun flat = RunCli({"scan", Docs(), "--format", "csv"});
  EXPECT_EQ(0, flat.status);
  EXPECT_EQ("", flat.err);
  const CliRun unblock = RunCli({"unblock", Docs(), "--recurse"});
  EXPECT_EQ(1, unblock.status);
  EXPECT_NE(std::string::npos, unblock.err.find(told)) << unblock.err;
  // Status 1 does not mean that nothing was done: the zone record on a.txt must be gone although
  // the mounted volume was skipped.
  const std::vector<std::string> left = volume.StreamNames(L"docs\\a.txt");
  EXPECT_EQ(left.end(), std::find(left.begin(), left.end(), "Zone.Identifier"))
      << "the rest of the tree is unblocked";
}

// On Linux a file system mounted on a folder of the volume is such a volume too: a tmpfs, and a
// second NTFS volume (bound there), are each told and not entered, as a volume mount point is.
// What lies inside would show if they were: a name no Windows path carries, an error line of its
// own; the second volume's streams, rows; its zone record, gone after unblock.
TEST_F(CliScan, LinuxMountsBelowTheFolderAreToldAndNotEntered) {
  // Given a zone record of its own, so that an unblock that strayed into this volume would leave a
  // trace.
  NtfsVolume other;
  ASSERT_TRUE(other.Ok());
  ASSERT_TRUE(other.WriteFile(L"f.txt", "f"));
  ASSERT_TRUE(other.WriteStream(L"f.txt", L"s", "s"));
  ASSERT_TRUE(other.WriteStream(L"f.txt", L"Zone.Identifier", kZoneRecord));
  // With a second argument the other volume's root is bound onto the folder; the call below,
  // without one, mounts a tmpfs.
  ASSERT_TRUE(volume.MountOn(L"docs\\other", other.PosixPath(L"")));
  ASSERT_TRUE(volume.MountOn(L"docs\\sub\\tmp"));
  // In a POSIX path the backslash is part of the name, so this is one file called bad\name.
  // Entering the tmpfs would add an error line for it and break the exact comparison with told.
  ASSERT_TRUE(volume.WritePosix("docs/sub/tmp/bad\\name", "x"));
  // Both notices in the order of the walk: docs\other comes before docs\sub\tmp.
  const std::string told =
      "tessaline-cli: " + Narrow(volume.Path(L"docs\\other")) + ": another volume is mounted here; not entered\n" +
      "tessaline-cli: " + Narrow(volume.Path(L"docs\\sub\\tmp")) + ": another volume is mounted here; not entered\n";
  const CliRun scan = RunCli({"scan", Docs(), "--recurse", "--format", "csv"});
  EXPECT_EQ(1, scan.status);
  EXPECT_EQ(told, scan.err);
  EXPECT_EQ(std::string::npos, scan.out.find("f.txt")) << scan.out;
  EXPECT_NE(std::string::npos, scan.out.find("\\docs\\sub\\inner.txt,exe,")) << scan.out;
  // docs\other lies directly in the scanned folder, yet a scan that does not recurse would not
  // enter it anyway and so has nothing to report.
  const CliRun flat = RunCli({"scan", Docs(), "--format", "csv"});
  EXPECT_EQ(0, flat.status);
  EXPECT_EQ("", flat.err);
  const CliRun unblock = RunCli({"unblock", Docs(), "--recurse"});
  EXPECT_EQ(1, unblock.status);
  EXPECT_EQ(told, unblock.err);
  // The counterpart of the check on a.txt in the test above: here the stream has to be still
  // present.
  const std::vector<std::string> left = other.StreamNames(L"f.txt");
  EXPECT_NE(left.end(), std::find(left.begin(), left.end(), "Zone.Identifier"))
      << "the other volume is not unblocked";
}

// Covers folders that cannot be scanned, bad option values, options that do not go together,
// missing arguments, paths that name no stream and an unknown command. The texts are searched for
// within the error output, so some cases give only the telling part.
TEST_F(CliScan, UsageErrorsEndWithStatusTwo) {
  const struct {
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {{"scan", "N:\\missing"}, "tessaline-cli: N:\\missing: The folder does not exist.\n"},
      {{"scan", Docs() + "\\a.txt"}, "a.txt: Not a folder: it is a file.\n"},
      {{"scan", "C:\\tmp"}, "tessaline-cli: C:\\tmp: The drive selected is not NTFS.\n"},
      {{"scan", Docs(), "--format", "xml"}, "Usage: tessaline-cli scan"},
      {{"scan", Docs(), "--bogus"}, "Usage: tessaline-cli scan"},
      {{"scan", Docs(), "--csv-columns", "id"}, "--csv-columns needs --format csv"},
      {{"scan", Docs(), "--format", "json", "--csv-columns", "times"}, "--csv-columns needs --format csv"},
      {{"scan", Docs(), "--format", "csv", "--csv-columns", "id,colour"}, "unknown column group colour"},
      {{"scan", Docs(), "--hash", "crc32"}, "unknown hash crc32"},
      {{"scan"}, "FOLDER is required"},
      {{"delete", Docs() + "\\a.txt"}, "not a stream path"},
      {{"add", Docs() + "\\a.txt:x/y", "-"}, "not a stream path"},
      {{"frobnicate"}, "Usage: tessaline-cli"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.arguments);
    EXPECT_EQ(2, run.status) << c.arguments[0];
    EXPECT_NE(std::string::npos, run.err.find(c.err)) << run.err;
    // Standard output stays empty, so a program reading it never takes an error message for rows.
    EXPECT_EQ("", run.out);
  }
  // The refused delete and add named a.txt; its stream s1 must still hold what SetUp wrote.
  EXPECT_EQ("hello", volume.ReadStream(L"docs\\a.txt", L"s1"));
}

// A plain TEST, because these commands touch no volume and the tree need not be built.
TEST(CliHelp, VersionAndHelpPerCommand) {
  const CliRun version = RunCli({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("1.1.0.0\n", version.out);
  for (const char* command : {"scan", "unblock", "delete", "extract", "add"}) {
    const CliRun help = RunCli({command, "--help"});
    EXPECT_EQ(0, help.status) << command;
    // Help that was asked for goes to standard output with status 0, while a usage error prints
    // its usage line on standard error with status 2.
    EXPECT_NE(std::string::npos, help.out.find(std::string("Usage: tessaline-cli ") + command))
        << help.out;
  }
}

}  // namespace
}  // namespace tessaline::test
