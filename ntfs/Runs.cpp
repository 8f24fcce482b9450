#include "ntfs/Runs.h"

#include <algorithm>

#include "ntfs/Bytes.h"

namespace tessaline::ntfs {

bool DecodeRuns(std::span<const std::byte> pairs, std::uint64_t firstVcn, std::vector<Run>& runs,
                std::string& error) {
  std::uint64_t vcn = firstVcn;
  std::int64_t lcn = 0;
  std::size_t at = 0;
  while (at < pairs.size()) {
    const std::uint8_t header = Le8(pairs, at);
    if (header == 0) return true;
    const std::size_t lengthBytes = header & 0x0F;
    const std::size_t offsetBytes = header >> 4;
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 ||
        at + 1 + lengthBytes + offsetBytes > pairs.size()) {
      error = "data run at byte " + std::to_string(at) + " is malformed";
      return false;
    }
    const std::uint64_t length = LoadLe(pairs, at + 1, lengthBytes);
    if (length == 0 || length > (1ull << 48) || vcn > (1ull << 56)) {
      error = "data run at byte " + std::to_string(at) + " has an impossible length";
      return false;
    }
    Run run{.vcn = vcn, .length = length, .lcn = Run::kSparse};
    if (offsetBytes > 0) {
      std::uint64_t raw = LoadLe(pairs, at + 1 + lengthBytes, offsetBytes);
      // Sign-extend the offset from its stored width.
      if (offsetBytes < 8 && (raw >> (8 * offsetBytes - 1)) != 0) raw |= ~0ull << (8 * offsetBytes);
      const auto delta = static_cast<std::int64_t>(raw);
      if ((delta > 0 && lcn > INT64_MAX / 2 - delta) || lcn + delta < 0) {
        error = "data run at byte " + std::to_string(at) + " points outside the volume";
        return false;
      }
      lcn += delta;
      run.lcn = lcn;
    }
    runs.push_back(run);
    vcn += length;
    at += 1 + lengthBytes + offsetBytes;
  }
  // Mapping pairs end with a 0 byte; running off the attribute without one is also accepted, as
  // the last pair was whole.
  return true;
}

// A chunk is a 16-bit header (bits 0-11: chunk bytes after the header less one; bit 15: the
// chunk is compressed) and at most 4096 bytes of output. In a compressed chunk every flag byte
// announces eight tokens: a literal byte (bit 0) or a two-byte back reference (bit 1) whose split
// between offset and length depends on how far into the chunk the output is.
bool DecompressLznt1(std::span<const std::byte> in, std::span<std::byte> out) {
  constexpr std::size_t kChunk = 4096;
  std::fill(out.begin(), out.end(), std::byte{0});
  std::size_t at = 0;
  std::size_t chunkStart = 0;
  while (at + 2 <= in.size() && chunkStart < out.size()) {
    const std::uint16_t header = Le16(in, at);
    if (header == 0) return true;
    const std::size_t size = (header & 0x0FFF) + 1;
    at += 2;
    if (size > in.size() - at) return false;
    const std::span<const std::byte> chunk = in.subspan(at, size);
    at += size;
    const std::size_t room = std::min(kChunk, out.size() - chunkStart);
    std::span<std::byte> dest = out.subspan(chunkStart, room);
    if ((header & 0x8000) == 0) {
      std::copy_n(chunk.begin(), std::min(chunk.size(), dest.size()), dest.begin());
    } else {
      std::size_t pos = 0;
      std::size_t c = 0;
      while (c < chunk.size() && pos < dest.size()) {
        const std::uint8_t flags = Le8(chunk, c++);
        for (int bit = 0; bit < 8 && c < chunk.size() && pos < dest.size(); ++bit) {
          if ((flags & (1 << bit)) == 0) {
            dest[pos++] = chunk[c++];
            continue;
          }
          if (c + 2 > chunk.size()) return false;
          const std::uint16_t token = Le16(chunk, c);
          c += 2;
          unsigned shift = 12;
          for (std::size_t i = pos - 1; i >= 0x10 && pos > 0; i >>= 1) --shift;
          const std::size_t back = (token >> shift) + 1;
          const std::size_t length = (token & ((1u << shift) - 1)) + 3;
          if (back > pos) return false;
          for (std::size_t k = 0; k < length && pos < dest.size(); ++k, ++pos) {
            dest[pos] = dest[pos - back];
          }
        }
      }
    }
    chunkStart += kChunk;
  }
  return true;
}

}  // namespace tessaline::ntfs
