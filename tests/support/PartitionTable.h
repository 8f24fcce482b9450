// The partition table in front of a disk image's one NTFS volume, for the tests of the raw
// reader's search for it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace tessaline::test {

enum class PartitionScheme { Mbr, Gpt };

// The disk's first `start` bytes, where `start` (a multiple of 512, at least 2 KiB) is where the
// NTFS volume begins: an MBR whose first entry is that NTFS partition, or a protective MBR and
// a GPT whose first entry is unused and whose second is that basic data partition, so a reader
// must walk past an empty entry to find it.
inline std::string PartitionTableBytes(PartitionScheme scheme, std::uint64_t start) {
  std::string disk(static_cast<std::size_t>(start), '\0');
  const auto put = [&disk](std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) disk[at + i] = static_cast<char>(value >> (8 * i));
  };
  const bool gpt = scheme == PartitionScheme::Gpt;
  put(0x1FE, 0xAA55, 2);
  put(0x1BE + 4, gpt ? 0xEE : 0x07, 1);
  put(0x1BE + 8, gpt ? 1 : start / 512, 4);
  if (gpt) {
    std::memcpy(disk.data() + 512, "EFI PART", 8);
    put(512 + 0x48, 2, 8);    // entries from sector 2
    put(512 + 0x50, 128, 4);  // 128 of them
    put(512 + 0x54, 128, 4);  // of 128 bytes
    put(1024 + 128, 0xEBD0A0A2, 4);
    put(1024 + 128 + 0x20, start / 512, 8);
  }
  return disk;
}

}  // namespace tessaline::test
