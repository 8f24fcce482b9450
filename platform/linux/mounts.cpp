// /proc/self/mounts: "source point type options dump pass", with blanks, tabs, newlines and
// backslashes inside a field written as a backslash and three octal digits.
#include "platform/linux/mounts.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tessaline::platform {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() + 1 && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ReadMounts() {
  std::vector<MountEntry> mounts;
  std::ifstream table("/proc/self/mounts");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    MountEntry entry;
    if (!(fields >> entry.source >> entry.point >> entry.type)) continue;
    entry.source = Unescape(entry.source);
    entry.point = Unescape(entry.point);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

// "id parent major:minor root point options [optional fields…] - type source super-options".
std::vector<MountEntry> ReadMountInfo() {
  std::vector<MountEntry> mounts;
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, field;
    MountEntry entry;
    if (!(fields >> id >> parent >> numbers >> entry.root >> entry.point)) continue;
    while (fields >> field && field != "-") {
    }
    if (!(fields >> entry.type >> entry.source)) continue;
    entry.root = Unescape(entry.root);
    entry.point = Unescape(entry.point);
    entry.source = Unescape(entry.source);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

MountTableWatch::MountTableWatch()
    : fd_(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

MountTableWatch::~MountTableWatch() {
  if (fd_ >= 0) close(fd_);
}

bool MountTableWatch::Changed() {
  if (fd_ < 0) return true;
  // The kernel marks the file with POLLPRI | POLLERR once for each change after the last poll.
  pollfd watch{fd_, POLLPRI, 0};
  const bool changed = poll(&watch, 1, 0) != 0 || first_;
  first_ = false;
  return changed;
}

bool IsMountedOver(const struct statx& entry, dev_t parent) {
  if (!S_ISDIR(entry.stx_mode)) return false;
  if (makedev(entry.stx_dev_major, entry.stx_dev_minor) != parent) return true;
  return (entry.stx_attributes_mask & entry.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

std::wstring MountedVolumeName(const struct statx& root) {
  char text[64];
  std::snprintf(text, sizeof text, "\\\\?\\Volume{%08x-%04x-%04x-0000-000000000000}\\",
                root.stx_dev_major, root.stx_dev_minor >> 16, root.stx_dev_minor & 0xFFFFu);
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace tessaline::platform
