// The raw reader and walker on volumes as years of use leave them: free records with torn or
// abandoned leftovers, deleted files whose folders are gone, reused or deleted, an in-use record
// without an end marker, and single fields that disagree with the rest (a base reference, a bit
// of the MFT's bitmap, an attribute list naming its own record over and over). One volume holds
// every layout, made through ntfs-3g; each case edits a copy of its bytes, loads it with and
// without the deleted records, walks it from the root, and holds the rows against fls and istat.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "ntfs/Bytes.h"
#include "ntfs/Record.h"
#include "ntfs/Runs.h"
#include "ntfs/Volume.h"
#include "scan/RawWalker.h"
#include "tests/ntfs/FixtureImage.h"
#include "tests/support/Witnesses.h"

namespace tessaline::test {
namespace {

// A row of a walk: the host as shown, the stream, whether the host is deleted.
using Row = std::tuple<std::string, std::string, bool>;

struct Walked {
  std::unique_ptr<ntfs::Volume> volume;
  std::vector<std::string> problems;  // told by the load and by the walk
  std::multiset<Row> rows;
  std::set<std::string> withoutNameTimes;  // hosts listed without their name's times
};

Walked LoadAndWalk(std::span<const std::byte> bytes, bool deleted, bool bare = false) {
  Walked walked;
  std::string error;
  walked.volume = bare ? ntfs::Volume::OpenMftFile(MemoryReader(bytes), error)
                       : ntfs::Volume::Open(MemoryReader(bytes), 0, error);
  if (!walked.volume) {
    ADD_FAILURE() << "not opened: " << error;
    return walked;
  }
  walked.volume->Load([&](const std::string& p) { walked.problems.push_back(p); }, {},
                      ntfs::LoadOptions{.deleted = deleted});
  RawWalkOptions options;
  options.recurse = true;
  options.includeZoneRecords = true;
  const RawWalkSink sink{
      [&](const Finding& f) {
        walked.rows.emplace(NarrowName(f.shownHost), NarrowName(f.streamName), f.deleted);
        if (!f.nameTimes) walked.withoutNameTimes.insert(NarrowName(f.shownHost));
        return true;
      },
      [&](const std::wstring& where, const std::string& why) {
        walked.problems.push_back(NarrowName(where) + ": cannot be read: " + why);
      },
      [](const std::wstring&) {}};
  WalkVolume(*walked.volume, ntfs::Volume::kRootRecord, ExactPath(), L"\\", options, sink);
  return walked;
}

std::string StreamName(const char* prefix, int i) {
  char name[80];
  std::snprintf(name, sizeof name, "%s-%03d-with-a-rather-long-name-to-fill-records", prefix, i);
  return name;
}

constexpr int kManyStreams = 120;  // enough to need an attribute list, and a non-resident one
constexpr int kManyNames = 40;     // enough to move names out to extension records

// What the layouts are in the image, found once from the clean image.
struct Layout {
  std::uint32_t orphanFolder = 0;    // \d, deleted, its record reused by \reused
  std::uint32_t many = 0;            // \many, deleted, with its attribute list
  std::uint32_t torn = 0, baad = 0;  // deleted files whose records the cases break
  std::uint32_t noEnd = 0, bitmap = 0, ext = 0, folder = 0, selfList = 0, names = 0;
  std::uint32_t extension = 0;  // an extension record of \ext that holds some of its streams
};

class NtfsWornVolumes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    volume_ = new NtfsVolume();
    if (!volume_->Ok() || !Build(*volume_)) return;
    image_ = new std::vector<std::byte>(ReadImage(*volume_));
    if (!image_->empty() && !Find(*image_, layout_)) image_->clear();
  }
  static void TearDownTestSuite() {
    delete image_;
    delete volume_;
    image_ = nullptr;
    volume_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(image_ != nullptr && !image_->empty()); }

