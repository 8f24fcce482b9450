// Names, attributes and deletion: GetFileAttributesW, SetFileAttributesW, DeleteFileW,
// MoveFileExW.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/linux/errors.h"
#include "platform/linux/ntfs.h"
#include "platform/linux/path.h"
#include "platform/linux/sharing.h"
#include "platform/win32.h"

using namespace tessaline::platform;

namespace {

// The bits SetFileAttributesW can change; NTFS keeps the others (directory, reparse point,
// compression, sparse, encryption) whatever the caller passes.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Off NTFS only read-only has a POSIX counterpart (the owner's write bit); archive is what every
// file there reports anyway.
constexpr DWORD kPosixSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;

bool ResolveExisting(LPCWSTR fileName, ResolvedPath& path) {
  if (fileName == nullptr || *fileName == L'\0') return Fail(ERROR_PATH_NOT_FOUND);
  DWORD error = ERROR_SUCCESS;
  if (!ResolvePath(fileName, PathUse::Existing, path, error)) return Fail(error);
  return TRUE;
}

BOOL SetPosixReadOnly(const std::string& host, bool readOnly) {
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) return FailWithErrno(errno);
  const mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
  const mode_t mode = readOnly ? (info.st_mode & ~writeBits) : (info.st_mode | S_IWUSR);
  if (chmod(host.c_str(), mode & 07777) != 0) return FailWithErrno(errno);
  return TRUE;
}

}  // namespace

// GetFileAttributesW: the attribute word of a file or directory, links not followed (a junction
// reports DIRECTORY | REPARSE_POINT). A stream path reports its host's word, so only a
// directory's streams carry FILE_ATTRIBUTE_DIRECTORY; a missing stream is ERROR_FILE_NOT_FOUND.
// Maps onto ntfs-3g's system.ntfs_attrib (0 reads as FILE_ATTRIBUTE_NORMAL); off NTFS the word
// is derived from lstat (directory, archive, read-only without the owner's write bit, reparse
// point for a symbolic link).
// Errors: as path resolution gives them (2 missing object, 3 missing folder, 123 bad name or
// "file\", 206 too long, 53 UNC); errno through the errno table.
extern "C" DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  ResolvedPath path;
  if (!ResolveExisting(lpFileName, path)) return INVALID_FILE_ATTRIBUTES;
  if (path.hasStream) {
    std::lock_guard lock(SharingMutex());
    struct stat info {};
    if (lstat(path.host.c_str(), &info) == 0 &&
        IsDeletePending({info.st_dev, info.st_ino, path.stream})) {
      SetLastError(ERROR_ACCESS_DENIED);  // NTFS: STATUS_DELETE_PENDING
      return INVALID_FILE_ATTRIBUTES;
    }
  }
  const std::optional<DWORD> attributes = ObjectAttributes(path.host);
  if (!attributes.has_value()) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return *attributes;
}

// SetFileAttributesW: replaces the settable attributes (READONLY, HIDDEN, SYSTEM, ARCHIVE,
// TEMPORARY, OFFLINE, NOT_CONTENT_INDEXED); other bits are ignored, so 0 and
// FILE_ATTRIBUTE_NORMAL both clear them all and the object reads back as NORMAL. A stream path
// sets its host's attributes: they belong to the file, not to one stream.
// Maps onto ntfs-3g's system.ntfs_attrib; off NTFS, READONLY onto the write permission bits.
// Errors: path resolution's; errno through the errno table.
// Refuses: off NTFS, HIDDEN, SYSTEM, TEMPORARY, OFFLINE and NOT_CONTENT_INDEXED, which have no
// POSIX counterpart (ERROR_NOT_SUPPORTED).
extern "C" BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  ResolvedPath path;
  if (!ResolveExisting(lpFileName, path)) return FALSE;
  const DWORD wanted = dwFileAttributes & kSettableAttributes;
  if (ReadNtfsAttributes(path.host).has_value()) {
    if (const int error = WriteNtfsAttributes(path.host, wanted); error != 0) {
      return FailWithErrno(error);
    }
    return TRUE;
  }
  if ((wanted & ~kPosixSettableAttributes) != 0) return Fail(ERROR_NOT_SUPPORTED);
  if (path.hostIsDirectory) return TRUE;  // a folder's read-only bit means nothing to Windows
  return SetPosixReadOnly(path.host, (wanted & FILE_ATTRIBUTE_READONLY) != 0);
}

