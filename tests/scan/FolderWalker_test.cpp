// The folder walker on a real NTFS volume, watched and steered through a recording host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "scan/FolderWalker.h"
#include "scan/ScanFlags.h"
#include "tests/scan/RecordingHost.h"
#include "tests/support/FragmentedStreams.h"
#include "tests/support/HostileNames.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline {
namespace {

using test::RecordingHost;
using Event = RecordingHost::Event;
using Rows = std::vector<std::string>;

std::string RealExecutable() {
  std::ifstream in(TESSALINE_TEST_DATA "/tiny.exe", std::ios::binary);
  EXPECT_TRUE(in.good()) << "test data " TESSALINE_TEST_DATA "/tiny.exe is missing";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FolderWalker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(volume.Ok());
    // A folder below the root, so "." and ".." are listed as they are in any folder but a
    // drive's root.
    ASSERT_TRUE(volume.MakeDir(L"t"));
    root = volume.Path(L"t\\");
  }
  void TearDown() override {
    StopRequested = false;
    PauseRequested = false;
  }
  test::NtfsVolume volume;
  std::wstring root;
};

TEST_F(FolderWalker, ListsStreamsDepthFirstWithTheOptionsAndTheMask) {
  SKIP_WITHOUT_BACKUP_READ();
  const std::string exe = RealExecutable();
  const std::string zoneRecord = "[ZoneTransfer]\r\nZoneId=3\r\n";
  ASSERT_TRUE(volume.WriteStream(L"t", L"top", "never listed"));
  ASSERT_TRUE(volume.WriteFile(L"t\\a.txt", "a"));
  ASSERT_TRUE(volume.WriteStream(L"t\\a.txt", L"s1", "abc"));
  ASSERT_TRUE(volume.WriteStream(L"t\\a.txt", L"s2", ""));
  ASSERT_TRUE(volume.WriteFile(L"t\\.profile", "p"));
  ASSERT_TRUE(volume.WriteStream(L"t\\.profile", L"p", "1"));
  ASSERT_TRUE(volume.MakeDir(L"t\\.cache"));
  ASSERT_TRUE(volume.WriteStream(L"t\\.cache", L"c", "1"));
  ASSERT_TRUE(volume.WriteFile(L"t\\.cache\\in.txt", "i"));
  ASSERT_TRUE(volume.WriteStream(L"t\\.cache\\in.txt", L"x", "1"));
  ASSERT_TRUE(volume.MakeDir(L"t\\docs"));
  ASSERT_TRUE(volume.WriteStream(L"t\\docs", L"d", "dd"));
  ASSERT_TRUE(volume.WriteFile(L"t\\docs\\readme.txt", "r"));
  ASSERT_TRUE(volume.WriteStream(L"t\\docs\\readme.txt", L"r", "1"));
  ASSERT_TRUE(volume.MakeDir(L"t\\old.txt"));
  ASSERT_TRUE(volume.WriteStream(L"t\\old.txt", L"o", "1"));
  ASSERT_TRUE(volume.WriteFile(L"t\\old.txt\\new.txt", "n"));
  ASSERT_TRUE(volume.WriteStream(L"t\\old.txt\\new.txt", L"n", "1"));
  ASSERT_TRUE(volume.WriteFile(L"t\\old.txt\\skip.dat", "k"));
  ASSERT_TRUE(volume.WriteStream(L"t\\old.txt\\skip.dat", L"k", "1"));
  ASSERT_TRUE(volume.WriteFile(L"t\\z.exe.txt", "z"));
  ASSERT_TRUE(volume.WriteStream(L"t\\z.exe.txt", L"bin", exe));
  ASSERT_TRUE(volume.WriteFile(L"t\\zone.txt", "z"));
  ASSERT_TRUE(volume.WriteStream(L"t\\zone.txt", L"Zone.Identifier", zoneRecord));
  ASSERT_TRUE(volume.WriteStream(L"t\\zone.txt", L"A2", "1"));
  // Were the junction listed or entered, docs' streams and contents would show again under j.
  ASSERT_TRUE(volume.MakeJunction(L"t\\j", L"t\\docs"));

  const std::string bin = "z.exe.txt|bin|$DATA|Executable|File|" + std::to_string(exe.size());
  const std::string zone = "zone.txt|Zone.Identifier|$DATA|Unknown|File|" + std::to_string(zoneRecord.size());
  struct Row {
    const char* label;
    const wchar_t* mask;
    bool recurse;
    bool ignoreZone;
    Rows expected;
  };
  const Row rows[] = {
      {"everything, depth first", L"*.*", true, true,
       {".profile|p|$DATA|Unknown|File|1", "a.txt|s1|$DATA|Unknown|File|3", "a.txt|s2|$DATA|Unknown|File|0",
        "docs|d|$DATA|Unknown|Folder|2", "docs\\readme.txt|r|$DATA|Unknown|File|1",
        "old.txt|o|$DATA|Unknown|Folder|1", "old.txt\\new.txt|n|$DATA|Unknown|File|1",
        "old.txt\\skip.dat|k|$DATA|Unknown|File|1", bin, "zone.txt|A2|$DATA|Unknown|File|1"}},
      {"without recursion the subfolders' own streams still count", L"*.*", false, true,
       {".profile|p|$DATA|Unknown|File|1", "a.txt|s1|$DATA|Unknown|File|3", "a.txt|s2|$DATA|Unknown|File|0",
        "docs|d|$DATA|Unknown|Folder|2", "old.txt|o|$DATA|Unknown|Folder|1", bin,
        "zone.txt|A2|$DATA|Unknown|File|1"}},
      {"zone records listed when the option is clear", L"*.*", false, false,
       {".profile|p|$DATA|Unknown|File|1", "a.txt|s1|$DATA|Unknown|File|3", "a.txt|s2|$DATA|Unknown|File|0",
        "docs|d|$DATA|Unknown|Folder|2", "old.txt|o|$DATA|Unknown|Folder|1", bin,
        "zone.txt|A2|$DATA|Unknown|File|1", zone}},
      {"the mask picks folders too, at every level", L"*.txt", true, true,
       {"a.txt|s1|$DATA|Unknown|File|3", "a.txt|s2|$DATA|Unknown|File|0", "old.txt|o|$DATA|Unknown|Folder|1",
        "old.txt\\new.txt|n|$DATA|Unknown|File|1", bin, "zone.txt|A2|$DATA|Unknown|File|1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    RecordingHost host;
    host.recurse = row.recurse;
    host.ignoreZoneIdentifier = row.ignoreZone;
    test::Scan(host, volume.Path(L"t"), row.mask);
    EXPECT_EQ(row.expected, host.RowTexts(root));
    EXPECT_EQ(static_cast<std::int32_t>(row.expected.size()), StreamsFound);
    ASSERT_EQ(row.expected.size(), host.streamsFoundTexts.size()) << "one text per row";
    EXPECT_EQ("Streams Found: " + std::to_string(row.expected.size()),
              test::Narrow(host.streamsFoundTexts.back()));
    // The window asks for no evidence, so its walk reads none: no record, no times, no digests.
    for (const Finding& finding : host.findings) {
      EXPECT_FALSE(finding.identity || finding.times || !finding.hashes.empty());
    }
  }
}

TEST(FolderWalkerFragments, ListsAStreamSplitOverSeveralRecordsOnce) {
  SKIP_WITHOUT_BACKUP_READ();
  test::NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"t"));
  const std::wstring root = volume.Path(L"t\\");
  // ntfs-3g names each of these streams once for every record holding a piece of it.
  ASSERT_TRUE(test::MakeFragmentedStreams(volume, L"t\\frag.bin", {L"one", L"two"}, 300));
  ASSERT_TRUE(volume.WriteStream(L"t\\frag.bin", L"small", "s"));
  RecordingHost host;
  test::Scan(host, volume.Path(L"t"), L"*");
  const std::string size = std::to_string(300 * 4096);
  // Each once, in the order ntfs-3g first names them (its attribute order).
  EXPECT_EQ((Rows{"frag.bin|one|$DATA|Unknown|File|" + size, "frag.bin|small|$DATA|Unknown|File|1",
                  "frag.bin|two|$DATA|Unknown|File|" + size}),
            host.RowTexts(root));
  EXPECT_EQ(StreamsFound, 3);
}

