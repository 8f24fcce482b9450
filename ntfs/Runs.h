// Where a non-resident attribute's clusters are: its data runs ("mapping pairs"), and LZNT1, the
// compression NTFS applies per compression unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessaline::ntfs {

// `length` clusters from virtual cluster `vcn` lie at logical cluster `lcn`, or nowhere (a hole
// that reads as zeros) when `lcn` is kSparse.
struct Run {
  static constexpr std::int64_t kSparse = -1;
  std::uint64_t vcn = 0;
  std::uint64_t length = 0;
  std::int64_t lcn = kSparse;
};

// Appends the runs of one extent that starts at `firstVcn`. Each pair is a header byte (low
// nibble: bytes of the length, high nibble: bytes of the signed offset from the previous run's
// cluster, none for a hole) and the two fields; a 0 byte ends the list. False (with `error` set)
// when a pair runs past the bytes, a length is 0 or a cluster falls before the volume's start.
bool DecodeRuns(std::span<const std::byte> pairs, std::uint64_t firstVcn, std::vector<Run>& runs,
                std::string& error);

// Decompresses one LZNT1 compression unit into `out` (its full size; what the chunks do not
// cover stays zero). False when a chunk or a back reference points outside its bounds.
bool DecompressLznt1(std::span<const std::byte> in, std::span<std::byte> out);

}  // namespace tessaline::ntfs
