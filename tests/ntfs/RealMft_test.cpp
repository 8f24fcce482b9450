// The reader on bare $MFT files that Windows wrote (tests/data/ntfs/*.mft.xz), loaded as a triage
// collection holds them, with and without the deleted records: nothing told of their free
// records, the same live names as fls listed on the volume each came from, each deleted file and
// folder under its folder and marked deleted, and each row a recursive walk gives: the streams
// Windows left, live and deleted, under their hosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ntfs/Volume.h"
#include "scan/RawWalker.h"
#include "tests/ntfs/FixtureImage.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Witnesses.h"

namespace tessaline::test {
namespace {

std::vector<std::byte> Unpack(const std::string& name) {
  const std::string text =
      CommandOutput("xz -dc '" + std::string(TESSALINE_TEST_DATA) + "/ntfs/" + name + "'");
  std::vector<std::byte> bytes(text.size());
  std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

// The live paths outside the file system's own files that fls listed on the original volume
// ("r/r 43-128-1:<TAB>n2/1.txt<TAB>times…"): no streams, no "$OrphanFiles".
std::set<std::string> FlsNames(const std::string& listing) {
  static const char* const kSystem[] = {"$MFT",    "$MFTMirr", "$LogFile", "$Volume",
                                        "$AttrDef", "$BadClus", "$Bitmap",  "$Boot",
                                        "$Extend", "$Secure",  "$UpCase",  "$OrphanFiles"};
  std::set<std::string> names;
  const std::string text =
      CommandOutput("xz -dc '" + std::string(TESSALINE_TEST_DATA) + "/ntfs/" + listing + "'");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string path = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    if (path.find(':') != std::string::npos) continue;
    const std::string first = path.substr(0, path.find('/'));
    if (std::find(std::begin(kSystem), std::end(kSystem), first) != std::end(kSystem)) continue;
    for (char& c : path) if (c == '/') c = '\\';
    names.insert("\\" + path);
  }
  return names;
}

// A walk's row: shown host, stream name (both UTF-8), size, whether the host is deleted, and a
// Zone.Identifier's ZoneId where its bytes are in the record (a bare $MFT holds no clusters).
using Row = std::tuple<std::string, std::string, std::uint64_t, bool, std::optional<long long>>;

// The file and folder paths a walk from the root reaches, live and deleted apart: a deleted file
// may share its path with a live one (a Recycle Bin's Dp1.jpg, freed and used again).
struct Names {
  std::set<std::string> live, deleted;
};

Names ListLiveAndDeleted(const ntfs::Volume& volume) {
  Names names;
  Walk(volume, [&](const std::string& host, const ntfs::Link& link) {
    (volume.IsDeleted(link.record) ? names.deleted : names.live).insert(host);
  });
  return names;
}

struct Sample {
  const char* mft;
  const char* fls;  // fls -r -p on the volume it came from, when its source kept one
  std::size_t liveNames;  // the live files and folders a walk from the root reaches
  // What its deleted records hold under their folders: all of it, or (where that is long) a few
  // of the `deletedNames` names.
  std::vector<std::string> deleted;
  std::size_t deletedNames;
  // Free records left torn or marked BAAD: counted with deleted records, never told as problems.
  std::uint64_t unreadableFree;
  std::vector<Row> rows;  // a recursive walk's rows, the deleted ones only with deleted records
};

TEST(NtfsRealMft, WindowsWrittenMftFilesListWhatTheyHoldAndNothingElse) {
  // The shell's property streams on Windows XP.
  const std::string props = "{4c8cc155-6c1e-11d1-8e41-00c04fb9386d}";
  const std::string summary = "\x05SummaryInformation";
  const std::string docSummary = "\x05" "DocumentSummaryInformation";
  const std::string canyon1 = "\\Pictures\\0001\\Grand Canyon";
  const std::string canyon2 = "\\Pictures\\0002\\Grand Canyon Picture";
  const std::string canyon3 = "\\Pictures\\0003\\Grand Canyon Picture with a longer name";
  const Sample samples[] = {
      // Four deleted files (records 44-47) whose folder's record 39 now holds another \n1 (its
      // sequence 2, theirs names 1): no folder holds them, least of all the new \n1 (fls puts
      // them under $OrphanFiles). They hold no stream, so they give no row either.
      {"win10-orphan.mft.xz", "win10-orphan.fls.xz", 8, {}, 0, 0, {}},
      // A deleted tree: each deleted folder keeps its deleted entries.
      {"win10-deleted.mft.xz", nullptr, 7,
       {"\\1", "\\1\\2", "\\1\\2\\3", "\\1\\2\\33", "\\1\\2\\3\\4", "\\1\\2\\3\\4\\file.txt"},
       6, 0, {}},
      {"win10-unicode.mft.xz", "win10-unicode.fls.xz", 8, {}, 0, 0, {}},
      // 4096-byte records.
      {"win10-4k-records.mft.xz", "win10-4k-records.fls.xz", 8, {}, 0, 0, {}},
      // Years of use on Windows XP: downloads' Zone.Identifier, the shell's property streams
      // (one holding the control character 5), a hidden stream, a file of three hard links in
      // three folders whose streams live in an extension record, and a deleted picture whose
      // folder's record 29 now holds a file: its Zone.Identifier is listed apart, deleted.
      {"winxp-xw.mft.xz", nullptr, 451,
       {"\\Docs\\Languages\\スズメバチ.txt", "\\Pictures\\0001\\Neo & Trinity 1.jpg",
        "\\RECYCLER\\S-1-5-21-1229272821-1547161642-725345543-1003"},
       116, 21,
       {
           {"\\Docs\\ResponseConsultation.doc", "Zone.Identifier", 26, false, 3},
           {"\\Docs\\test.txt", "WellHidden", 70, false, {}},
           {"\\Docs\\test.txt", props, 0, false, {}},
           {"\\Microsoft Works\\wkpdfsnf.exe", "Zone.Identifier", 26, false, 3},
           {canyon1, docSummary, 88, false, {}},
           {canyon1, summary, 360, false, {}},
           {canyon1, props, 0, false, {}},
           {"\\Pictures\\0001\\Thumbs.db", "encryptable", 0, false, {}},
           {canyon2, docSummary, 88, false, {}},
           {canyon2, summary, 360, false, {}},
           {canyon2, props, 0, false, {}},
           {"\\Pictures\\0002\\Tripods.rar", props, 0, false, {}},
           {canyon3, docSummary, 88, false, {}},
           {canyon3, summary, 360, false, {}},
           {canyon3, props, 0, false, {}},
           {"\\<unreachable>\\<folder 29>\\Milvus_migrans_front(ThKraft).jpg", "Zone.Identifier",
            26, true, {}},
       }},
  };
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.mft);
    const std::vector<std::byte> bytes = Unpack(sample.mft);
    ASSERT_FALSE(bytes.empty());
    std::set<std::string> live;
    for (const bool deleted : {false, true}) {
      SCOPED_TRACE(deleted ? "with deleted records" : "live records");
      std::string error;
      const std::unique_ptr<ntfs::Volume> volume =
          ntfs::Volume::OpenMftFile(MemoryReader(bytes), error);
      ASSERT_TRUE(volume) << error;
      std::vector<std::string> problems;
      volume->Load([&](const std::string& p) { problems.push_back(p); }, {},
                   ntfs::LoadOptions{.deleted = deleted});
      EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();

      const Names names = ListLiveAndDeleted(*volume);
      if (!deleted) {
        EXPECT_TRUE(names.deleted.empty());
        live = names.live;
        EXPECT_EQ(live.size(), sample.liveNames);
        if (sample.fls != nullptr) {
          EXPECT_EQ(live, FlsNames(sample.fls));
        }
      } else {
        EXPECT_EQ(names.live, live);
        EXPECT_EQ(names.deleted.size(), sample.deletedNames);
        for (const std::string& name : sample.deleted) {
          EXPECT_TRUE(names.deleted.count(name)) << name;
        }
        EXPECT_EQ(volume->UnreadableFreeRecords(), sample.unreadableFree);
      }

      std::set<Row> rows;
      RawWalkOptions options;
      options.recurse = true;
      options.includeZoneRecords = true;
      const RawWalkSink sink{[&](const Finding& f) {
                               const std::optional<long long> zone =
                                   f.zone ? f.zone->zoneId : std::nullopt;
                               EXPECT_TRUE(rows.emplace(NarrowName(f.shownHost),
                                                        NarrowName(f.streamName), f.size,
                                                        f.deleted, zone)
                                               .second)
                                   << "listed twice: " << NarrowName(f.shownHost) << ":"
                                   << NarrowName(f.streamName);
                               return true;
                             },
                             [&](const std::wstring& where, const std::string& why) {
                               ADD_FAILURE() << NarrowName(where) << ": " << why;
                             },
                             [](const std::wstring&) {}};
      WalkVolume(*volume, ntfs::Volume::kRootRecord, ExactPath(), L"\\", options, sink);
      std::set<Row> expected;
      for (const Row& row : sample.rows) {
        if (deleted || !std::get<3>(row)) expected.insert(row);
      }
      EXPECT_EQ(rows, expected);
    }
  }
}

}  // namespace
}  // namespace tessaline::test