TEST_F(FolderWalker, EntersEachFolderOnceWhateverLinksLeadToIt) {
  SKIP_WITHOUT_BACKUP_READ();
  // 0link comes before z in the folder and leads to it; a\up leads back to the top; ext leads
  // out of the tree.
  ASSERT_TRUE(volume.MakeDir(L"t\\a"));
  ASSERT_TRUE(volume.WriteFile(L"t\\a\\f.txt", "f"));
  ASSERT_TRUE(volume.WriteStream(L"t\\a\\f.txt", L"s", "1"));
  ASSERT_TRUE(volume.MakeDirectorySymlink(L"t\\a\\up", L".."));
  ASSERT_TRUE(volume.MakeDir(L"t\\z"));
  ASSERT_TRUE(volume.WriteFile(L"t\\z\\g.txt", "g"));
  ASSERT_TRUE(volume.WriteStream(L"t\\z\\g.txt", L"s", "1"));
  ASSERT_TRUE(volume.MakeDirectorySymlink(L"t\\0link", L"z"));
  ASSERT_TRUE(volume.MakeDir(L"outside"));
  ASSERT_TRUE(volume.WriteFile(L"outside\\o.txt", "o"));
  ASSERT_TRUE(volume.WriteStream(L"outside\\o.txt", L"s", "1"));
  ASSERT_TRUE(volume.MakeDirectorySymlink(L"t\\ext", L"..\\outside"));

  RecordingHost host;
  test::Scan(host, volume.Path(L"t"), L"*");
  EXPECT_EQ((Rows{"0link\\g.txt|s|$DATA|Unknown|File|1", "a\\f.txt|s|$DATA|Unknown|File|1",
                  "ext\\o.txt|s|$DATA|Unknown|File|1"}),
            host.RowTexts(root));
}

