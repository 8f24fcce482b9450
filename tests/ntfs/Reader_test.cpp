// The raw reader over a fixture image made by mkntfs and filled through ntfs-3g: what it lists,
// what it reads back, and what it does with truncated, zeroed and damaged images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ntfs/Partitions.h"
#include "ntfs/Volume.h"
#include "tests/ntfs/FixtureImage.h"
#include "tests/support/PartitionTable.h"

namespace tessaline::test {
namespace {

// Runs the raw reader over the fixture volume's bytes and checks its lists, the data it reads back
// and its messages. Each test loads the bytes, whole, cut or edited in a copy, then compares what
// comes out with what the fixture recorded or with literal values. The helpers build on one
// another: RecordOf turns a path into a record, StreamOf picks a stream of that record, and
// ReadAll opens the stream and reads from it. The tests that damage or cut one record load the
// clean image first, because only an intact volume can tell where that record lies.
class NtfsReader : public FixtureImageSuite {
 protected:
  // The record of a path from the root ("\docs\a.txt"), found through the reader itself.
  static std::uint32_t RecordOf(const ntfs::Volume& volume, const std::string& path) {
    std::uint32_t record = ntfs::Volume::kRootRecord;
    // Starts past the leading backslash. For "\docs\a.txt" (11 characters) the first part ends at
    // 5 and gives "docs"; the next search starts at 6, finds no separator, so min() ends it at 11
    // and gives "a.txt"; then at is 12 and the loop stops.
    std::size_t at = 1;
    while (at <= path.size()) {
      const std::size_t end = std::min(path.find('\\', at), path.size());
      const std::string part = path.substr(at, end - at);
      bool found = false;
      for (const ntfs::Link& link : volume.Children(record)) {
        // An exact comparison of the stored name, case included, so paths must be spelled as the
        // fixture made them.
        if (Wtf8(volume.Name(link)) == part) {
          record = link.record;
          found = true;
          break;
        }
      }
      // 0 stands for "not found": record 0 is the MFT itself, so no fixture file can have it.
      if (!found) return 0;
      at = end + 1;
    }
    return record;
  }

  // Gives the first stream of that name, or null. The pointer is to the reader's own entry, not a
  // copy, so the Loaded it came from must outlive its use.
  static const ntfs::StreamInfo* StreamOf(const ntfs::Volume& volume, const std::string& host,
                                          const std::string& name) {
    for (const ntfs::StreamInfo& s : volume.Streams(RecordOf(volume, host))) {
      if (Wtf8(volume.Name(s)) == name) return &s;
    }
    return nullptr;
  }

