// GetFileInformationByHandle over fstat and ntfs-3g's attributes.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/errors.h"
#include "platform/linux/handles.h"
#include "platform/linux/ntfs.h"
#include "platform/linux/path.h"
#include "platform/win32.h"

using namespace tessaline::platform;

namespace {

constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ULL;

FILETIME FileTimeFromValue(std::uint64_t value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFU), static_cast<DWORD>(value >> 32)};
}

FILETIME FileTimeFromUnix(const struct timespec& time) {
  if (time.tv_sec < 0) return FileTimeFromValue(0);
  return FileTimeFromValue((static_cast<std::uint64_t>(time.tv_sec) + kSecondsFrom1601To1970) * 10000000ULL +
                           static_cast<std::uint64_t>(time.tv_nsec) / 100);
}

std::uint64_t LittleEndian64(const unsigned char* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// An attribute of what the handle opened, through its descriptor: a folder opened through a
// link reports the folder. A descriptor that only holds the object is read through its path.
ssize_t HandleXattr(const FileObject& file, const char* name, void* value, std::size_t size) {
  if (file.dataPending) return getxattr(DescriptorPath(file.fd).c_str(), name, value, size);
  return fgetxattr(file.fd, name, value, size);
}

// The NTFS attribute word of what the handle opened; a stream or a link opened as itself goes by
// its path.
std::optional<DWORD> HandleAttributes(const FileObject& file) {
  unsigned char word[4] = {};
  if (file.fd >= 0 && file.stream.empty() &&
      HandleXattr(file, "system.ntfs_attrib", word, sizeof word) == sizeof word) {
    const DWORD value = static_cast<DWORD>(word[0] | (word[1] << 8) | (word[2] << 16) |
                                           (static_cast<DWORD>(word[3]) << 24));
    return value == 0 ? FILE_ATTRIBUTE_NORMAL : value;
  }
  return ObjectAttributes(file.hostPath);
}

// ntfs-3g's four FILETIMEs (creation, last write, last access, change); nullopt off NTFS.
bool ReadTimes(const FileObject& file, BY_HANDLE_FILE_INFORMATION& info) {
  unsigned char times[32] = {};
  const ssize_t got = file.fd >= 0 && file.stream.empty()
                          ? HandleXattr(file, "system.ntfs_times", times, sizeof times)
                          : getxattr(file.hostPath.c_str(), "system.ntfs_times", times, sizeof times);
  if (got != sizeof times) return false;
  info.ftCreationTime = FileTimeFromValue(LittleEndian64(times));
  info.ftLastWriteTime = FileTimeFromValue(LittleEndian64(times + 8));
  info.ftLastAccessTime = FileTimeFromValue(LittleEndian64(times + 16));
  return true;
}

// The serial GetVolumeInformationW reports for the drive holding the object, so that the two
// calls agree; the device number when no drive maps the object.
DWORD VolumeSerial(const FileObject& file, dev_t device) {
  const std::wstring windowsPath = WindowsPathFromPosix(file.hostPath);
  if (windowsPath.size() >= 3) {
    const std::wstring root = windowsPath.substr(0, 3);
    DWORD serial = 0;
    if (GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
      return serial;
    }
  }
  return static_cast<DWORD>(device ^ (static_cast<std::uint64_t>(device) >> 32));
}

}  // namespace

// GetFileInformationByHandle: attributes, times, volume serial, size, link count and file index
// of an open file, directory or stream.
// Maps onto: fstat on the handle's descriptor (the object opened, links followed unless opened
// with FILE_FLAG_OPEN_REPARSE_POINT), else stat on its path; system.ntfs_attrib and
// system.ntfs_times where ntfs-3g has them. The file index is the inode number, which ntfs-3g
// takes from the MFT record number as Windows does; a stream reports its host's index and its own
// size.
// Errors: ERROR_INVALID_HANDLE for a handle that is not an open file; ERROR_INVALID_PARAMETER
// (NT's access violation, as a code) for a NULL output; stat errno through the errno table.
extern "C" BOOL GetFileInformationByHandle(HANDLE hFile,
                                           LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  const FileObject* file = LookupHandleAs<FileObject>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (lpFileInformation == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st {};
  if ((file->fd < 0 || fstat(file->fd, &st) != 0) && stat(file->posixPath.c_str(), &st) != 0) {
    return FailWithErrno(errno);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  info.dwFileAttributes = HandleAttributes(*file).value_or(
      S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
  if (!ReadTimes(*file, info)) {
    info.ftCreationTime = FileTimeFromUnix(st.st_mtim);
    info.ftLastWriteTime = FileTimeFromUnix(st.st_mtim);
    info.ftLastAccessTime = FileTimeFromUnix(st.st_atim);
  }
  info.dwVolumeSerialNumber = VolumeSerial(*file, st.st_dev);
  const auto size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFU);
  info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  const auto index = static_cast<std::uint64_t>(st.st_ino);
  info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  info.nFileIndexLow = static_cast<DWORD>(index & 0xFFFFFFFFU);
  *lpFileInformation = info;
  return TRUE;
}