TEST_F(FolderWalker, SleepsBeforeEveryTenthEntryOfTheWholeScanAndPumpsForEachEntryAndStream) {
  // t: ".", "..", f1..f7, sub = 10 entries; sub: ".", "..", g1..g9 = 11 more.
  for (int i = 1; i <= 7; ++i) ASSERT_TRUE(volume.WriteFile(L"t\\f" + std::to_wstring(i), "f"));
  ASSERT_TRUE(volume.MakeDir(L"t\\sub"));
  ASSERT_TRUE(volume.WriteStream(L"t\\sub", L"s", "1"));
  for (int i = 1; i <= 9; ++i) {
    ASSERT_TRUE(volume.WriteFile(L"t\\sub\\g" + std::to_wstring(i), "g"));
    ASSERT_TRUE(volume.WriteStream(L"t\\sub\\g" + std::to_wstring(i), L"s", "1"));
  }
  RecordingHost host;
  test::Scan(host, volume.Path(L"t"), L"*.*");
  EXPECT_EQ(21u, EntriesVisited);

  std::vector<std::uint32_t> sleptAt;
  std::vector<bool> pumpedBefore(EntriesVisited, false);
  for (const auto& logged : host.log) {
    if (logged.event == Event::Sleep) sleptAt.push_back(logged.entriesVisited);
    if (logged.event == Event::Pump && logged.entriesVisited < EntriesVisited) {
      pumpedBefore[logged.entriesVisited] = true;
    }
  }
  EXPECT_EQ((std::vector<std::uint32_t>{10, 20}), sleptAt);
  for (std::uint32_t i = 0; i < EntriesVisited; ++i) EXPECT_TRUE(pumpedBefore[i]) << "before entry " << i + 1;

  if (test::RunningUnderWine()) {
    test::LeaveOut("the rows and their pumps", "Wine's BackupRead is a stub: no streams are found");
    return;
  }
  ASSERT_EQ(10u, host.rows.size());
  // The tenth entry is sub: the sleep comes before its stream is listed. Every row has a pump
  // of its own.
  bool pumpSinceRow = false;
  bool sleptBeforeSubRow = false;
  for (const auto& logged : host.log) {
    if (logged.event == Event::Sleep && logged.entriesVisited == 10) sleptBeforeSubRow = true;
    if (logged.event == Event::Pump) pumpSinceRow = true;
    if (logged.event == Event::Row) {
      EXPECT_TRUE(pumpSinceRow);
      pumpSinceRow = false;
      if (logged.entriesVisited == 10) {
        EXPECT_TRUE(sleptBeforeSubRow);
      }
    }
  }
}

