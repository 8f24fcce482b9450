// MBR: four 16-byte entries at 0x1BE (0x04 type, 0x08 first sector), 55 AA at 0x1FE; type 0xEE
// marks a protective MBR in front of a GPT. GPT: "EFI PART" header in the second sector (0x48
// first sector of the entries, 0x50 their count, 0x54 their size); each entry holds its type
// GUID (all zeros: unused) and at 0x20 its first sector.
#include "ntfs/Partitions.h"

#include <cstring>
#include <vector>

#include "ntfs/Bytes.h"

namespace tessaline::ntfs {
namespace {

constexpr std::uint64_t kSector = 512;
constexpr std::uint32_t kMaxGptEntries = 1024;

bool IsNtfsAt(const ReadAt& read, std::uint64_t offset) {
  std::vector<std::byte> sector(512);
  Geometry geometry;
  std::string ignored;
  return read(offset, sector) && ParseBootSector(sector, geometry, ignored);
}

bool FromGpt(const ReadAt& read, std::uint64_t& start) {
  std::vector<std::byte> header(kSector);
  if (!read(kSector, header) || std::memcmp(header.data(), "EFI PART", 8) != 0) return false;
  const std::uint64_t entriesAt = Le64(header, 0x48);
  const std::uint32_t count = std::min(Le32(header, 0x50), kMaxGptEntries);
  const std::uint32_t size = Le32(header, 0x54);
  if (size < 0x28 || size > 4096 || entriesAt > (1ull << 40)) return false;
  std::vector<std::byte> entry(size);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!read(entriesAt * kSector + std::uint64_t{i} * size, entry)) return false;
    bool used = false;
    for (std::size_t b = 0; b < 16; ++b) used = used || entry[b] != std::byte{0};
    const std::uint64_t first = Le64(entry, 0x20);
    if (used && first < (1ull << 48) && IsNtfsAt(read, first * kSector)) {
      start = first * kSector;
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindNtfsStart(const ReadAt& read, std::uint64_t& start, std::string& error) {
  if (IsNtfsAt(read, 0)) {
    start = 0;
    return true;
  }
  std::vector<std::byte> mbr(kSector);
  if (!read(0, mbr)) {
    error = "the image is shorter than one sector";
    return false;
  }
  if (Le16(mbr, 0x1FE) == 0xAA55) {
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t entry = 0x1BE + 16 * i;
      const std::uint8_t type = Le8(mbr, entry + 4);
      const std::uint64_t first = Le32(mbr, entry + 8);
      if (type == 0xEE) {
        if (FromGpt(read, start)) return true;
      } else if (type != 0 && first != 0 && IsNtfsAt(read, first * kSector)) {
        start = first * kSector;
        return true;
      }
    }
  }
  error = "neither an NTFS volume nor a disk with an NTFS partition (MBR or GPT)";
  return false;
}

}  // namespace tessaline::ntfs
