// ntfs-3g's extended attributes: system.ntfs_attrib (the attribute word, little-endian) and
// ntfs.streams.list (stream names, UTF-8, NUL-separated, no trailing NUL).
#include "platform/linux/ntfs.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string_view>
#include <unordered_set>

#include "platform/linux/unicode.h"

namespace tessaline::platform {
namespace {

constexpr const char* kAttributeWord = "system.ntfs_attrib";
constexpr const char* kStreamList = "ntfs.streams.list";

}  // namespace

std::optional<DWORD> ReadNtfsAttributes(const std::string& posixPath) {
  unsigned char bytes[4] = {};
  if (lgetxattr(posixPath.c_str(), kAttributeWord, bytes, sizeof bytes) != sizeof bytes) {
    return std::nullopt;
  }
  return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
         static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

int WriteNtfsAttributes(const std::string& posixPath, DWORD attributes) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(attributes), static_cast<unsigned char>(attributes >> 8),
      static_cast<unsigned char>(attributes >> 16), static_cast<unsigned char>(attributes >> 24)};
  return lsetxattr(posixPath.c_str(), kAttributeWord, bytes, sizeof bytes, 0) == 0 ? 0 : errno;
}

int ReadXattr(const std::string& posixPath, const char* name, std::string& value) {
  // Most values (stream lists, security descriptors) are small: one read into a local buffer
  // answers them, where asking for the size first would cost a second trip through FUSE.
  char small[1024];
  const ssize_t first = lgetxattr(posixPath.c_str(), name, small, sizeof small);
  if (first >= 0) {
    value.assign(small, static_cast<std::size_t>(first));
    return 0;
  }
  if (errno != ERANGE) return errno;
  for (;;) {
    const ssize_t size = lgetxattr(posixPath.c_str(), name, nullptr, 0);
    if (size < 0) return errno;
    value.resize(static_cast<std::size_t>(size));
    if (size == 0) return 0;
    const ssize_t got = lgetxattr(posixPath.c_str(), name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;  // ERANGE: it grew between the two calls, ask again
  }
}

int ListNtfsStreamNames(const std::string& hostPath, std::vector<std::string>& names) {
  std::string list;
  const int error = ReadXattr(hostPath, kStreamList, list);
  if (error == ENODATA) return 0;
  if (error != 0) return error;
  // ntfs-3g lists a stream once for every attribute record that holds a piece of it: a stream
  // split over several MFT records comes up several times. A name is unique within its file,
  // so each name is one stream, kept in the order first seen.
  std::unordered_set<std::string_view> seen;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    const std::string_view name(list.data() + start, end - start);
    if (!name.empty() && seen.insert(name).second) names.emplace_back(name);
    start = end + 1;
  }
  return 0;
}

std::optional<DWORD> ObjectAttributes(const std::string& posixPath) {
  if (const std::optional<DWORD> word = ReadNtfsAttributes(posixPath)) {
    return *word == 0 ? FILE_ATTRIBUTE_NORMAL : *word;
  }
  struct stat info {};
  if (lstat(posixPath.c_str(), &info) != 0) return std::nullopt;
  DWORD attributes = 0;
  if (S_ISLNK(info.st_mode)) {
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    struct stat target {};
    if (stat(posixPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
  } else if (S_ISDIR(info.st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  }
  return attributes;
}

}  // namespace tessaline::platform
