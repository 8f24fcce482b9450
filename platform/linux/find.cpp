// Directory search: FindFirstFileW, FindNextFileW, FindClose over readdir on the resolved folder.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/errors.h"
#include "platform/linux/handles.h"
#include "platform/linux/mounts.h"
#include "platform/linux/ntfs.h"
#include "platform/linux/path.h"
#include "platform/linux/unicode.h"
#include "platform/rules/SearchMask.h"

namespace tessaline::platform {
namespace {

// A search handle. The names that matched are taken when the search starts, in the order the
// folder lists them (ntfs-3g lists an NTFS index in its collation order, as Windows does); each
// entry's details are read when it is handed out, so they are current at that moment.
struct SearchObject : SearchHandleObject {
  struct Entry {
    std::string name;         // on-disk name, UTF-8
    unsigned char type = 0;   // readdir's DT_* guess, for when nothing else answers
  };
  std::string folder;
  // The folder's device, read once when the search starts: an entry on another is a mount.
  std::optional<dev_t> device;
  std::vector<Entry> entries;  // "." and ".." first where they are listed
  std::size_t next = 0;
};

constexpr const char* kTimesAttribute = "system.ntfs_times";
constexpr const char* kReparseAttribute = "system.ntfs_reparse_data";
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ULL;
constexpr int kStaleInodeRetries = 3;

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

FILETIME FileTimeFromValue(std::uint64_t value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFU), static_cast<DWORD>(value >> 32)};
}

// POSIX time → 100 ns intervals since 1601; times before 1601 cannot be expressed and become 0.
FILETIME FileTimeFromUnix(const statx_timestamp& time) {
  const std::int64_t seconds = time.tv_sec + static_cast<std::int64_t>(kSecondsFrom1601To1970);
  if (seconds < 0) return FileTimeFromValue(0);
  return FileTimeFromValue(static_cast<std::uint64_t>(seconds) * 10000000ULL + time.tv_nsec / 100);
}

std::uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint64_t LittleEndian64(const unsigned char* bytes) {
  return static_cast<std::uint64_t>(LittleEndian32(bytes)) |
         static_cast<std::uint64_t>(LittleEndian32(bytes + 4)) << 32;
}

// lstat with birth time. After an object changes type (attributes or reparse data set through
// ntfs-3g) the kernel may still hold the old inode and answer EIO once; the failed lookup drops
// it, so the next attempt sees the object as it is now.
std::optional<struct statx> StatEntry(const std::string& path, int& error) {
  struct statx info {};
  for (int attempt = 0; attempt < kStaleInodeRetries; ++attempt) {
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
              &info) == 0) {
      return info;
    }
    error = errno;
    if (error != EIO) break;
  }
  return std::nullopt;
}

