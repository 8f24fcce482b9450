// The hashing library's own speed, with no reading: what tools/bench/scan sets beside the cost
// of --hash. Hashes MIB mebibytes held in memory, fed in the pieces the scan feeds, with each
// algorithm named, and prints key=value lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "streams/StreamHashes.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: hash-speed MIB ALG...\n");
    return 2;
  }
  const std::size_t mebibytes = std::strtoul(argv[1], nullptr, 10);
  std::vector<tessaline::HashAlgorithm> algorithms;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    const auto algorithm = tessaline::HashAlgorithmNamed(std::wstring(name.begin(), name.end()));
    if (!algorithm) {
      std::fprintf(stderr, "hash-speed: unknown hash %s\n", argv[i]);
      return 2;
    }
    algorithms.push_back(*algorithm);
  }
  std::vector<unsigned char> piece(1 << 16);
  for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<unsigned char>(i * 131);
  const auto start = std::chrono::steady_clock::now();
  tessaline::StreamHashes hashes(algorithms);
  for (std::size_t done = 0; done < (mebibytes << 20); done += piece.size()) {
    if (!hashes.Add(piece.data(), piece.size())) return 1;
  }
  const std::vector<std::string> digests = hashes.Finish();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (digests.size() != algorithms.size()) return 1;
  std::printf("hash_seconds=%.3f\n", seconds);
  std::printf("hash_mib_per_second=%.0f\n", mebibytes / seconds);
  return 0;
}
