// The floor for tools/bench/scan: the fewest trips through ntfs-3g that any stream lister can
// make. Per folder one open and its getdents; per entry one getxattr(ntfs.streams.list), by a
// name relative to the folder (the process stands in it), so no path is walked again; the entry's
// type comes with the directory entry. Per stream one fstatat for its size, and one open and one
// 4 KiB read for what the two probes need at least. Dot folders are not entered, as the walker
// does not enter them. Prints key=value lines.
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

// `folder` is an open directory descriptor, which this call consumes.
void Walk(int folder, Totals& totals, std::vector<char>& list, std::vector<char>& block) {
  DIR* dir = fdopendir(folder);
  if (dir == nullptr) {
    close(folder);
    return;
  }
  std::vector<std::string> subfolders;
  if (fchdir(folder) != 0) std::perror("fchdir");
  while (const dirent* entry = readdir(dir)) {
    ++totals.entries;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      isDir = fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    const ssize_t size = getxattr(name.c_str(), "ntfs.streams.list", list.data(), list.size());
    for (ssize_t i = 0; size > 0 && i < size;) {
      const std::string stream(list.data() + i);
      i += static_cast<ssize_t>(stream.size()) + 1;
      const std::string streamName = name + ":" + stream;
      struct stat st {};
      fstatat(folder, streamName.c_str(), &st, 0);
      const int fd = openat(folder, streamName.c_str(), O_RDONLY);
      if (fd >= 0) {
        if (read(fd, block.data(), block.size()) < 0) std::perror("read");
        close(fd);
      }
      ++totals.streams;
    }
    // Entered after the listing, in the order met, so the walk holds one directory stream per
    // level, as the walker does.
    if (isDir && name[0] != '.') subfolders.push_back(name);
  }
  for (const std::string& sub : subfolders) {
    const int child = openat(folder, sub.c_str(), O_RDONLY | O_DIRECTORY);
    if (child >= 0) Walk(child, totals, list, block);
    if (fchdir(folder) != 0) std::perror("fchdir");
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
  const int top = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (top < 0) {
    std::perror(argv[1]);
    return 1;
  }
  Walk(top, totals, list, block);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("floor_seconds=%.3f\n", seconds);
  std::printf("floor_entries=%lu\n", totals.entries);
  std::printf("floor_streams=%lu\n", totals.streams);
  std::printf("floor_peak_kib=%ld\n", PeakKib());
  return 0;
}
