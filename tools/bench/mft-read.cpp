// What reading a volume's $MFT cannot cost less than, for tools/bench/scan: its byte ranges
// (OFFSET:LENGTH, in the order given) read out of the image with pread in 1 MiB pieces into one
// buffer, nothing parsed. Prints key=value lines.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mft-read IMAGE OFFSET:LENGTH ...\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const int image = open(argv[1], O_RDONLY);
  if (image < 0) {
    std::perror(argv[1]);
    return 1;
  }
  constexpr std::size_t kPiece = 1 << 20;
  std::vector<char> buffer(kPiece);
  unsigned long long total = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string range = argv[i];
    const std::size_t colon = range.find(':');
    unsigned long long offset = std::strtoull(range.substr(0, colon).c_str(), nullptr, 10);
    unsigned long long left = std::strtoull(range.substr(colon + 1).c_str(), nullptr, 10);
    while (left > 0) {
      const std::size_t want = left < kPiece ? left : kPiece;
      const ssize_t got = pread(image, buffer.data(), want, static_cast<off_t>(offset));
      if (got <= 0) {
        std::perror("pread");
        return 1;
      }
      offset += static_cast<unsigned long long>(got);
      left -= static_cast<unsigned long long>(got);
      total += static_cast<unsigned long long>(got);
    }
  }
  close(image);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("mft_read_seconds=%.4f\n", seconds);
  std::printf("mft_read_bytes=%llu\n", total);
  return 0;
}
