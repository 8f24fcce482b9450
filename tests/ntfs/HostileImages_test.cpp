// The raw reader over hostile and damaged images: the fixture image with one of its volume's own
// fields changed (the audit's cases among them), and partition tables that lie. Each case ends
// at once, says what it found, keeps every row the damage did not touch, and holds no more
// records than the image could (the memory bound: at most one 12-byte slot per record the
// image's bytes can hold, and a bitmap no longer than those records need).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "ntfs/Bytes.h"
#include "ntfs/Partitions.h"
#include "ntfs/Record.h"
#include "ntfs/Volume.h"
#include "tests/ntfs/FixtureImage.h"

namespace tessaline::test {
namespace {

class NtfsHostile : public FixtureImageSuite {};

TEST_F(NtfsHostile, ClaimsOfTheVolumeAreBoundedAndEveryLossIsTold) {
  const Loaded clean = Load(*image_);
  ASSERT_TRUE(clean.volume) << clean.openError;
  ASSERT_TRUE(clean.problems.empty()) << clean.problems.front();
  const ntfs::Volume& volume = *clean.volume;
  const std::uint32_t recordSize = volume.geometry().recordSize;
  const auto mftData = FindAttribute(*image_, volume, 0, ntfs::kData);
  const auto mftBitmap = FindAttribute(*image_, volume, 0, ntfs::kBitmap);
  ASSERT_TRUE(mftData && mftBitmap);
  const std::uint32_t docs = RecordOf(volume, "\\docs");
  const std::uint32_t sub = RecordOf(volume, "\\docs\\sub");
  const std::uint32_t hostile = RecordOf(volume, "\\hostile\\h");
  const std::uint32_t large = RecordOf(volume, "\\docs\\large.bin");
  ASSERT_TRUE(docs != 0 && sub != 0 && hostile != 0 && large != 0);
  const auto docsName = FindAttribute(*image_, volume, docs, ntfs::kFileName);
  const auto hostileName = FindAttribute(*image_, volume, hostile, ntfs::kFileName);
  const auto blob = FindAttribute(*image_, volume, large, ntfs::kData, u"blob");
  ASSERT_TRUE(docsName && hostileName && blob);
  std::uint64_t bitmapAt = 0;  // the MFT's bitmap is non-resident on every real volume
  {
    const std::byte* attribute = image_->data() + mftBitmap->record + mftBitmap->attribute;
    ASSERT_NE(attribute[8], std::byte{0});
    std::vector<ntfs::Run> runs;
    std::string error;
    const std::span<const std::byte> header(attribute, recordSize - mftBitmap->attribute);
    ASSERT_TRUE(ntfs::DecodeRuns(header.subspan(ntfs::Le16(header, 0x20)), 0, runs, error));
    bitmapAt = static_cast<std::uint64_t>(runs[0].lcn) * volume.geometry().clusterSize;
  }

  const auto under = [&](const std::string& prefix) {
    std::set<HostStreamSize> rows;
    for (const auto& row : fixture_->streams) {
      if (!std::get<0>(row).starts_with(prefix)) rows.insert(row);
    }
    return rows;
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<std::byte>&)> damage;
    std::string problem;                // a problem that says what was found
    std::set<HostStreamSize> listed;    // what the walk from the root still lists
    std::uint32_t unreachable = 0;      // a record that must be kept apart, if any
  };
  const std::size_t dataSize = mftData->record + mftData->attribute + 0x30;
  const Case cases[] = {
      {"MFT data size of 127 bytes",
       [&](auto& b) { Put(b, dataSize, 127, 8); },
       "MFT: the MFT's data size gives 0 records but its bitmap marks records up to",
       fixture_->streams},
      {"MFT data size of 6 records",
       [&](auto& b) { Put(b, dataSize, 6 * recordSize, 8); },
       "MFT: the MFT's data size gives 6 records but its bitmap marks records up to",
       fixture_->streams},
      {"MFT data size of 2^40 bytes",
       [&](auto& b) { Put(b, dataSize, 1ull << 40, 8); },
       "records but its runs and the image hold only", fixture_->streams},
      {"bitmap zeroed",
       [&](auto& b) { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(bitmapAt), 512, std::byte{0}); },
       "marks the file system's own records free", fixture_->streams},
      {"bitmap with only record 0",
       [&](auto& b) {
         std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(bitmapAt), 512, std::byte{0});
         b[bitmapAt] = std::byte{1};
       },
       "marks the file system's own records free", fixture_->streams},
      {"folder loop: \\docs named inside \\docs\\sub",
       [&](auto& b) {
         Put(b, docsName->record + docsName->attribute + docsName->value, sub, 6);
       },
       "the folder of its name \"docs\" (record " + std::to_string(sub) + ") is missing or damaged",
       under("\\docs"), docs},
      {"the only file name retyped",
       [&](auto& b) { Put(b, hostileName->record + hostileName->attribute, 0x31, 4); },
       "it has no usable name; its streams are listed under \\<unreachable>",
       under("\\hostile\\h"), hostile},
      {"stream whose lowest VCN is 1",
       [&](auto& b) { Put(b, blob->record + blob->attribute + 0x10, 1, 8); },
       "its stream \"blob\" begins at cluster 1", under("\\docs\\large.bin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> copy(*image_);
    c.damage(copy);
    const Loaded loaded = Load(copy);
    ASSERT_TRUE(loaded.volume) << loaded.openError;
    EXPECT_LE(loaded.volume->RecordCount(), copy.size() / recordSize);
    const bool told = std::any_of(loaded.problems.begin(), loaded.problems.end(),
                                  [&](const std::string& p) { return p.find(c.problem) != std::string::npos; });
    EXPECT_TRUE(told) << (loaded.problems.empty() ? "(no problem told)" : loaded.problems.front());
    EXPECT_LE(loaded.problems.size(), 102u);
    const std::set<HostStreamSize> listed = ListAll(*loaded.volume);
    for (const auto& row : c.listed) {
      EXPECT_TRUE(listed.contains(row)) << std::get<0>(row) << ":" << std::get<1>(row);
    }
    if (c.unreachable != 0) {
      const auto apart = loaded.volume->Unreachable();
      EXPECT_TRUE(std::any_of(apart.begin(), apart.end(), [&](const ntfs::Link& link) {
        return link.record == c.unreachable;
      }));
    }
  }
}

// A volume of one sector, by its boot sector's word: the MFT's bitmap is then read as zero bytes,
// which once handed a null buffer to a copy (undefined behaviour, caught by the sanitizers that
// run these tests). The pass ends at once and says why nothing is listed.
TEST_F(NtfsHostile, AVolumeOfOneSectorLoadsNothingAndSaysWhy) {
  std::vector<std::byte> copy(*image_);
  Put(copy, 0x28, 1, 8);
  const Loaded loaded = Load(copy);
  ASSERT_TRUE(loaded.volume) << loaded.openError;
  EXPECT_FALSE(loaded.problems.empty());
  EXPECT_TRUE(ListAll(*loaded.volume).empty());
}

TEST_F(NtfsHostile, ImpossibleBootSectorsAreRefusedWithOneSentence) {
  struct Case {
    const char* name;
    std::size_t at;
    std::uint64_t value;
    int width;
    const char* error;
  };
  const Case cases[] = {
      // 2^(256 - 0x81): an exponent of 127, which no shift may take.
      {"cluster byte 0x81", 0x0D, 0x81, 1, "impossible sector or cluster sizes"},
      {"cluster byte 0xBF", 0x0D, 0xBF, 1, "impossible sector or cluster sizes"},
      {"cluster byte 0", 0x0D, 0, 1, "impossible sector or cluster sizes"},
      {"sector size 0", 0x0B, 0, 2, "impossible sector or cluster sizes"},
      {"record size byte 0x80", 0x40, 0x80, 1, "impossible MFT record size"},
      {"record size 256 bytes", 0x40, 0xF8, 1, "impossible MFT record size"},
      {"MFT at the last cluster", 0x30, ~0ull, 8, "MFT outside the volume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> copy(*image_);
    Put(copy, c.at, c.value, c.width);
    const Loaded loaded = Load(copy);
    EXPECT_FALSE(loaded.volume);
    EXPECT_NE(loaded.openError.find(c.error), std::string::npos) << loaded.openError;
  }
}

TEST_F(NtfsHostile, LyingPartitionTablesEndAtOnce) {
  constexpr std::size_t kDisk = 64 * 1024;
  struct Case {
    const char* name;
    std::function<void(std::vector<std::byte>&)> table;
  };
  const Case cases[] = {
      {"extended partition pointing at itself",
       [](auto& d) {
         Put(d, 0x1BE + 4, 0x05, 1);
         Put(d, 0x1BE + 8, 0, 4);
       }},
      {"entry past the end of the disk",
       [](auto& d) {
         Put(d, 0x1BE + 4, 0x07, 1);
         Put(d, 0x1BE + 8, 0xFFFFFFFF, 4);
       }},
      {"overlapping entries",
       [](auto& d) {
         for (int i = 0; i < 4; ++i) {
           Put(d, 0x1BE + 16 * i + 4, 0x07, 1);
           Put(d, 0x1BE + 16 * i + 8, 1, 4);
         }
       }},
      {"GPT with 2^32 entries of 2^32 bytes",
       [](auto& d) {
         Put(d, 0x1BE + 4, 0xEE, 1);
         std::memcpy(d.data() + 512, "EFI PART", 8);
         Put(d, 512 + 0x48, 2, 8);
         Put(d, 512 + 0x50, 0xFFFFFFFF, 4);
         Put(d, 512 + 0x54, 0xFFFFFFFF, 4);
       }},
      {"GPT entries past the end of the disk",
       [](auto& d) {
         Put(d, 0x1BE + 4, 0xEE, 1);
         std::memcpy(d.data() + 512, "EFI PART", 8);
         Put(d, 512 + 0x48, 1ull << 39, 8);
         Put(d, 512 + 0x50, 128, 4);
         Put(d, 512 + 0x54, 128, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> disk(kDisk);
    Put(disk, 0x1FE, 0xAA55, 2);
    c.table(disk);
    std::uint64_t start = 0;
    std::string error;
    EXPECT_FALSE(ntfs::FindNtfsStart(MemoryReader(disk), start, error));
    EXPECT_NE(error.find("neither an NTFS volume"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tessaline::test
