// ntfs-3g's extended attributes: system.ntfs_attrib (the attribute word, little-endian) and
// ntfs.streams.list (stream names, UTF-8, NUL-separated, no trailing NUL).
#include "platform/linux/ntfs.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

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

std::optional<std::vector<std::wstring>> ListNtfsStreams(const std::string& hostPath) {
  std::string buffer;
  for (;;) {
    const ssize_t size = lgetxattr(hostPath.c_str(), kStreamList, nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA) return std::vector<std::wstring>{};
      return std::nullopt;
    }
    buffer.resize(static_cast<std::size_t>(size));
    if (size == 0) return std::vector<std::wstring>{};
    const ssize_t read = lgetxattr(hostPath.c_str(), kStreamList, buffer.data(), buffer.size());
    if (read >= 0) {
      buffer.resize(static_cast<std::size_t>(read));
      break;
    }
    if (errno != ERANGE) return std::nullopt;  // the list grew between the two calls: again
  }
  std::vector<std::wstring> names;
  std::size_t start = 0;
  while (start <= buffer.size()) {
    const std::size_t end = buffer.find('\0', start);
    const std::string name = buffer.substr(start, end == std::string::npos ? end : end - start);
    if (!name.empty()) names.push_back(FromUtf8(name));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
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