  static bool Build(NtfsVolume& volume) {
    const std::string root = volume.PosixPath(L"") + "/";
    bool ok = true;
    const auto write = [&](const std::string& path, const std::string& bytes) {
      const int fd = open((root + path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "write " << path << ": " << std::strerror(errno);
        ok = false;
      }
      if (fd >= 0) close(fd);
    };
    const auto dir = [&](const std::string& path) {
      if (mkdir((root + path).c_str(), 0777) != 0) {
        ADD_FAILURE() << "mkdir " << path << ": " << std::strerror(errno);
        ok = false;
      }
    };
    const auto run = [&](const std::string& command) {
      if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command << " failed";
        ok = false;
      }
    };
    // The first records made: \d's is the lowest that is freed, so the first record made after
    // a fresh mount takes it (ntfs-3g starts each mount's search from the lowest free record).
    dir("d");
    write("d/f", "f");
    write("d/f:orphaned", "lost with its folder");
    dir("e");
    write("e/g", "g");
    write("e/g:kept", "stays under its deleted folder");
    write("many", "m");
    for (int i = 0; i < kManyStreams; ++i) write("many:" + StreamName("gone", i), "v");
    write("torn.txt", "t");
    write("torn.txt:torn", "torn");
    write("baad.txt", "b");
    write("baad.txt:baad", "baad");
    // Live layouts.
    write("control.txt", "c");
    write("control.txt:control", "always listed");
    write("noend.txt", "n");
    write("noend.txt:noend", "read whole");
    write("bm.txt", "b");
    write("bm.txt:bm", "a bit away");
    write("ext", "x");
    for (int i = 0; i < kManyStreams; ++i) write("ext:" + StreamName("ext", i), "e");
    dir("folder");
    write("folder/inside", "i");
    write("names", "n");
    for (int i = 0; i < kManyStreams; ++i) {
      write("names:" + StreamName("names", i), std::string(static_cast<std::size_t>(i % 5), 'n'));
    }
    for (int i = 0; i < kManyNames; ++i) {
      const std::string name = root + StreamName("names-link", i);
      if (link((root + "names").c_str(), name.c_str()) != 0) {
        ADD_FAILURE() << "link " << name << ": " << std::strerror(errno);
        ok = false;
      }
    }
    // The attribute list's bytes: written here, filled in from the image once its record and
    // clusters are known.
    write("selflist", std::string(kSelfListBytes, 'L'));
    write("selflist:beside", "a stream the walk reads the times of");
    // Deletion, then a fresh mount, then one new folder: it takes \d's record.
    run("rm -r '" + root + "d' '" + root + "e' '" + root + "many' '" + root + "torn.txt' '" +
        root + "baad.txt'");
    if (!volume.SetReadOnly(false)) return false;
    dir("reused");
    return ok;
  }

  static bool Find(std::span<std::byte> image, Layout& layout) {
    const Walked clean = LoadAndWalk(image, true);
    if (!clean.volume) return false;
    const ntfs::Volume& v = *clean.volume;
    layout.noEnd = RecordOf(v, "\\noend.txt");
    layout.bitmap = RecordOf(v, "\\bm.txt");
    layout.ext = RecordOf(v, "\\ext");
    layout.folder = RecordOf(v, "\\folder");
    layout.selfList = RecordOf(v, "\\selflist");
    layout.names = RecordOf(v, "\\names");
    layout.orphanFolder = RecordOf(v, "\\reused");
    // The deleted ones by their streams, whatever their names became.
    std::set<std::uint32_t> seen;
    for (std::uint32_t n = ntfs::Volume::kFirstUserRecord; n < v.RecordCount(); ++n) {
      for (const ntfs::StreamInfo& s : v.Streams(n)) {
        const std::string name = Wtf8(v.Name(s));
        if (name == "torn") layout.torn = n;
        if (name == "baad") layout.baad = n;
        if (name.starts_with("gone-")) layout.many = n;
        if (name.starts_with("ext-") && s.holder != n && layout.extension == 0) {
          layout.extension = s.holder;
        }
      }
    }
    const std::map<const char*, std::uint32_t> found = {
        {"\\noend.txt", layout.noEnd},   {"\\bm.txt", layout.bitmap},
        {"\\ext", layout.ext},           {"\\folder", layout.folder},
        {"\\selflist", layout.selfList}, {"\\names", layout.names},
        {"\\reused", layout.orphanFolder}, {"torn.txt", layout.torn},
        {"baad.txt", layout.baad},       {"many", layout.many},
        {"an extension record of \\ext", layout.extension}};
    for (const auto& [what, record] : found) {
      if (record == 0) {
        ADD_FAILURE() << "layout: " << what << " not found in the clean image";
        return false;
      }
    }
    return true;
  }