  static std::string ReadAll(const ntfs::Volume& volume, const ntfs::StreamInfo& stream,
                             std::uint64_t offset, std::size_t count) {
    ntfs::Content content;
    std::string error;
    // Starts as zeros, so where zeros are expected, as in a sparse hole, the returned string alone
    // would not show a failed read; the two checks below do.
    std::vector<std::byte> bytes(count);
    EXPECT_TRUE(volume.OpenStream(stream, content, error)) << error;
    EXPECT_TRUE(content.Read(offset, bytes, error)) << error;
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
};

TEST_F(NtfsReader, ListsEveryNamedStreamOfEveryNameWithItsSize) {
  const Loaded loaded = Load(*image_);
  ASSERT_TRUE(loaded.volume) << loaded.openError;
  // front() is safe on an empty list here: gtest evaluates the streamed message only when the
  // check fails.
  EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front();
  EXPECT_EQ(ListAll(*loaded.volume), fixture_->streams);
}

TEST_F(NtfsReader, ReadsResidentNonResidentSparseAndCompressedData) {
  const Loaded loaded = Load(*image_);
  ASSERT_TRUE(loaded.volume) << loaded.openError;
  const ntfs::Volume& volume = *loaded.volume;

  const ntfs::StreamInfo* hello = StreamOf(volume, "\\docs\\a.txt", "s1");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(ReadAll(volume, *hello, 0, 5), "hello");

  const ntfs::StreamInfo* exe = StreamOf(volume, "\\docs\\sub\\inner.txt", "exe");
  ASSERT_NE(exe, nullptr);
  // fixture_->image is the content expected in this stream; image_ is the whole volume.
  EXPECT_EQ(ReadAll(volume, *exe, 0, fixture_->image.size()), fixture_->image);

  const ntfs::StreamInfo* blob = StreamOf(volume, "\\docs\\large.bin", "blob");
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(ReadAll(volume, *blob, 299990, 10), std::string(10, 'L'));

  const ntfs::StreamInfo* sparse = StreamOf(volume, "\\big", "sparse");
  ASSERT_NE(sparse, nullptr);
  EXPECT_NE(sparse->flags & ntfs::kSparseAttribute, 0);
  // The ull suffix matters: 2 << 30 does not fit a 32-bit int. This offset, 2,147,483,648, is also
  // one past the largest signed 32-bit value, so it shows an offset narrowed on the way.
  EXPECT_EQ(ReadAll(volume, *sparse, 2ull << 30, 8), std::string(8, '\0'));
  EXPECT_EQ(ReadAll(volume, *sparse, (4ull << 30) - 4, 4), "tail");

  const ntfs::StreamInfo* packed = StreamOf(volume, "\\comp\\c.txt", "packed");
  ASSERT_NE(packed, nullptr);
  // Without this check the test could pass on a stream stored plain, and decompression would go
  // untested.
  EXPECT_NE(packed->flags & ntfs::kCompressedAttribute, 0) << "ntfs-3g did not compress the stream";
  EXPECT_EQ(ReadAll(volume, *packed, 0, fixture_->compressedText.size()), fixture_->compressedText);
}

TEST_F(NtfsReader, KeepsHostileNamesExactlyAsStored) {
  const Loaded loaded = Load(*image_);
  ASSERT_TRUE(loaded.volume) << loaded.openError;
  std::vector<std::string> names;
  // Listed through the folder's record, since RecordOf splits at every backslash and could never
  // look up "..\victim". The names are kept in a vector, so their order is checked too.
  for (const ntfs::Link& link : loaded.volume->Children(RecordOf(*loaded.volume, "\\hostile"))) {
    names.push_back(Wtf8(loaded.volume->Name(link)));
  }
  // In the folder index's order: upper-cased units, the surrogates last.
  EXPECT_EQ(names, (std::vector<std::string>{"..\\victim", "blank ", "CON", "h", "payload.",
                                             "\xED\xA0\x80", "\xED\xB0\x81"}));
  std::vector<std::string> streams;
  for (const ntfs::StreamInfo& s : loaded.volume->Streams(RecordOf(*loaded.volume, "\\hostile\\h"))) {
    streams.push_back(Wtf8(loaded.volume->Name(s)));
  }
  EXPECT_EQ(streams, (std::vector<std::string>{" ", "a ", "x", "x."}));
}

TEST_F(NtfsReader, FindsTheVolumeInsideMbrAndGptDisks) {
  // A disk image: the volume one MiB in, behind a partition table written here.
  constexpr std::size_t kStart = 1 << 20;
  for (const PartitionScheme scheme : {PartitionScheme::Mbr, PartitionScheme::Gpt}) {
    SCOPED_TRACE(scheme == PartitionScheme::Gpt ? "GPT" : "MBR");
    const std::string table = PartitionTableBytes(scheme, kStart);
    std::vector<std::byte> disk(kStart + image_->size());
    // The table has to fit in the first MiB, or the volume copied next would overwrite its end.
    std::memcpy(disk.data(), table.data(), table.size());
    std::copy(image_->begin(), image_->end(), disk.begin() + kStart);
    std::uint64_t start = 0;
    std::string error;
    ASSERT_TRUE(ntfs::FindNtfsStart(MemoryReader(disk), start, error)) << error;
    EXPECT_EQ(start, kStart);
  }
  // All zeros: neither a boot sector nor a partition table to find.
  std::vector<std::byte> blank(4096);
  std::uint64_t start = 0;
  std::string error;
  EXPECT_FALSE(ntfs::FindNtfsStart(MemoryReader(blank), start, error));
  EXPECT_NE(error.find("neither an NTFS volume"), std::string::npos) << error;
}

// Damage done to one record: a clear problem naming that record, every other stream still listed.
TEST_F(NtfsReader, DamagedRecordsAreReportedAndTheRestListed) {
  const Loaded clean = Load(*image_);
  ASSERT_TRUE(clean.volume);
  const std::uint32_t victim = RecordOf(*clean.volume, "\\hostile\\h");
  ASSERT_NE(victim, 0u);
  std::uint64_t at = 0;
  ASSERT_TRUE(clean.volume->RecordLocation(victim, at));
  const std::uint32_t recordSize = clean.volume->geometry().recordSize;
  const std::uint32_t sectorSize = clean.volume->geometry().sectorSize;

  // What must still be listed: every expected row except those of the damaged host.
  std::set<HostStreamSize> others;
  for (const auto& row : fixture_->streams) {
    if (std::get<0>(row) != "\\hostile\\h") others.insert(row);
  }

  struct Case {
    const char* name;
    std::function<void(std::span<std::byte>)> damage;
    const char* problem;
  };
  // The torn write flips the last byte of the second sector (1023 with 512-byte sectors), which
  // the update sequence guards. The header edits stay clear of sector ends, so that check still
  // passes and a later one must object. Fields are little-endian: the attribute length's low half
  // becomes 0xFFF8 (65,528), the first attribute's offset 0x7FF8 (32,760), and 0x7F in the third
  // byte of the bytes in use adds 8,323,072.
  const Case cases[] = {
      {"zeroed", [](std::span<std::byte> r) { std::fill(r.begin(), r.end(), std::byte{0}); },
       "not a FILE record"},
      {"torn write", [&](std::span<std::byte> r) { r[2 * sectorSize - 1] ^= std::byte{0xFF}; },
       "update sequence mismatch in sector 1"},
      {"attribute length past the record",
       [](std::span<std::byte> r) {
         const std::size_t first = static_cast<std::uint8_t>(r[0x14]);
         r[first + 4] = std::byte{0xF8};
         r[first + 5] = std::byte{0xFF};
       },
       "outside the record"},
      {"first attribute past the end",
       [](std::span<std::byte> r) { r[0x14] = std::byte{0xF8}; r[0x15] = std::byte{0x7F}; },
       "first attribute at offset"},
      {"bytes in use past the record",
       [](std::span<std::byte> r) { r[0x1A] = std::byte{0x7F}; },
       "bytes in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that damage does not add up and image_ stays intact for the
    // other tests.
    std::vector<std::byte> copy(*image_);
    c.damage(std::span<std::byte>(copy).subspan(at, recordSize));
    const Loaded loaded = Load(copy);
    ASSERT_TRUE(loaded.volume) << loaded.openError;
    ASSERT_EQ(loaded.problems.size(), 1u);
    // The words after the number keep record 64, say, from matching a message about record 641.
    EXPECT_NE(loaded.problems[0].find("MFT record " + std::to_string(victim) + " is damaged: "),
              std::string::npos) << loaded.problems[0];
    EXPECT_NE(loaded.problems[0].find(c.problem), std::string::npos) << loaded.problems[0];
    EXPECT_EQ(ListAll(*loaded.volume), others);
  }
}

TEST_F(NtfsReader, TruncatedImageListsWhatItStillHolds) {
  const Loaded clean = Load(*image_);
  ASSERT_TRUE(clean.volume);
  const std::uint32_t victim = RecordOf(*clean.volume, "\\hostile\\h");
  std::uint64_t at = 0;
  ASSERT_TRUE(clean.volume->RecordLocation(victim, at));
  // Cut just inside the victim's record: it and every record after it in the image are gone.
  const std::span<const std::byte> cut = std::span<const std::byte>(*image_).first(at + 100);
  const Loaded loaded = Load(cut);
  ASSERT_TRUE(loaded.volume) << loaded.openError;
  // The cut is told: the MFT is shorter than its size says, and the record cut in two cannot
  // be read (a read failure, not damage).
  ASSERT_FALSE(loaded.problems.empty());
  EXPECT_NE(loaded.problems[0].find("MFT: the MFT's data size gives"), std::string::npos)
      << loaded.problems[0];
  // Counted by its full beginning, since records lost beyond the cut may bring messages of their
  // own.
  EXPECT_EQ(std::count_if(loaded.problems.begin(), loaded.problems.end(),
                          [&](const std::string& p) {
                            return p.starts_with("MFT record " + std::to_string(victim) +
                                                 " cannot be read: the disk gives no bytes");
                          }),
            1);
  // The records before the cut still list: \docs and \docs\a.txt were made before \hostile\h.
  const auto listed = ListAll(*loaded.volume);
  EXPECT_TRUE(listed.contains({"\\docs\\a.txt", "s1", 5}));
  EXPECT_FALSE(listed.contains({"\\hostile\\h", "x", 4}));
}

TEST_F(NtfsReader, RefusesWhatIsNotAnNtfsVolume) {
  struct Case {
    const char* name;
    // Takes the vector, not a span, because one case shortens the image.
    std::function<void(std::vector<std::byte>&)> damage;
    const char* error;
  };
  // Each case gets one step further than a blank sector: 3 sectors per cluster is not a power of
  // two; 0x37 is the top byte of the MFT's 64-bit cluster number, so 1 there puts it at cluster
  // 2^56 or beyond; and 512 bytes keep a valid boot sector with no MFT behind it.
  const Case cases[] = {
      {"zeroed boot sector", [](auto& b) { std::fill_n(b.begin(), 512, std::byte{0}); },
       "no NTFS boot sector"},
      {"impossible cluster size", [](auto& b) { b[0x0D] = std::byte{3}; },
       "impossible sector or cluster sizes"},
      {"MFT outside the image", [](auto& b) { b[0x37] = std::byte{0x01}; }, "MFT"},
      {"only the boot sector", [](auto& b) { b.resize(512); }, "MFT's own record cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> copy(*image_);
    c.damage(copy);
    const Loaded loaded = Load(copy);
    EXPECT_FALSE(loaded.volume);
    EXPECT_NE(loaded.openError.find(c.error), std::string::npos) << loaded.openError;
  }
}

}  // namespace
}  // namespace tessaline::test