TEST_F(FolderWalker, StopAndPauseTakeEffectWhereTheWalkHandsOverControl) {
  SKIP_WITHOUT_BACKUP_READ();
  // t: a\ (f with streams x and y), b.txt, c.txt, each file with streams x and y.
  ASSERT_TRUE(volume.MakeDir(L"t\\a"));
  for (const wchar_t* file : {L"t\\a\\f", L"t\\b.txt", L"t\\c.txt"}) {
    ASSERT_TRUE(volume.WriteFile(file, "data"));
    ASSERT_TRUE(volume.WriteStream(file, L"x", "1"));
    ASSERT_TRUE(volume.WriteStream(file, L"y", "22"));
  }
  const Rows all = {"a\\f|x|$DATA|Unknown|File|1", "a\\f|y|$DATA|Unknown|File|2", "b.txt|x|$DATA|Unknown|File|1",
                    "b.txt|y|$DATA|Unknown|File|2", "c.txt|x|$DATA|Unknown|File|1", "c.txt|y|$DATA|Unknown|File|2"};
  struct Row {
    const char* label;
    std::function<void(RecordingHost&)> onPump;
    Rows expected;
    std::size_t pausedSleeps;  // sleeps logged while paused, at least
  };
  const Row rows[] = {
      {"stop before anything is listed", [](RecordingHost&) { StopRequested = true; }, {}, 0},
      {"stop during an entry's streams lets that entry finish, in a subfolder too",
       [](RecordingHost& h) {
         if (h.rows.size() == 1) StopRequested = true;
       },
       {all[0], all[1]}, 0},
      {"stop while paused ends the pause and the walk",
       [](RecordingHost& h) {
         if (h.rows.size() == 3 && !PauseRequested && !StopRequested) PauseRequested = true;
         if (h.Count(Event::Sleep) >= 3 && PauseRequested) StopRequested = true;
       },
       {all[0], all[1], all[2], all[3]}, 3},
      {"resume goes on where the pause began",
       [](RecordingHost& h) {
         static int pausedPumps = 0;
         if (h.rows.size() == 2 && h.Count(Event::Sleep) == 0 && !PauseRequested) {
           PauseRequested = true;
           pausedPumps = 0;
         } else if (PauseRequested && ++pausedPumps == 5) {
           PauseRequested = false;
         }
       },
       all, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    RecordingHost host;
    host.onPump = row.onPump;
    test::Scan(host, volume.Path(L"t"), L"*.*");
    EXPECT_EQ(row.expected, host.RowTexts(root));
    // A pause asked for during an entry's streams waits for the next entry; once the walk
    // waits, nothing is listed until the pause ends.
    std::size_t pausedSleeps = 0;
    bool waiting = false;
    for (const auto& logged : host.log) {
      waiting = logged.paused && (waiting || logged.event == Event::Sleep);
      if (logged.event == Event::Sleep && logged.paused) ++pausedSleeps;
      EXPECT_FALSE(logged.event == Event::Row && waiting) << "a row added while the walk waited";
    }
    EXPECT_GE(pausedSleeps, row.pausedSleeps);
  }
}

// What changes under the walk, or goes wrong in its host, only takes rows away: the walk goes on
// (or, when the host throws, the exception reaches the caller), the rows already added stay, and
// no search, file or backup handle stays open. The recording host's pump acts at a chosen point:
// the first pump that sees EntriesVisited and the row count at the given values. In each folder
// r: ".", "..", a.txt (s1), b.txt (s1, s2), sub (stream d; holds c.txt with s1), z.txt (s1), so
// EntriesVisited counts a.txt 3, b.txt 4, sub 5, sub's "." and ".." 6 and 7, c.txt 8, z.txt 9.
TEST_F(FolderWalker, ChangesAndFailuresMidWalkKeepTheRowsAndReleaseEveryHandle) {
  SKIP_WITHOUT_BACKUP_READ();
  struct Row {
    const char* label;
    std::uint32_t atVisited;
    std::size_t atRows;
    std::function<void(const std::string& posixFolder)> act;
    bool throws;
    Rows expected;
  };
  const auto remove = [](const char* relative) {
    return [relative](const std::string& folder) {
      std::error_code ec;
      ASSERT_GT(std::filesystem::remove_all(folder + "/" + relative, ec), 0u)
          << relative << ": " << ec.message();
    };
  };
  const auto fail = [](const std::string&) { throw std::runtime_error("a handler failed inside the pump"); };
  const std::string a = "a.txt|s1|$DATA|Unknown|File|1";
  const std::string b1 = "b.txt|s1|$DATA|Unknown|File|1";
  const std::string b2 = "b.txt|s2|$DATA|Unknown|File|2";
  const std::string d = "sub|d|$DATA|Unknown|Folder|1";
  const std::string c = "sub\\c.txt|s1|$DATA|Unknown|File|1";
  const std::string z = "z.txt|s1|$DATA|Unknown|File|1";
  const Row rows[] = {
      {"nothing happens", 0, 0, nullptr, false, {a, b1, b2, d, c, z}},
      {"an entry removed between its listing and its streams'", 3, 1, remove("b.txt"), false, {a, d, c, z}},
      // The stream was listed, so its row comes; at row time the host is no file any more, and
      // the listing of its second stream fails and ends there.
      {"an entry removed between its streams' listing and the probes", 4, 1, remove("b.txt"), false,
       {a, "b.txt|s1|$DATA|Unknown|Folder|1", d, c, z}},
      // Rows show the streams as they were listed.
      {"a stream removed between the stream list and its row", 4, 1, remove("b.txt:s1"), false,
       {a, b1, b2, d, c, z}},
      {"a folder removed while it is walked", 6, 4, remove("sub"), false, {a, b1, b2, d, z}},
      {"the pump throws at the top of an entry", 3, 1, fail, true, {a}},
      {"the pump throws inside a stream listing in a subfolder", 8, 4, fail, true, {a, b1, b2, d}},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::wstring r = L"r" + std::to_wstring(n++);
    ASSERT_TRUE(volume.MakeDir(r + L"\\sub"));
    for (const wchar_t* file : {L"a.txt", L"b.txt", L"z.txt", L"sub\\c.txt"}) {
      ASSERT_TRUE(volume.WriteFile(r + L"\\" + file, "x"));
      ASSERT_TRUE(volume.WriteStream(r + L"\\" + file, L"s1", "1"));
    }
    ASSERT_TRUE(volume.WriteStream(r + L"\\b.txt", L"s2", "22"));
    ASSERT_TRUE(volume.WriteStream(r + L"\\sub", L"d", "d"));
    const std::string posixFolder = volume.PosixPath(r);
    const int handlesBefore = test::OpenHandleCount();

    RecordingHost host;
    bool acted = false;
    host.onPump = [&](RecordingHost& h) {
      if (acted || !row.act || EntriesVisited != row.atVisited || h.rows.size() != row.atRows) return;
      acted = true;
      row.act(posixFolder);
    };
    bool thrown = false;
    try {
      test::Scan(host, volume.Path(r), L"*");
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    EXPECT_EQ(acted, row.act != nullptr) << "the walk never reached the chosen point";
    EXPECT_EQ(thrown, row.throws);
    EXPECT_EQ(row.expected, host.RowTexts(volume.Path(r + L"\\")));
    EXPECT_EQ(handlesBefore, test::OpenHandleCount()) << "a handle of the walk stayed open";
  }
}

// A folder that cannot be listed (a link to a folder that is gone) adds nothing and stops
// nothing: the entries after it are walked as before.
TEST_F(FolderWalker, AFolderThatCannotBeListedAddsNothingAndStopsNothing) {
  if (test::RunningUnderWine()) GTEST_SKIP() << "Wine keeps no NTFS reparse points on ntfs-3g";
  ASSERT_TRUE(volume.WriteFile(L"t\\a.txt", "a"));
  ASSERT_TRUE(volume.WriteStream(L"t\\a.txt", L"s", "1"));
  ASSERT_TRUE(volume.MakeDirectorySymlink(L"t\\broken", L"gone"));
  ASSERT_TRUE(volume.WriteFile(L"t\\z.txt", "z"));
  ASSERT_TRUE(volume.WriteStream(L"t\\z.txt", L"s", "1"));
  WIN32_FIND_DATAW data{};
  ASSERT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW(volume.Path(L"t\\broken\\*").c_str(), &data))
      << "the link's folder can be listed after all";
  const int handlesBefore = test::OpenHandleCount();
  RecordingHost host;
  test::Scan(host, volume.Path(L"t"), L"*");
  EXPECT_EQ((Rows{"a.txt|s|$DATA|Unknown|File|1", "z.txt|s|$DATA|Unknown|File|1"}), host.RowTexts(root));
  EXPECT_EQ(handlesBefore, test::OpenHandleCount());
}

// A size past 4 GiB keeps its high word all the way to the row's text.
TEST(FolderWalkerSizes, AStreamBeyondFourGiBShowsItsWholeSize) {
  if (test::RunningUnderWine()) GTEST_SKIP() << "a Windows process cannot mount a volume of its own";
  test::NtfsVolume volume(test::VolumeOptions{.sizeMiB = 6 * 1024});
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"t"));
  ASSERT_TRUE(volume.WriteFile(L"t\\big.txt", ""));
  ASSERT_TRUE(volume.SetStreamSize(L"t\\big.txt", L"huge", (4ull << 30) + 10));
  RecordingHost host;
  test::Scan(host, volume.Path(L"t"), L"*");
  EXPECT_EQ((Rows{"big.txt|huge|$DATA|Unknown|File|4294967306"}), host.RowTexts(volume.Path(L"t\\")));
}