  // \selflist's data becomes an attribute list whose every entry names the record itself: its
  // clusters are filled with entries, then its $DATA attribute is retyped $ATTRIBUTE_LIST.
  static bool FillSelfList(std::span<std::byte> image, const ntfs::Volume& v, std::uint32_t n) {
    const auto data = FindAttribute(image, v, n, ntfs::kData);
    if (!data) {
      ADD_FAILURE() << "layout: \\selflist has no $DATA attribute";
      return false;
    }
    const std::span<const std::byte> header =
        std::span<const std::byte>(image).subspan(data->record + data->attribute);
    std::vector<ntfs::Run> runs;
    std::string error;
    if (header[8] == std::byte{0} ||
        !ntfs::DecodeRuns(header.subspan(ntfs::Le16(header, 0x20)), 0, runs, error)) {
      ADD_FAILURE() << "layout: \\selflist's data is not non-resident: " << error;
      return false;
    }
    // Names and unnamed data in turn, each entry with an instance of its own, so that nothing
    // can take one entry for the one before.
    std::array<std::byte, 32> entry{};
    Put(entry, 4, entry.size(), 2);
    Put(entry, 7, 0x1A, 1);
    Put(entry, 0x10, (std::uint64_t{v.Sequence(n)} << 48) | n, 8);
    const std::uint64_t cluster = v.geometry().clusterSize;
    std::uint32_t made = 0;
    for (const ntfs::Run& run : runs) {
      const std::uint64_t at = static_cast<std::uint64_t>(run.lcn) * cluster;
      for (std::uint64_t i = 0; i < run.length * cluster; i += entry.size(), ++made) {
        Put(entry, 0, made % 2 == 0 ? ntfs::kFileName : ntfs::kData, 4);
        Put(entry, 0x18, made & 0xFFFF, 2);
        std::copy(entry.begin(), entry.end(), image.begin() + static_cast<std::ptrdiff_t>(at + i));
      }
    }
    EditRecord(image, v, n, [&](std::span<std::byte> record) {
      Put(record, data->attribute, ntfs::kAttributeList, 4);
    });
    return true;
  }

  static constexpr std::size_t kSelfListBytes = 16u << 20;  // 524,288 entries
  static inline NtfsVolume* volume_ = nullptr;
  static inline std::vector<std::byte>* image_ = nullptr;
  static inline Layout layout_;
};

// Rows of one host: every stream named `prefix-NNN-…`.
std::set<Row> StreamsOf(const std::string& host, const char* prefix, bool deleted) {
  std::set<Row> rows;
  for (int i = 0; i < kManyStreams; ++i) rows.emplace(host, StreamName(prefix, i), deleted);
  return rows;
}

// How the rows of a walk differ from `expected`: each expected row listed once (a deleted one
// only when deleted records were read), and no other row of their streams anywhere. Empty when
// they agree; else the count of each kind of difference and a few of each.
std::string Mismatches(const std::set<Row>& expected, const std::multiset<Row>& rows,
                       bool deleted) {
  std::vector<std::string> missing, twice, wrong, extra;
  const auto text = [](const Row& row) {
    return std::get<0>(row) + ":" + std::get<1>(row) + (std::get<2>(row) ? " (deleted)" : "");
  };
  std::set<std::string> streams;
  for (const Row& row : expected) {
    streams.insert(std::get<1>(row));
    const std::size_t count = rows.count(row);
    if (std::get<2>(row) && !deleted) {
      if (count != 0) wrong.push_back(text(row));
    } else if (count == 0) {
      missing.push_back(text(row));
    } else if (count > 1) {
      twice.push_back(text(row));
    }
  }
  for (const Row& row : rows) {
    if (streams.contains(std::get<1>(row)) && !expected.contains(row)) extra.push_back(text(row));
  }
  std::string out;
  const auto tell = [&out](const char* what, const std::vector<std::string>& list) {
    if (list.empty()) return;
    out += std::to_string(list.size()) + " " + what + ":";
    for (std::size_t i = 0; i < list.size() && i < 3; ++i) out += " " + list[i] + ";";
    out += "\n";
  };
  tell("missing", missing);
  tell("listed more than once", twice);
  tell("listed without deleted records being read", wrong);
  tell("listed elsewhere", extra);
  return out;
}

