// The reader on bare $MFT files that Windows wrote (tests/data/ntfs/*.mft.xz), loaded as a triage
// collection holds them, with and without the deleted records: nothing told of their free
// records, the same live names as fls listed on the volume each came from, each deleted file and
// folder under its folder and marked deleted, and the rows a recursive walk gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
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

struct Sample {
  const char* mft;
  const char* fls;  // fls -r -p on the volume it came from, when its source kept one
  std::vector<std::string> deleted;  // what its deleted records hold, under their folders
  std::size_t rows;                  // a recursive walk's rows, live records
  std::size_t deletedRows;           // of which from deleted records, with them
};

TEST(NtfsRealMft, WindowsWrittenMftFilesListWhatTheyHoldAndNothingElse) {
  const Sample samples[] = {
      // Four deleted files (records 44-47) whose folder's record 39 now holds another \n1 (its
      // sequence 2, theirs names 1): no folder holds them, least of all the new \n1 (fls puts
      // them under $OrphanFiles). They hold no stream, so they give no row either.
      {"win10-orphan.mft.xz", "win10-orphan.fls.xz", {}, 0, 0},
      // A deleted tree: each deleted folder keeps its deleted entries.
      {"win10-deleted.mft.xz", nullptr,
       {"\\1", "\\1\\2", "\\1\\2\\3", "\\1\\2\\33", "\\1\\2\\3\\4", "\\1\\2\\3\\4\\file.txt"}, 0, 0},
      {"win10-unicode.mft.xz", "win10-unicode.fls.xz", {}, 0, 0},
      // 4096-byte records.
      {"win10-4k-records.mft.xz", "win10-4k-records.fls.xz", {}, 0, 0},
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

      const std::set<std::string> names = ListNames(*volume);
      std::set<std::string> deletedNames;
      for (const std::string& name : names) {
        if (volume->IsDeleted(RecordOf(*volume, name))) deletedNames.insert(name);
      }
      if (!deleted) {
        EXPECT_TRUE(deletedNames.empty());
        live = names;
        if (sample.fls != nullptr) {
          EXPECT_EQ(names, FlsNames(sample.fls));
        }
      } else {
        EXPECT_EQ(deletedNames, std::set<std::string>(sample.deleted.begin(), sample.deleted.end()));
        std::set<std::string> liveAgain;
        std::set_difference(names.begin(), names.end(), deletedNames.begin(), deletedNames.end(),
                            std::inserter(liveAgain, liveAgain.end()));
        EXPECT_EQ(liveAgain, live);
      }

      std::size_t rows = 0, deletedRows = 0;
      RawWalkOptions options;
      options.recurse = true;
      options.includeZoneRecords = true;
      const RawWalkSink sink{[&](const Finding& f) {
                               ++rows;
                               if (f.deleted) ++deletedRows;
                               return true;
                             },
                             [&](const std::wstring& where, const std::string& why) {
                               ADD_FAILURE() << NarrowName(where) << ": " << why;
                             },
                             [](const std::wstring&) {}};
      WalkVolume(*volume, ntfs::Volume::kRootRecord, ExactPath(), L"\\", options, sink);
      EXPECT_EQ(rows, sample.rows + (deleted ? sample.deletedRows : 0));
      EXPECT_EQ(deletedRows, deleted ? sample.deletedRows : 0);
    }
  }
}

}  // namespace
}  // namespace tessaline::test