// The attribute word where the file system has none (a folder outside NTFS): directories and
// files, links as Windows shows symbolic links, read-only when nobody may write.
DWORD AttributesFromStat(const struct statx& info, const std::string& path) {
  DWORD attributes = 0;
  if (S_ISDIR(info.stx_mode)) {
    attributes = FILE_ATTRIBUTE_DIRECTORY;
  } else if (S_ISLNK(info.stx_mode)) {
    struct stat target {};
    const bool toDirectory = stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    attributes = FILE_ATTRIBUTE_REPARSE_POINT |
                 (toDirectory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
  } else {
    attributes = FILE_ATTRIBUTE_ARCHIVE;
  }
  if ((info.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

DWORD AttributesFromDirentType(unsigned char type) {
  if (type == DT_DIR) return FILE_ATTRIBUTE_DIRECTORY;
  if (type == DT_LNK) return FILE_ATTRIBUTE_REPARSE_POINT;
  return FILE_ATTRIBUTE_ARCHIVE;
}

// The reparse tag: the first four bytes of ntfs-3g's raw reparse buffer. A symbolic link outside
// NTFS is shown as Windows' symbolic link.
DWORD ReparseTag(const std::string& path, bool isPosixLink) {
  const ssize_t size = lgetxattr(path.c_str(), kReparseAttribute, nullptr, 0);
  if (size >= 4) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
    if (lgetxattr(path.c_str(), kReparseAttribute, buffer.data(), buffer.size()) >= 4) {
      return LittleEndian32(buffer.data());
    }
  }
  return isPosixLink ? IO_REPARSE_TAG_SYMLINK : 0;
}

// ntfs-3g's four FILETIMEs: creation, last write, last access, MFT change.
bool ReadNtfsTimes(const std::string& path, WIN32_FIND_DATAW& data) {
  unsigned char times[32] = {};
  if (lgetxattr(path.c_str(), kTimesAttribute, times, sizeof times) != sizeof times) return false;
  data.ftCreationTime = FileTimeFromValue(LittleEndian64(times));
  data.ftLastWriteTime = FileTimeFromValue(LittleEndian64(times + 8));
  data.ftLastAccessTime = FileTimeFromValue(LittleEndian64(times + 16));
  return true;
}

// Fills data for one entry. False when the entry is gone (deleted since the search started).
bool Describe(const SearchObject& search, const SearchObject::Entry& entry,
              WIN32_FIND_DATAW& data) {
  const std::string& folder = search.folder;
  const bool dotEntry = entry.name == "." || entry.name == "..";
  const std::string path = entry.name == "." ? folder : Join(folder, entry.name);
  int statError = 0;
  const std::optional<struct statx> info = StatEntry(path, statError);
  const std::optional<DWORD> ntfsAttributes = ReadNtfsAttributes(path);
  if (!info.has_value() && !ntfsAttributes.has_value() &&
      (statError == ENOENT || statError == ENOTDIR)) {
    return false;
  }

  std::memset(&data, 0, sizeof data);
  if (ntfsAttributes.has_value()) {
    data.dwFileAttributes = *ntfsAttributes;
  } else if (info.has_value()) {
    data.dwFileAttributes = AttributesFromStat(*info, path);
  } else {
    // Neither answers (a persistent I/O error): keep the entry with what readdir knew.
    data.dwFileAttributes = AttributesFromDirentType(entry.type);
  }
  // A file system mounted on a folder here is shown as Windows shows a volume mounted in a
  // folder: a mount-point reparse point of the folder's own volume. The attributes and times
  // are those of the mounted root; the folder beneath cannot be seen.
  const bool mounted =
      !dotEntry && info.has_value() && search.device && IsMountedOver(*info, *search.device);
  if (mounted) data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

  const bool isPosixLink = info.has_value() && S_ISLNK(info->stx_mode);
  const bool sizeless =
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
  if (info.has_value() && !sizeless) {
    data.nFileSizeHigh = static_cast<DWORD>(info->stx_size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info->stx_size & 0xFFFFFFFFU);
  }
  if (!ReadNtfsTimes(path, data) && info.has_value()) {
    const bool hasBirth = (info->stx_mask & STATX_BTIME) != 0;
    data.ftCreationTime = FileTimeFromUnix(hasBirth ? info->stx_btime : info->stx_mtime);
    data.ftLastWriteTime = FileTimeFromUnix(info->stx_mtime);
    data.ftLastAccessTime = FileTimeFromUnix(info->stx_atime);
  }
  if (mounted) {
    data.dwReserved0 = IO_REPARSE_TAG_MOUNT_POINT;
  } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    data.dwReserved0 = ReparseTag(path, isPosixLink);
  }

  const std::wstring name = FromWtf8(entry.name);
  const std::size_t length = name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1;
  name.copy(data.cFileName, length);
  data.cFileName[length] = L'\0';
  return true;
}

bool NextEntry(SearchObject& search, WIN32_FIND_DATAW& data) {
  while (search.next < search.entries.size()) {
    if (Describe(search, search.entries[search.next++], data)) return true;
  }
  return false;
}

// Reads the folder and keeps the matching names. Fails with the Win32 code to report.
bool CollectMatches(const SearchMask& mask, SearchObject& search, DWORD& error) {
  DIR* dir = opendir(search.folder.c_str());
  if (dir == nullptr) {
    const int code = errno;
    error = code == ENOENT ? ERROR_PATH_NOT_FOUND
            : code == ENOTDIR ? ERROR_DIRECTORY
                              : ErrorFromErrno(code);
    return false;
  }
  // Windows never lists "." and ".." in a drive root.
  if (!IsDriveRootFolder(search.folder)) {
    for (const char* dot : {".", ".."}) {
      if (mask.ListsDotEntry(FromWtf8(dot))) search.entries.push_back({dot, DT_DIR});
    }
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (mask.Matches(FromWtf8(name))) search.entries.push_back({name, entry->d_type});
  }
  const int readError = errno;
  closedir(dir);
  if (readError != 0) {
    // A listing cut short would hide entries: fail the search instead.
    error = ErrorFromErrno(readError);
    return false;
  }
  return true;
}

HANDLE FailSearch(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace tessaline::platform

using namespace tessaline::platform;

// FindFirstFileW: starts a search of one folder for the entries that match the final component
// of lpFileName, with Windows' mask rules (SearchMask.h).
// Maps onto: ResolvePath(PathUse::Pattern) for the folder (case-insensitive), readdir, and per
// entry lstat (statx) plus ntfs-3g's system.ntfs_attrib, system.ntfs_times and
// system.ntfs_reparse_data, read without following links. Outside NTFS the attribute word and
// times come from stat (DIRECTORY, ARCHIVE, READONLY when nobody may write, a symbolic link as
// REPARSE_POINT with the symbolic-link tag). A folder where another file system is mounted
// (mounts.h's IsMountedOver, against the searched folder's device, read once per search) is
// DIRECTORY | REPARSE_POINT with IO_REPARSE_TAG_MOUNT_POINT, as a volume mounted in a folder is on
// Windows; "." and ".." never are, so a drive root and a searched mount's own root list as folders.
// Lists "." then ".." first, except in a drive root, for masks that match them as Windows does.
// Sizes are 0 for directories and reparse points; dwReserved0 holds the reparse tag when
// FILE_ATTRIBUTE_REPARSE_POINT is set; cAlternateFileName is empty (ntfs-3g makes no 8.3 names).
// Errors: nothing matches in an existing folder (or an empty mask, "C:\dir\") →
// ERROR_FILE_NOT_FOUND; a missing folder → ERROR_PATH_NOT_FOUND; a file used as the folder →
// ERROR_DIRECTORY; the path rules of ResolvePath (123, 206, 53); opendir/readdir errno through
// the errno table (EACCES → 5, EIO → 31). NULL arguments → ERROR_INVALID_PARAMETER.
// The search handle lives in the layer's handle table until FindClose.
extern "C" HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) {
    return FailSearch(ERROR_INVALID_PARAMETER);
  }
  ResolvedPath resolved;
  DWORD error = ERROR_SUCCESS;
  std::wstring pattern;
  if (!ResolvePath(lpFileName, PathUse::Pattern, resolved, error, &pattern)) {
    return FailSearch(error);
  }
  // Path resolution drops the trailing dots of a plain path's last component, as Windows' own
  // path normalisation does; the search still needs to know that "*." asked for no extension.
  // A "\\?\" path keeps them.
  const std::wstring_view typed(lpFileName);
  if (!typed.empty() && typed.back() == L'.' && !pattern.empty() && !pattern.ends_with(L'.')) {
    pattern += L'.';
  }
  const SearchMask mask(pattern, [](char16_t c) { return static_cast<char16_t>(UpCase(c)); });
  if (mask.Rewritten().empty()) return FailSearch(ERROR_FILE_NOT_FOUND);

  auto search = std::make_unique<SearchObject>();
  search->folder = resolved.host;
  if (struct stat folder {}; stat(search->folder.c_str(), &folder) == 0) search->device = folder.st_dev;
  if (!CollectMatches(mask, *search, error)) return FailSearch(error);
  if (!NextEntry(*search, *lpFindFileData)) return FailSearch(ERROR_FILE_NOT_FOUND);
  return RegisterHandle(std::move(search));
}

// FindNextFileW: the next entry of a search started by FindFirstFileW.
// Entries deleted since the search started are skipped; an entry whose details cannot be read
// (ntfs-3g's I/O error after a type change) is still returned, with what is known.
// Errors: ERROR_NO_MORE_FILES at the end (the handle stays open); ERROR_INVALID_HANDLE for
// anything that is not an open search handle; ERROR_INVALID_PARAMETER for a NULL record.
extern "C" BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  SearchObject* search = LookupHandleAs<SearchObject>(hFindFile);
  if (search == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (lpFindFileData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (!NextEntry(*search, *lpFindFileData)) return Fail(ERROR_NO_MORE_FILES);
  return TRUE;
}

// FindClose: ends a search (a directory search or, from streams.cpp, a stream search) and
// releases its handle.
// Refuses anything that is not an open search handle (NULL, INVALID_HANDLE_VALUE, a file handle,
// a handle already closed) with ERROR_INVALID_HANDLE, as Windows does: a search handle is not a
// kernel handle there. Known difference: search handles share the layer's handle table, so
// CloseHandle releases one too, where Windows' CloseHandle would refuse it.
extern "C" BOOL FindClose(HANDLE hFindFile) {
  if (LookupHandleAs<SearchHandleObject>(hFindFile) == nullptr) return Fail(ERROR_INVALID_HANDLE);
  ReleaseHandle(hFindFile);
  return TRUE;
}