TEST_F(NtfsWornVolumes, EachLayoutListsWhatItHoldsAndTellsOnlyWhatIsWrong) {
  const Layout& l = layout_;
  struct Case {
    const char* name;
    std::function<void(std::span<std::byte>, const ntfs::Volume&)> edit;
    // Rows each walk must list exactly once, and no other row of their streams; the deleted
    // ones only when deleted records are read.
    std::set<Row> rows;
    // Whether a problem is told, in both walks: none, one naming one of `records` (the record
    // whose field the case made disagree), or any.
    enum { kNone, kNaming, kAny } problem = kNone;
    std::vector<std::uint32_t> records;
    // Free records the deleted walk counts as holding nothing readable.
    std::uint64_t unreadableFree = 0;
    // What fls -r -p -d (for deleted rows) or fls -r -p lists, and what it does not.
    std::vector<FlsEntry> fls;
    std::vector<FlsEntry> flsNot = {};
  };
  const auto retype = [](std::uint32_t n, const char* what) {
    return [n, what](std::span<std::byte> image, const ntfs::Volume& v) {
      EditRecord(image, v, n, [what](std::span<std::byte> r) { std::memcpy(r.data(), what, 4); });
    };
  };
  const auto baseReference = [&l](std::function<std::uint32_t(const ntfs::Volume&)> target) {
    return [&l, target](std::span<std::byte> image, const ntfs::Volume& v) {
      const std::uint32_t to = target(v);
      EditRecord(image, v, l.extension, [&](std::span<std::byte> r) {
        Put(r, 0x20, (std::uint64_t{v.Sequence(to)} << 48) | to, 8);
      });
    };
  };
  std::set<Row> ext = StreamsOf("\\ext", "ext", false);
  std::set<Row> names;
  for (int i = 0; i < kManyNames; ++i) {
    names.merge(StreamsOf("\\" + StreamName("names-link", i), "names", false));
  }
  names.merge(StreamsOf("\\names", "names", false));
  const Case cases[] = {
      {"the layouts as ntfs-3g left them",
       nullptr,
       [&] {
         std::set<Row> rows = {
             {"\\control.txt", "control", false},
             {"\\<unreachable>\\<folder " + std::to_string(l.orphanFolder) + ">\\f", "orphaned", true},
             {"\\e\\g", "kept", true}};
         rows.merge(StreamsOf("\\<unreachable>\\<record " + std::to_string(l.many) + ">", "gone", true));
         return rows;
       }(),
       Case::kNone, {}, 0,
       {{"$OrphanFiles/f:orphaned", true},
        {"e/g:kept", true},
        {"$OrphanFiles/OrphanFile-" + std::to_string(l.many) + ":" + StreamName("gone", 0), true}}},
      {"a torn free record",
       [&l](std::span<std::byte> image, const ntfs::Volume& v) {
         std::uint64_t at = 0;
         ASSERT_TRUE(v.RecordLocation(l.torn, at));
         image[at + 510] ^= std::byte{0xFF};  // the first stride no longer ends in its number
       },
       {{"\\control.txt", "control", false}}, Case::kNone, {}, 1, {}, {{"torn.txt:torn", true}}},
      // fls does not look at the signature of a free record: it still lists what it held.
      {"a free record signed BAAD", retype(l.baad, "BAAD"), {{"\\control.txt", "control", false}},
       Case::kNone, {}, 1, {{"baad.txt:baad", true}}},
      {"an in-use record without an end marker",
       [&l](std::span<std::byte> image, const ntfs::Volume& v) {
         EditRecord(image, v, l.noEnd, [](std::span<std::byte> r) {
           const std::uint32_t used = ntfs::Le32(r, 0x18);
           ASSERT_EQ(ntfs::Le32(r, used - 8), 0xFFFFFFFFu);
           Put(r, used - 8, 0, 8);
           Put(r, 0x18, used - 8, 4);
         });
       },
       {{"\\noend.txt", "noend", false}}, Case::kNone, {}, 0, {{"noend.txt:noend", false}}},
      {"an extension record whose base is a system record",
       baseReference([](const ntfs::Volume&) { return 3u; }), ext, Case::kNaming,
       {l.extension}, 0, {{"ext:" + StreamName("ext", 0), false}}},
      {"an extension record whose base is itself",
       baseReference([&l](const ntfs::Volume&) { return l.extension; }), ext, Case::kNaming,
       {l.extension}, 0, {{"ext:" + StreamName("ext", 0), false}}},
      {"an extension record whose base is a folder",
       baseReference([&l](const ntfs::Volume&) { return l.folder; }), ext, Case::kNaming,
       {l.extension}, 0, {{"ext:" + StreamName("ext", 0), false}}},
      {"an intact in-use record marked free in the MFT's bitmap",
       [&l](std::span<std::byte> image, const ntfs::Volume& v) {
         const auto bitmap = FindAttribute(image, v, 0, ntfs::kBitmap);
         ASSERT_TRUE(bitmap);
         const std::span<const std::byte> header =
             std::span<const std::byte>(image).subspan(bitmap->record + bitmap->attribute);
         std::uint64_t at = 0;
         if (header[8] == std::byte{0}) {
           at = bitmap->record + bitmap->attribute + bitmap->value;
         } else {
           std::vector<ntfs::Run> runs;
           std::string error;
           ASSERT_TRUE(ntfs::DecodeRuns(header.subspan(ntfs::Le16(header, 0x20)), 0, runs, error));
           at = static_cast<std::uint64_t>(runs[0].lcn) * v.geometry().clusterSize;
         }
         image[at + l.bitmap / 8] &= ~static_cast<std::byte>(1u << (l.bitmap % 8));
       },
       {{"\\bm.txt", "bm", false}}, Case::kNaming, {l.bitmap}, 0, {{"bm.txt:bm", false}}},
      // Its cost is measured by the benchmarks; here it must end, and keep the rest.
      {"an attribute list naming its own record 524,288 times",
       [&l](std::span<std::byte> image, const ntfs::Volume& v) {
         ASSERT_TRUE(FillSelfList(image, v, l.selfList));
       },
       {{"\\control.txt", "control", false}}, Case::kAny, {}, 0, {{"control.txt:control", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> copy(*image_);
    {
      const Walked clean = LoadAndWalk(*image_, false);
      ASSERT_TRUE(clean.volume);
      if (c.edit) c.edit(copy, *clean.volume);
    }
    ImageFile file(copy);
    for (const bool deleted : {false, true}) {
      SCOPED_TRACE(deleted ? "with deleted records" : "live records");
      const Walked walked = LoadAndWalk(copy, deleted);
      ASSERT_TRUE(walked.volume);
      EXPECT_EQ(Mismatches(c.rows, walked.rows, deleted), "");
      // The problems: one naming the record where the case damaged something, else none.
      if (c.problem == Case::kNaming) {
        const bool named = std::any_of(walked.problems.begin(), walked.problems.end(), [&](const std::string& p) {
          return std::any_of(c.records.begin(), c.records.end(), [&](std::uint32_t n) {
            const std::string record = "record " + std::to_string(n);
            for (std::size_t at = p.find(record); at != std::string::npos; at = p.find(record, at + 1)) {
              const std::size_t end = at + record.size();
              if (end == p.size() || p[end] < '0' || p[end] > '9') return true;
            }
            return false;
          });
        });
        EXPECT_TRUE(named) << (walked.problems.empty() ? "(no problem told)" : walked.problems.front());
      } else if (c.problem == Case::kNone) {
        EXPECT_TRUE(walked.problems.empty()) << walked.problems.size() << " problems, first: "
                                             << walked.problems.front();
      }
      EXPECT_EQ(walked.volume->UnreadableFreeRecords(), deleted ? c.unreadableFree : 0);
      // The Sleuth Kit on the same bytes.
      const std::vector<FlsEntry> fls = Fls(file.Path(), deleted);
      for (const FlsEntry& entry : c.fls) {
        if (entry.second != deleted) continue;
        EXPECT_NE(std::find(fls.begin(), fls.end(), entry), fls.end())
            << "fls does not list " << entry.first;
      }
      for (const FlsEntry& entry : c.flsNot) {
        if (entry.second != deleted) continue;
        EXPECT_EQ(std::find(fls.begin(), fls.end(), entry), fls.end()) << "fls lists " << entry.first;
      }
    }
  }
}

// The layouts are what the cases take them for, as istat reads them: \d's record now holds
// \reused, and \many's holds its attribute list and streams but no name.
TEST_F(NtfsWornVolumes, TheLayoutsAreWhatTheCasesSay) {
  ImageFile file(*image_);
  const auto istat = [&](std::uint32_t n) {
    return CommandOutput("istat '" + file.Path() + "' " + std::to_string(n));
  };
  const std::string reused = istat(layout_.orphanFolder);
  EXPECT_NE(reused.find("Name: reused"), std::string::npos) << reused;
  const std::string many = istat(layout_.many);
  EXPECT_NE(many.find("Not Allocated"), std::string::npos) << many;
  EXPECT_EQ(many.find("$FILE_NAME"), std::string::npos) << many;
  EXPECT_NE(many.find("$ATTRIBUTE_LIST"), std::string::npos) << many;
}

// The MFT's bytes alone, as a triage collection holds them: \names has so many names and
// streams that its attribute list is non-resident, which a bare $MFT cannot read; its names,
// their times and its streams are found through its extension records.
TEST_F(NtfsWornVolumes, ABareMftFindsNamesAndStreamsThroughExtensionRecords) {
  std::vector<std::byte> mft;
  {
    const Walked clean = LoadAndWalk(*image_, false);
    ASSERT_TRUE(clean.volume);
    ntfs::Content content;
    std::string error;
    ASSERT_TRUE(clean.volume->OpenData(0, content, error)) << error;
    mft.resize(content.Size());
    ASSERT_TRUE(content.Read(0, mft, error)) << error;
    const auto list = FindAttribute(*image_, *clean.volume, layout_.names, ntfs::kAttributeList);
    ASSERT_TRUE(list);
    ASSERT_NE((*image_)[list->record + list->attribute + 8], std::byte{0})
        << "\\names's attribute list is resident: the case needs more names or streams";
  }
  std::set<Row> names = StreamsOf("\\names", "names", false);
  for (int i = 0; i < kManyNames; ++i) {
    names.merge(StreamsOf("\\" + StreamName("names-link", i), "names", false));
  }
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "with deleted records" : "live records");
    const Walked walked = LoadAndWalk(mft, deleted, true);
    ASSERT_TRUE(walked.volume);
    const auto unread = std::count_if(walked.problems.begin(), walked.problems.end(),
                                      [](const std::string& p) { return p.find("cannot be read") != std::string::npos; });
    EXPECT_EQ(unread, 0) << "e.g. " << walked.problems.front();
    EXPECT_EQ(Mismatches(names, walked.rows, deleted), "");
    std::set<std::string> timeless;
    for (const auto& [host, stream, isDeleted] : names) {
      if (walked.withoutNameTimes.contains(host)) timeless.insert(host);
    }
    EXPECT_TRUE(timeless.empty()) << timeless.size() << " names of \\names listed without their "
                                  << "times, e.g. " << *timeless.begin();
  }
}

}  // namespace
}  // namespace tessaline::test