// DeleteFileW: deletes a file, or for a stream path that one named stream, leaving the host and
// its other streams. Maps onto unlink(2) of the host or of ntfs-3g's "host:stream".
// Fails as Windows does where ntfs-3g would not: ERROR_ACCESS_DENIED (5) for a read-only file or
// a stream of one, and for a directory; ERROR_SHARING_VIOLATION (32) while this process holds a
// data handle without FILE_SHARE_DELETE on that stream (on any stream of the file when the file
// itself is deleted). A stream this process still holds (sharing delete) becomes delete-pending
// and goes with its last handle; until then it is ERROR_ACCESS_DENIED, as NTFS's
// STATUS_DELETE_PENDING. Missing objects: 2 (3 for a missing folder). errno through the table.
extern "C" BOOL DeleteFileW(LPCWSTR lpFileName) {
  ResolvedPath path;
  if (!ResolveExisting(lpFileName, path)) return FALSE;
  if (path.hostIsDirectory && !path.hasStream) return Fail(ERROR_ACCESS_DENIED);
  if (!path.hostIsDirectory) {
    const std::optional<DWORD> attributes = ObjectAttributes(path.host);
    if (attributes.has_value() && (*attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return Fail(ERROR_ACCESS_DENIED);
    }
  }

  // lstat: deleting a link must not collide with handles on its target. A stream's handles
  // carry their host's inode, which is what ntfs-3g reports for "host:stream".
  std::lock_guard lock(SharingMutex());
  struct stat info {};
  if (lstat(path.host.c_str(), &info) != 0) return FailWithErrno(errno);
  const StreamIdentity identity{info.st_dev, info.st_ino, path.stream};
  if (path.hasStream && IsDeletePending(identity)) return Fail(ERROR_ACCESS_DENIED);
  if (DeleteCollides(identity)) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(path.Posix().c_str()) == 0) return TRUE;
  // ntfs-3g will not remove an open stream: wait for our handles, as NTFS does, or report
  // whoever else holds it.
  if (errno == EINVAL && path.hasStream) {
    if (MarkDeletePending(identity, path.Posix())) return TRUE;
    return Fail(ERROR_SHARING_VIOLATION);
  }
  return FailWithErrno(errno);
}

// MoveFileExW: renames a file, or records a deletion at the next restart.
// MOVEFILE_DELAY_UNTIL_REBOOT: Linux has no facility that deletes or renames a file when the
// system next starts (Windows keeps such requests in the PendingFileRenameOperations registry
// value), so it always fails: ERROR_INVALID_PARAMETER without a source path, else
// ERROR_NOT_SUPPORTED (50).
// A plain rename maps onto rename(2) within one volume: the source must exist (2, or 3 for a
// missing folder); an existing target is ERROR_ALREADY_EXISTS (183) unless
// MOVEFILE_REPLACE_EXISTING is given, and even then a directory or a read-only file there is
// ERROR_ACCESS_DENIED (5), as on Windows. A link at the target is replaced itself, never followed.
// Streams cannot be renamed this way (ERROR_INVALID_NAME); another volume is
// ERROR_NOT_SAME_DEVICE (17): copying is not offered. Other flags: ERROR_NOT_SUPPORTED.
extern "C" BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if (lpExistingFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if ((dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0) return Fail(ERROR_NOT_SUPPORTED);
  if (lpNewFileName == nullptr || (dwFlags & ~MOVEFILE_REPLACE_EXISTING) != 0) {
    return Fail(ERROR_NOT_SUPPORTED);
  }
  ResolvedPath from;
  if (!ResolveExisting(lpExistingFileName, from)) return FALSE;
  ResolvedPath to;
  DWORD error = ERROR_SUCCESS;
  if (!ResolvePath(lpNewFileName, PathUse::Create, to, error)) return Fail(error);
  if (from.hasStream || to.hasStream) return Fail(ERROR_INVALID_NAME);
  if (to.hostExists) {
    if ((dwFlags & MOVEFILE_REPLACE_EXISTING) == 0) return Fail(ERROR_ALREADY_EXISTS);
    struct stat info {};
    const bool isLink = lstat(to.host.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (!isLink) {
      if (to.hostIsDirectory) return Fail(ERROR_ACCESS_DENIED);
      const std::optional<DWORD> attributes = ObjectAttributes(to.host);
      if (attributes.has_value() && (*attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Fail(ERROR_ACCESS_DENIED);
      }
    }
  }
  if (rename(from.host.c_str(), to.host.c_str()) == 0) return TRUE;
  if (errno == EXDEV) return Fail(ERROR_NOT_SAME_DEVICE);
  return FailWithErrno(errno);
}