// A host that accounts for what the walk could not read, with the window's path limit or none.
class AccountingHost : public RecordingHost {
 public:
  std::size_t limit = MAX_PATH;
  std::vector<std::pair<std::wstring, DWORD>> failures;
  std::size_t PlainPathLimit() override { return limit; }
  void ReadFailed(const std::wstring& path, DWORD error) override {
    failures.emplace_back(path, error);
  }
};

// Names a plain path would trim, split, collapse or take for a device: each is listed, and its
// row's exact path reaches that very stream. The window's walk keeps MAX_PATH's limit; without
// it, paths past 260 and 1,000 units are listed too.
TEST(FolderWalkerExactNames, EveryListedNameLeadsToItsOwnStream) {
  SKIP_WITHOUT_BACKUP_READ();
  test::NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  const std::vector<test::HostileStream> made = test::MakeHostileNames(volume, L"h");
  ASSERT_EQ(test::HostileStreamCount(), made.size()) << "the fixture could not make every name";
  for (const std::size_t limit : {std::size_t{MAX_PATH}, std::size_t{0}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    AccountingHost host;
    host.limit = limit;
    test::Scan(host, volume.Path(L"h"), L"*");
    for (const StreamRow& row : host.rows) {
      EXPECT_EQ(L"\\\\?\\" + row.Caption, row.Host.Win32());
    }
    std::size_t expectedRows = 0;
    for (const test::HostileStream& stream : made) {
      SCOPED_TRACE(test::Narrow(stream.host) + ":" + test::Narrow(stream.stream) + ", " + stream.label);
      const bool backslash = stream.host.find(L"..\\") != std::wstring::npos;
      const bool deep = stream.host.find(L"\\deep\\") != std::wstring::npos;
      const bool listable = !backslash && (limit == 0 || !deep);
      const std::wstring hostPath = L"\\\\?\\" + volume.Path(stream.host);
      int found = 0;
      for (const StreamRow& row : host.rows) {
        if (row.Host.Win32() != hostPath || row.SubItems[StreamRow::kStreamName] != stream.stream) continue;
        ++found;
        EXPECT_EQ(stream.content,
                  test::ReadThroughPlatform(row.Host.Win32() + L":" + stream.stream + L":$DATA"));
      }
      EXPECT_EQ(listable ? 1 : 0, found);
      expectedRows += listable ? 1 : 0;
    }
    EXPECT_EQ(expectedRows, host.rows.size()) << "no row for anything the fixture did not make";
    // The entry named "..\victim" is left out as unreadable; the walk never reaches victim
    // outside d in its place.
    AccountingHost inD;
    inD.limit = limit;
    test::Scan(inD, volume.Path(L"h\\d"), L"*");
    EXPECT_TRUE(inD.rows.empty());
    EXPECT_EQ((std::vector<std::pair<std::wstring, DWORD>>{
                  {volume.Path(L"h\\d\\..\\victim"), ERROR_INVALID_NAME}}),
              inD.failures);
  }
}

}  // namespace
}  // namespace tessaline
