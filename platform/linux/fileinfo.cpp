// GetFileInformationByHandle and GetFileInformationByHandleEx (FileBasicInfo) over fstat and
// ntfs-3g's attributes.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/errors.h"
#include "platform/linux/handles.h"
#include "platform/linux/mounts.h"
#include "platform/linux/ntfs.h"
#include "platform/linux/path.h"
#include "platform/win32.h"
#include "platform/win32_fileinfo.h"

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

// ntfs-3g's four FILETIMEs, in its order: creation, last write, last access, MFT change. False
// off NTFS.
bool ReadNtfsTimes(const FileObject& file, std::uint64_t (&values)[4]) {
  unsigned char times[32] = {};
  ssize_t got = -1;
  if (file.fd >= 0 && file.stream.empty()) {
    got = HandleXattr(file, "system.ntfs_times", times, sizeof times);
  }
  // A stream has its host's times; a folder or link held by a path-only descriptor, which
  // answers no attribute, is read by its path, itself.
  if (got != sizeof times) {
    got = file.stream.empty()
              ? lgetxattr(file.posixPath.c_str(), "system.ntfs_times", times, sizeof times)
              : getxattr(file.hostPath.c_str(), "system.ntfs_times", times, sizeof times);
  }
  if (got != sizeof times) return false;
  for (int i = 0; i < 4; ++i) values[i] = LittleEndian64(times + 8 * i);
  return true;
}

bool ReadTimes(const FileObject& file, BY_HANDLE_FILE_INFORMATION& info) {
  std::uint64_t values[4] = {};
  if (!ReadNtfsTimes(file, values)) return false;
  info.ftCreationTime = FileTimeFromValue(values[0]);
  info.ftLastWriteTime = FileTimeFromValue(values[1]);
  info.ftLastAccessTime = FileTimeFromValue(values[2]);
  return true;
}

std::uint64_t ValueFromUnix(const struct timespec& time) {
  const FILETIME value = FileTimeFromUnix(time);
  return static_cast<std::uint64_t>(value.dwHighDateTime) << 32 | value.dwLowDateTime;
}

// The object's stat: the descriptor's, else its path's.
bool StatOf(const FileObject& file, struct stat& st) {
  return (file.fd >= 0 && fstat(file.fd, &st) == 0) || stat(file.posixPath.c_str(), &st) == 0;
}

// The serials GetVolumeInformationW gave, by the folder behind the drive, kept while the mount
// table stays as it is. Working one out takes a dozen calls (statfs, the mount table, the boot
// sector), and a walk asks for every host it reports; a mount or unmount anywhere, or a drive
// mapped to another folder, leaves nothing old in use.
class SerialCache {
 public:
  DWORD Serial(wchar_t letter, bool& known) {
    const std::string root = DriveRoot(letter);
    std::lock_guard lock(mutex_);
    if (watch_.Changed()) serials_.clear();
    if (const auto found = serials_.find(root); found != serials_.end()) {
      known = true;
      return found->second;
    }
    const wchar_t path[] = {letter, L':', L'\\', L'\0'};
    DWORD serial = 0;
    known = GetVolumeInformationW(path, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) != FALSE;
    if (known) serials_[root] = serial;
    return serial;
  }

 private:
  std::mutex mutex_;
  MountTableWatch watch_;
  std::map<std::string, DWORD> serials_;
};

// The serial GetVolumeInformationW reports for the drive holding the object, so that the two
// calls agree; the device number when no drive maps the object.
DWORD VolumeSerial(const FileObject& file, dev_t device) {
  static SerialCache cache;
  const std::wstring windowsPath = WindowsPathFromPosix(file.hostPath);
  if (windowsPath.size() >= 3) {
    bool known = false;
    const DWORD serial = cache.Serial(windowsPath[0], known);
    if (known) return serial;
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
  if (!StatOf(*file, st)) return FailWithErrno(errno);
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

// GetFileInformationByHandleEx, for FileBasicInfo alone: the four times and the attribute word
// of an open file, directory or stream (a stream reports its host's times, as on Windows).
// Maps onto: system.ntfs_times where ntfs-3g has it (creation, last write, last access, MFT
// change); elsewhere fstat (creation and last write from st_mtim, last access from st_atim,
// change from st_ctim); the attribute word as GetFileInformationByHandle reports it.
// Errors: ERROR_INVALID_HANDLE for a handle that is not an open file; ERROR_INVALID_PARAMETER
// for another class or a NULL buffer; ERROR_BAD_LENGTH for a buffer smaller than
// FILE_BASIC_INFO; stat errno through the errno table.
extern "C" BOOL GetFileInformationByHandleEx(HANDLE hFile,
                                             FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                             LPVOID lpFileInformation, DWORD dwBufferSize) {
  const FileObject* file = LookupHandleAs<FileObject>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (FileInformationClass != FileBasicInfo || lpFileInformation == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (dwBufferSize < sizeof(FILE_BASIC_INFO)) return Fail(ERROR_BAD_LENGTH);
  struct stat st {};
  if (!StatOf(*file, st)) return FailWithErrno(errno);
  std::uint64_t times[4] = {};
  if (!ReadNtfsTimes(*file, times)) {
    times[0] = times[1] = ValueFromUnix(st.st_mtim);
    times[2] = ValueFromUnix(st.st_atim);
    times[3] = ValueFromUnix(st.st_ctim);
  }
  FILE_BASIC_INFO info{};
  info.CreationTime.QuadPart = static_cast<LONGLONG>(times[0]);
  info.LastWriteTime.QuadPart = static_cast<LONGLONG>(times[1]);
  info.LastAccessTime.QuadPart = static_cast<LONGLONG>(times[2]);
  info.ChangeTime.QuadPart = static_cast<LONGLONG>(times[3]);
  info.FileAttributes = HandleAttributes(*file).value_or(
      S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
  *static_cast<FILE_BASIC_INFO*>(lpFileInformation) = info;
  return TRUE;
}
