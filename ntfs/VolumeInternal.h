// What the volume's own source files share and nobody else needs: a record's state bits in the
// tables, the pass's limits, and the wording of problems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessaline::ntfs::detail {

inline constexpr std::uint8_t kBase = 0x01;
inline constexpr std::uint8_t kDirectory = 0x02;
inline constexpr std::uint8_t kMountPoint = 0x04;
inline constexpr std::uint8_t kDeleted = 0x08;
inline constexpr std::uint8_t kVolumeMountPoint = 0x10;  // with kMountPoint: another volume
inline constexpr std::uint8_t kHasList = 0x20;           // it carries an attribute list
inline constexpr std::uint8_t kListOutside = 0x40;       // ... held in clusters, not in the record
inline constexpr std::uint8_t kNoStreams = 0x80;         // its list names no named data stream
// No MFT of a real volume reaches this many records (the bitmap alone would be 512 MiB).
inline constexpr std::uint64_t kMaxRecords = 1ull << 32;
// No real attribute list nears this size.
inline constexpr std::uint64_t kMaxListBytes = 1 << 24;

inline std::string RecordProblem(std::uint64_t number, const std::string& what) {
  return "MFT record " + std::to_string(number) + ": " + what;
}
// The two kinds of failure are told apart: the disk did not give the bytes, or they do not add up.
inline std::string Unreadable(std::uint64_t number, const std::string& why) {
  return "MFT record " + std::to_string(number) + " cannot be read: " + why;
}
inline std::string Damaged(std::uint64_t number, const std::string& why) {
  return "MFT record " + std::to_string(number) + " is damaged: " + why;
}

}  // namespace tessaline::ntfs::detail
