// libFuzzer target: the raw NTFS reader over a volume as a damaged or hostile disk could hold it.
// The input's first byte picks what it controls:
//   records     records 1, 2, … of a small volume whose boot sector and $MFT record are made here
//               (so every input reaches the record loop);
//   boot        also the boot sector's geometry fields and record 0's header and $DATA attribute
//               (sizes, runs), so the MFT's own claims are hostile too;
//   partitions  the first two sectors of a disk (MBR, GPT header and entries) in front of the
//               volume at sector 128, found through them;
//   mft file    the records alone, read as a bare $MFT.
// The byte's next choice loads deleted records too.
// Each record is given valid fixups when its update sequence array fits, so the fuzzer reaches
// the attributes behind them. Then the volume is loaded and walked as a scan walks it: from the
// root, each folder once, the first bytes of every stream read, then the records kept apart as
// unreachable. No input may crash, hang or leak, and every record listed must be one the loader
// kept.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "ntfs/Partitions.h"
#include "ntfs/Record.h"
#include "ntfs/Volume.h"

namespace {

constexpr std::size_t kRecord = 1024;
constexpr std::size_t kSector = 512;
constexpr std::size_t kMftOffset = 4 * kSector;  // cluster 4, clusters of one sector
constexpr std::size_t kMaxRecords = 256;

void Put(std::vector<std::byte>& b, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::byte>(v >> (8 * i));
}
std::uint64_t Get(std::span<const std::byte> b, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width; i-- > 0;) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

// Writes the update sequence into a record whose array fits, as the disk would hold it.
void Protect(std::span<std::byte> record) {
  const std::size_t array = Get(record, 4, 2);
  const std::size_t count = Get(record, 6, 2);
  if (count != kRecord / kSector + 1 || array % 2 != 0 || array + 2 * count > kSector - 2) return;
  for (std::size_t s = 0; s < kRecord / kSector; ++s) {
    const std::size_t tail = (s + 1) * kSector - 2;
    record[array + 2 + 2 * s] = record[tail];
    record[array + 3 + 2 * s] = record[tail + 1];
    record[tail] = record[array];
    record[tail + 1] = record[array + 1];
  }
}

std::vector<std::byte> MakeImage(const std::uint8_t* bytes, std::size_t size) {
  const std::size_t records = std::min(kMaxRecords, 1 + (size + kRecord - 1) / kRecord);
  std::vector<std::byte> image(kMftOffset + records * kRecord);
  // Boot sector: 512-byte sectors and clusters, 1 KiB records, the MFT at cluster 4.
  std::memcpy(image.data() + 3, "NTFS    ", 8);
  Put(image, 0x0B, kSector, 2);
  Put(image, 0x0D, 1, 1);
  Put(image, 0x28, image.size() / kSector, 8);
  Put(image, 0x30, kMftOffset / kSector, 8);
  Put(image, 0x40, 0xF6, 1);  // 2^10 bytes per record
  Put(image, 0x1FE, 0xAA55, 2);
  // Record 0, $MFT: one unnamed non-resident $DATA over every record.
  std::vector<std::byte> mft(kRecord);
  std::memcpy(mft.data(), "FILE", 4);
  Put(mft, 0x04, 0x30, 2);
  Put(mft, 0x06, 3, 2);
  Put(mft, 0x10, 1, 2);
  Put(mft, 0x14, 0x38, 2);
  Put(mft, 0x16, 1, 2);
  Put(mft, 0x1C, kRecord, 4);
  const std::size_t a = 0x38;
  const std::size_t clusters = records * kRecord / kSector;
  Put(mft, a + 0x00, tessaline::ntfs::kData, 4);
  Put(mft, a + 0x04, 0x48, 4);
  Put(mft, a + 0x08, 1, 1);
  Put(mft, a + 0x18, clusters - 1, 8);
  Put(mft, a + 0x20, 0x40, 2);
  Put(mft, a + 0x28, records * kRecord, 8);
  Put(mft, a + 0x30, records * kRecord, 8);
  Put(mft, a + 0x38, records * kRecord, 8);
  Put(mft, a + 0x40, 0x12, 1);
  Put(mft, a + 0x41, clusters, 2);
  Put(mft, a + 0x43, kMftOffset / kSector, 1);
  Put(mft, a + 0x48, 0xFFFFFFFF, 4);
  Put(mft, 0x18, a + 0x50, 4);
  Protect(mft);
  std::memcpy(image.data() + kMftOffset, mft.data(), kRecord);
  const std::size_t copied = std::min(size, (records - 1) * kRecord);
  std::memcpy(image.data() + kMftOffset + kRecord, bytes, copied);
  for (std::size_t r = 1; r < records; ++r) {
    Protect(std::span<std::byte>(image).subspan(kMftOffset + r * kRecord, kRecord));
  }
  return image;
}


enum class Mode { kRecords, kBoot, kPartitions, kMftFile };

// The boot sector's geometry (0x0B-0x4F) and record 0 from its update sequence array through
// its first attribute's runs (0x04-0x9F), overwritten from the input.
constexpr std::size_t kBootFields = 0x50 - 0x0B;
constexpr std::size_t kRecordZeroFields = 0xA0 - 0x04;
constexpr std::size_t kVolumeSector = 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace tessaline::ntfs;
  if (size == 0) return 0;
  const auto mode = static_cast<Mode>(bytes[0] % 4);
  const bool deleted = (bytes[0] / 4) % 2 != 0;
  ++bytes;
  --size;
  std::vector<std::uint8_t> header;  // the boot fields and record 0, or the partition sectors
  const std::size_t headerBytes =
      mode == Mode::kBoot ? kBootFields + kRecordZeroFields : mode == Mode::kPartitions ? 1024 : 0;
  const std::size_t taken = std::min(size, headerBytes);
  header.assign(bytes, bytes + taken);
  header.resize(headerBytes);
  bytes += taken;
  size -= taken;
  // The record parser alone, on the first record as given (no fixups made for it).
  {
    std::vector<std::byte> record(kRecord);
    std::memcpy(record.data(), bytes, std::min(size, kRecord));
    Record parsed;
    std::string error;
    if (PrepareRecord(record, error) && ParseRecord(record, parsed, error)) {
      for (const Attribute& attribute : parsed.attributes) {
        FileName name;
        std::vector<ListEntry> entries;
        std::vector<Run> runs;
        if (attribute.type == kFileName) ParseFileName(attribute.value, name);
        if (attribute.type == kAttributeList) ParseAttributeList(attribute.value, entries, error);
        if (!attribute.resident) DecodeRuns(attribute.runs, attribute.lowestVcn, runs, error);
        std::vector<std::byte> unit(16 * 4096);
        DecompressLznt1(attribute.value, unit);
      }
    }
  }
  // The whole reader over a volume made of the input's records.
  std::vector<std::byte> image = MakeImage(bytes, size);
  if (mode == Mode::kBoot) {
    std::memcpy(image.data() + 0x0B, header.data(), kBootFields);
    std::span<std::byte> mft(image.data() + kMftOffset, kRecord);
    std::memcpy(mft.data() + 0x04, header.data() + kBootFields, kRecordZeroFields);
    Protect(mft);
  } else if (mode == Mode::kPartitions) {
    std::vector<std::byte> disk(kVolumeSector * kSector + image.size());
    std::memcpy(disk.data(), header.data(), header.size());
    std::memcpy(disk.data() + kVolumeSector * kSector, image.data(), image.size());
    image = std::move(disk);
  } else if (mode == Mode::kMftFile) {
    image.erase(image.begin(), image.begin() + kMftOffset);
  }
  const ReadAt read = [&image](std::uint64_t offset, std::span<std::byte> out) {
    if (offset > image.size() || out.size() > image.size() - offset) return false;
    std::memcpy(out.data(), image.data() + offset, out.size());
    return true;
  };
  std::string error;
  std::uint64_t start = 0;
  if (mode == Mode::kPartitions && !FindNtfsStart(read, start, error)) return 0;
  const auto volume = mode == Mode::kMftFile ? Volume::OpenMftFile(read, error)
                                              : Volume::Open(read, start, error);
  if (!volume) return 0;
  volume->Load(
      [](const std::string& problem) {
        if (problem.empty()) __builtin_trap();
      },
      {}, LoadOptions{.deleted = deleted});
  std::vector<std::uint32_t> folders{Volume::kRootRecord};
  std::vector<bool> seen(volume->RecordCount() + 1, false);
  while (!folders.empty()) {
    const std::uint32_t folder = folders.back();
    folders.pop_back();
    if (folder >= seen.size() || seen[folder]) continue;
    seen[folder] = true;
    for (const Link& link : volume->Children(folder)) {
      if (link.record >= volume->RecordCount()) __builtin_trap();
      if (!volume->Streams(link.record).empty()) volume->Times(link.record, &link);
      for (const StreamInfo& stream : volume->Streams(link.record)) {
        Content content;
        std::vector<std::byte> head(std::min<std::uint64_t>(stream.size, 4096));
        if (volume->OpenStream(stream, content, error)) content.Read(0, head, error);
      }
      if (volume->IsDirectory(link.record)) folders.push_back(link.record);
    }
  }
  for (const Link& link : volume->Unreachable()) {
    if (link.record >= volume->RecordCount() ||
        (volume->Streams(link.record).empty() && !volume->IsDirectory(link.record))) {
      __builtin_trap();
    }
  }
  return 0;
}
