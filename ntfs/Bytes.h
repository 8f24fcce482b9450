// Little-endian fields read from bytes the volume handed us. Every read is bounds-checked by the
// caller before it is made; these helpers only assemble the value, so they never fault on an
// unaligned field.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tessaline::ntfs {

inline std::uint64_t LoadLe(std::span<const std::byte> bytes, std::size_t offset,
                            std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
  }
  return value;
}
inline std::uint8_t Le8(std::span<const std::byte> b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]);
}
// The pass reads millions of fields: on a little-endian machine (both targets) a field is its
// bytes as they stand, copied whole.
template <class T>
inline T LoadField(std::span<const std::byte> b, std::size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    T value;
    std::memcpy(&value, b.data() + at, sizeof value);
    return value;
  } else {
    return static_cast<T>(LoadLe(b, at, sizeof(T)));
  }
}
inline std::uint16_t Le16(std::span<const std::byte> b, std::size_t at) {
  return LoadField<std::uint16_t>(b, at);
}
inline std::uint32_t Le32(std::span<const std::byte> b, std::size_t at) {
  return LoadField<std::uint32_t>(b, at);
}
inline std::uint64_t Le64(std::span<const std::byte> b, std::size_t at) {
  return LoadField<std::uint64_t>(b, at);
}

// A file reference: the record number in the low 48 bits, its sequence number in the high 16.
inline std::uint64_t RecordOf(std::uint64_t reference) { return reference & 0xFFFF'FFFF'FFFFull; }
inline std::uint16_t SequenceOf(std::uint64_t reference) {
  return static_cast<std::uint16_t>(reference >> 48);
}

}  // namespace tessaline::ntfs
