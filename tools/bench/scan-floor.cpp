// The floor for tools/bench/scan: only the work no stream scanner can avoid on ntfs-3g. Per
// directory entry one readdir step and one getxattr(ntfs.streams.list); per stream one stat, one
// open and one read of its first 4 KiB (what the two probes need at least). Dot folders are not
// entered, as the walker does not enter them. Prints key=value lines.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "PeakMemory.h"

namespace {

struct Totals {
  unsigned long entries = 0;
  unsigned long streams = 0;
};

void Walk(const std::string& folder, Totals& totals, std::vector<char>& list, std::vector<char>& block) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    ++totals.entries;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      isDir = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    const ssize_t size = getxattr(path.c_str(), "ntfs.streams.list", list.data(), list.size());
    for (ssize_t i = 0; size > 0 && i < size;) {
      const std::string stream(list.data() + i);
      i += static_cast<ssize_t>(stream.size()) + 1;
      const std::string streamPath = path + ":" + stream;
      struct stat st {};
      stat(streamPath.c_str(), &st);
      const int fd = open(streamPath.c_str(), O_RDONLY);
      if (fd >= 0) {
        if (read(fd, block.data(), block.size()) < 0) std::perror("read");
        close(fd);
      }
      ++totals.streams;
    }
    if (isDir && name[0] != '.') Walk(path, totals, list, block);
  }
  closedir(dir);
}


}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan-floor /posix/folder\n");
    return 2;
  }
  std::vector<char> list(64 * 1024 + 1);
  std::vector<char> block(4096);
  Totals totals;
  const auto start = std::chrono::steady_clock::now();
  Walk(argv[1], totals, list, block);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("floor_seconds=%.3f\n", seconds);
  std::printf("floor_entries=%lu\n", totals.entries);
  std::printf("floor_streams=%lu\n", totals.streams);
  std::printf("floor_peak_kib=%ld\n", PeakKib());
  return 0;
}
