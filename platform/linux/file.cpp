// Files, directories and named streams as handles: CreateFileW, ReadFile, WriteFile,
// GetFileSize, CloseHandle, CreateDirectoryW, RemoveDirectoryW.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "platform/linux/errors.h"
#include "platform/linux/handles.h"
#include "platform/linux/ntfs.h"
#include "platform/linux/path.h"
#include "platform/linux/sharing.h"
#include "platform/win32.h"

using namespace tessaline::platform;

namespace {

constexpr DWORD kGenericRights = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;
constexpr DWORD kShareModes = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kAttributeBits = 0x0000FFFF;
constexpr DWORD kSupportedFlags =
    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN |
    FILE_FLAG_DELETE_ON_CLOSE;
// Attributes a caller may ask a new file to carry (FILE_ATTRIBUTE_NORMAL means none of them).
constexpr DWORD kCreatableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool CanRead(const FileObject& file) { return (file.access & (GENERIC_READ | GENERIC_ALL)) != 0; }

bool CanWrite(const FileObject& file) { return (file.access & (GENERIC_WRITE | GENERIC_ALL)) != 0; }

HANDLE FailOpen(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// The identity of what an open of `path` gives, from what resolution already read of an
// existing host that is no link: its lstat is the descriptor's fstat, and a named stream has its
// host's inode on ntfs-3g. False when only the descriptor can tell.
bool KnownIdentity(const ResolvedPath& path, struct stat& info) {
  if (path.hostMode == 0 || S_ISLNK(path.hostMode)) return false;
  info.st_mode = path.hostMode;
  info.st_dev = path.hostDevice;
  info.st_ino = path.hostInode;
  return true;
}

struct OpenRequest {
  DWORD access = 0;
  DWORD share = 0;
  DWORD disposition = 0;
  DWORD flags = 0;       // FILE_FLAG_* bits of dwFlagsAndAttributes
  DWORD attributes = 0;  // FILE_ATTRIBUTE_* bits of dwFlagsAndAttributes
};

// A backup program's read of an existing object (a stream scan, most often) wants its stream
// list, which BackupRead takes by path, far more often than its data. Such an open holds the
// object by an O_PATH descriptor, which costs ntfs-3g no open and no release, and needs to know
// only what the object is: its data is opened through that descriptor when first read, so a
// rename in between changes nothing. Backup semantics pass over access checks on Windows, so an
// immediate open would refuse nothing that the later one does not report.
bool HoldsOnly(const OpenRequest& request) {
  return request.disposition == OPEN_EXISTING && (request.flags & FILE_FLAG_BACKUP_SEMANTICS) != 0 &&
         (request.flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0 &&
         (request.access & (GENERIC_WRITE | GENERIC_ALL)) == 0;
}

HANDLE Register(std::unique_ptr<FileObject> file, DWORD lastError) {
  HANDLE handle = RegisterHandle(std::move(file));
  SetLastError(lastError);
  return handle;
}

// A directory, which Windows opens only with backup semantics.
HANDLE OpenDirectory(const ResolvedPath& path, const OpenRequest& request) {
  if ((request.flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) return FailOpen(ERROR_ACCESS_DENIED);
  if ((request.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0) return FailOpen(ERROR_NOT_SUPPORTED);
  switch (request.disposition) {
    case CREATE_NEW:
      return FailOpen(ERROR_FILE_EXISTS);
    case CREATE_ALWAYS:
    case TRUNCATE_EXISTING:
      return FailOpen(ERROR_ACCESS_DENIED);  // NT: STATUS_FILE_IS_A_DIRECTORY
    default:
      break;
  }
  // A directory has no data to read, so a holding open never needs more than O_PATH.
  const bool linkItself = (request.flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
  const bool held = HoldsOnly(request);
  const int fd = OpenNonBlocking(path.host, linkItself ? O_PATH | O_NOFOLLOW
                                            : held     ? O_PATH | O_DIRECTORY
                                                       : O_RDONLY | O_DIRECTORY);
  if (fd < 0) return FailOpen(ErrorFromErrno(errno));

  struct stat info {};
  if (!KnownIdentity(path, info)) fstat(fd, &info);
  auto file = std::make_unique<FileObject>();
  file->fd = fd;
  file->dataPending = held;
  file->posixPath = path.host;
  file->hostPath = path.host;
  file->device = info.st_dev;
  file->inode = info.st_ino;
  file->isDirectory = true;
  file->hostMode = path.hostMode;
  file->access = request.access;
  file->share = request.share;
  file->flags = request.flags;

  std::lock_guard lock(SharingMutex());
  const StreamIdentity identity{info.st_dev, info.st_ino, {}};
  if (OpenCollides(identity, DataAccessFromGeneric(request.access), request.share)) {
    return FailOpen(ERROR_SHARING_VIOLATION);  // `file` closes the descriptor
  }
  return Register(std::move(file),
                  request.disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
}

// A file's main stream or a named stream of a file or directory.
HANDLE OpenStream(const ResolvedPath& path, const OpenRequest& request) {
  const bool exists = path.hasStream ? path.streamExists : path.hostExists;
  // "name\" names a directory; NTFS refuses it for a file (STATUS_OBJECT_NAME_INVALID).
  if (path.trailingSeparator) return FailOpen(ERROR_INVALID_NAME);
  // Only a whole file is removed on close here (see CreateFileW).
  if (path.hasStream && (request.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0) {
    return FailOpen(ERROR_NOT_SUPPORTED);
  }

  bool truncate = false;
  bool create = false;
  switch (request.disposition) {
    case CREATE_NEW:
      if (exists) return FailOpen(ERROR_FILE_EXISTS);
      create = true;
      break;
    case CREATE_ALWAYS:
      truncate = exists;
      create = !exists;
      break;
    case OPEN_ALWAYS:
      create = !exists;
      break;
    case TRUNCATE_EXISTING:
      truncate = true;
      break;
    default:  // OPEN_EXISTING: path resolution already required the object
      break;
  }

  // Read-only is a property of the file, so it guards every stream of it; ntfs-3g lets root
  // write anyway, so it is enforced here. A directory's read-only bit guards nothing.
  DWORD dataAccess = DataAccessFromGeneric(request.access);
  if (truncate) dataAccess |= kDataWrite;
  const bool hostIsFile = path.hostExists && !path.hostIsDirectory;
  const bool overwrites = truncate && !path.hasStream && request.disposition == CREATE_ALWAYS;
  // The attribute word is read only when one of the checks below needs it: a plain read open,
  // the common case, is spared that trip through FUSE.
  const bool needsAttributes = path.hostExists && (overwrites || (dataAccess & kDataWrite) != 0);
  const DWORD existing = needsAttributes ? ObjectAttributes(path.host).value_or(0) : 0;
  if (hostIsFile && (existing & FILE_ATTRIBUTE_READONLY) != 0 && (dataAccess & kDataWrite) != 0) {
    return FailOpen(ERROR_ACCESS_DENIED);
  }
  // Overwriting a hidden or system file must restate those attributes (CreateFileW's remarks).
  if (overwrites) {
    const DWORD kept = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if ((kept & ~request.attributes) != 0) return FailOpen(ERROR_ACCESS_DENIED);
  }

  const bool read = (request.access & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL)) != 0;
  const bool write = (request.access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  int flags = write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (create) flags |= O_CREAT | (request.disposition == CREATE_NEW ? O_EXCL : 0);
  const bool linkItself = (request.flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0 && !path.hasStream;
  if (linkItself) flags |= O_NOFOLLOW;

  const std::string posix = path.Posix();
  std::lock_guard lock(SharingMutex());
  // The sharing check needs the stream's identity (links followed). An existing object is
  // opened without O_CREAT and truncated only further down, so the open has no effect that the
  // check would have to prevent; the identity is what resolution read or else the descriptor's
  // fstat, never a second lookup by path. Only the link itself (FILE_FLAG_OPEN_REPARSE_POINT)
  // is identified by path first, since its descriptor would describe the link instead of what
  // it leads to.
  const auto refusal = [&path, &request, dataAccess](const struct stat& info) -> DWORD {
    const StreamIdentity identity{info.st_dev, info.st_ino, path.stream};
    if (path.hasStream && IsDeletePending(identity)) return ERROR_ACCESS_DENIED;
    if (OpenCollides(identity, dataAccess, request.share)) return ERROR_SHARING_VIOLATION;
    return ERROR_SUCCESS;
  };
  if (exists && linkItself) {
    struct stat info {};
    if (stat(posix.c_str(), &info) == 0) {
      if (const DWORD error = refusal(info); error != ERROR_SUCCESS) return FailOpen(error);
    }
  }

  // Not for a named stream: ntfs-3g names it by its host's old name after the host is renamed,
  // so only an open descriptor keeps it.
  const bool deferData = HoldsOnly(request) && !path.hasStream;
  int fd = OpenNonBlocking(posix, deferData ? O_PATH : flags, 0666);
  if (fd < 0 && errno == ELOOP && linkItself) fd = OpenNonBlocking(posix, O_PATH | O_NOFOLLOW);
  if (fd < 0) {
    const int error = errno;
    // The parent vanished between resolution and open: the folder part is what is missing.
    if (error == ENOENT && create) return FailOpen(ERROR_PATH_NOT_FOUND);
    return FailOpen(ErrorFromErrno(error));
  }
  struct stat info {};
  if (!exists || !KnownIdentity(path, info)) fstat(fd, &info);
  if (exists && !linkItself) {
    if (const DWORD error = refusal(info); error != ERROR_SUCCESS) {
      close(fd);
      return FailOpen(error);
    }
  }
  // Other processes' opens of the stream: checked on the descriptor, before anything changes.
  int sharingFd = -1;
  if (!deferData && !ClaimSharing(fd, read, dataAccess, request.share, sharingFd)) {
    close(fd);
    if (sharingFd >= 0) close(sharingFd);
    return FailOpen(ERROR_SHARING_VIOLATION);
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    if (sharingFd >= 0) close(sharingFd);
    return FailOpen(ErrorFromErrno(error));
  }

  // Delete-on-close: the name goes now and the data with the last descriptor, which the kernel
  // closes however the process ends, so a scratch file never outlives it, even when killed. (On
  // ntfs-3g the name is hidden rather than removed until then.) The name is gone sooner than on
  // Windows, which keeps it until the last handle closes but refuses every open of it meanwhile.
  if ((request.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0 && unlink(posix.c_str()) != 0) {
    const int error = errno;
    close(fd);
    if (sharingFd >= 0) close(sharingFd);
    return FailOpen(ErrorFromErrno(error));
  }

  // A new or overwritten file takes the attributes asked for, plus ARCHIVE as Windows adds it.
  const DWORD asked = request.attributes & kCreatableAttributes;
  if (!path.hasStream && (create || truncate) && (asked & ~FILE_ATTRIBUTE_ARCHIVE) != 0) {
    const DWORD current = ObjectAttributes(path.host).value_or(0) & kCreatableAttributes;
    WriteNtfsAttributes(path.host, (truncate ? current : 0) | asked | FILE_ATTRIBUTE_ARCHIVE);
  }

  auto file = std::make_unique<FileObject>();
  file->fd = fd;
  file->dataPending = deferData;
  file->sharingFd = sharingFd;
  file->posixPath = posix;
  file->hostPath = path.host;
  file->stream = path.stream;
  file->hostMode = path.hostMode;
  file->device = info.st_dev;
  file->inode = info.st_ino;
  file->access = request.access;
  file->share = request.share;
  file->flags = request.flags;
  const bool replaced =
      exists && (request.disposition == CREATE_ALWAYS || request.disposition == OPEN_ALWAYS);
  return Register(std::move(file), replaced ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
}

}  // namespace

// CreateFileW: opens or creates a file, a named stream ("file:stream[:$DATA]", also on
// directories) or, with FILE_FLAG_BACKUP_SEMANTICS, a directory.
// Maps onto: path resolution (path.cpp), then open(2) on the host or on ntfs-3g's
// "host:stream" path; a directory keeps an O_DIRECTORY descriptor. A read-only open of an
// existing file or directory with backup semantics only holds it (O_PATH; see HoldsOnly).
// Access: GENERIC_READ, GENERIC_WRITE, GENERIC_EXECUTE (reads), GENERIC_ALL, or 0 for attribute
// queries. Dispositions: all five. Share modes are enforced among all handles on the same
// stream, this process's and other processes' alike (sharing.h), only when data access is asked
// (ERROR_SHARING_VIOLATION). Read-only files refuse
// write access and truncation with ERROR_ACCESS_DENIED, streams included; so does a stream
// that DeleteFileW left delete-pending behind an open handle.
// Last error on success: ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the
// object, else 0. errno: ENOENT → 2 (3 for a vanished folder), EACCES/EPERM/EISDIR → 5,
// EEXIST → 183, ENOSPC → 112, ELOOP → 1921, others through the errno table.
// FILE_FLAG_DELETE_ON_CLOSE, for a file only (not a stream or directory: ERROR_NOT_SUPPORTED),
// removes the name at once; the data goes with the last handle, even when the process is killed.
// Refuses: other access rights and flags (ERROR_NOT_SUPPORTED), a template file
// (ERROR_NOT_SUPPORTED), unknown dispositions or share bits, and TRUNCATE_EXISTING without
// GENERIC_WRITE (ERROR_INVALID_PARAMETER).
extern "C" HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                              LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                              DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                              HANDLE hTemplateFile) {
  if (lpFileName == nullptr || *lpFileName == L'\0') return FailOpen(ERROR_PATH_NOT_FOUND);
  if ((dwShareMode & ~kShareModes) != 0) return FailOpen(ERROR_INVALID_PARAMETER);
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
    return FailOpen(ERROR_INVALID_PARAMETER);
  }
  // Checked before the name: truncation asks for GENERIC_WRITE itself (GENERIC_ALL will not do).
  if (dwCreationDisposition == TRUNCATE_EXISTING && (dwDesiredAccess & GENERIC_WRITE) == 0) {
    return FailOpen(ERROR_INVALID_PARAMETER);
  }
  if ((dwDesiredAccess & ~kGenericRights) != 0 || hTemplateFile != nullptr ||
      (dwFlagsAndAttributes & ~(kAttributeBits | kSupportedFlags)) != 0) {
    return FailOpen(ERROR_NOT_SUPPORTED);
  }

  const OpenRequest request{dwDesiredAccess, dwShareMode, dwCreationDisposition,
                            dwFlagsAndAttributes & kSupportedFlags,
                            dwFlagsAndAttributes & kAttributeBits};
  const bool mustExist =
      dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING;
  ResolvedPath path;
  DWORD error = ERROR_SUCCESS;
  const PathUse use = !mustExist       ? PathUse::Create
                      : HoldsOnly(request) ? PathUse::Held
                                       : PathUse::Existing;
  if (!ResolvePath(lpFileName, use, path, error)) return FailOpen(error);
  if (path.hostExists && path.hostIsDirectory && !path.hasStream) {
    return OpenDirectory(path, request);
  }
  return OpenStream(path, request);
}

// ReadFile: synchronous reads at the handle's position. Maps onto read(2), repeated until the
// count is met or the end is reached (TRUE with 0 bytes at the end, as Windows).
// errno → Win32 through the errno table (EIO → 31). Refuses: OVERLAPPED I/O
// (ERROR_INVALID_PARAMETER), directory handles (ERROR_INVALID_FUNCTION), handles without read
// access (ERROR_ACCESS_DENIED), unknown handles (ERROR_INVALID_HANDLE).
extern "C" BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                         LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  FileObject* file = LookupHandleAs<FileObject>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (lpOverlapped != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (file->isDirectory) return Fail(ERROR_INVALID_FUNCTION);
  if (!CanRead(*file)) return Fail(ERROR_ACCESS_DENIED);
  if (lpBuffer == nullptr && nNumberOfBytesToRead != 0) return Fail(ERROR_NOACCESS);
  const int fd = file->DataDescriptor();
  if (fd < 0) return FailWithErrno(errno);

  auto* bytes = static_cast<char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    const ssize_t count = read(fd, bytes + done, nNumberOfBytesToRead - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
      return FailWithErrno(errno);
    }
    if (count == 0) break;
    done += static_cast<DWORD>(count);
  }
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
  return TRUE;
}

// WriteFile: synchronous writes at the handle's position. Maps onto write(2), repeated until
// everything is written; a failure part-way reports the bytes written and FALSE.
// errno: ENOSPC/EFBIG → ERROR_DISK_FULL (112), EROFS → 19, others through the errno table.
// Refuses: OVERLAPPED I/O (ERROR_INVALID_PARAMETER), directory handles (ERROR_INVALID_FUNCTION),
// handles without write access (ERROR_ACCESS_DENIED), unknown handles (ERROR_INVALID_HANDLE).
extern "C" BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                          LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  FileObject* file = LookupHandleAs<FileObject>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (lpOverlapped != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (file->isDirectory) return Fail(ERROR_INVALID_FUNCTION);
  if (!CanWrite(*file)) return Fail(ERROR_ACCESS_DENIED);
  if (lpBuffer == nullptr && nNumberOfBytesToWrite != 0) return Fail(ERROR_NOACCESS);

  const auto* bytes = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    const ssize_t count = write(file->fd, bytes + done, nNumberOfBytesToWrite - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
      return FailWithErrno(count < 0 ? errno : ENOSPC);
    }
    done += static_cast<DWORD>(count);
  }
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
  return TRUE;
}

// GetFileSize: the size of the stream behind a handle, low half returned, high half through
// lpFileSizeHigh. Maps onto fstat(2); a directory handle has no data and reports 0.
// A size whose low half is 0xFFFFFFFF is returned as INVALID_FILE_SIZE with the last error set
// to NO_ERROR, so that a caller can tell it from a failure (which returns INVALID_FILE_SIZE with
// the error: ERROR_INVALID_HANDLE for unknown handles, fstat's errno through the table).
extern "C" DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  FileObject* file = LookupHandleAs<FileObject>(hFile);
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  std::uint64_t size = 0;
  if (!file->isDirectory) {
    struct stat info {};
    const int result =
        file->fd >= 0 ? fstat(file->fd, &info) : stat(file->posixPath.c_str(), &info);
    if (result != 0) {
      SetLastError(ErrorFromErrno(errno));
      return INVALID_FILE_SIZE;
    }
    size = static_cast<std::uint64_t>(info.st_size);
  }
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  const auto low = static_cast<DWORD>(size);
  if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return low;
}

// SetFilePointerEx: moves the position of a file or stream handle. Maps onto lseek(2):
// FILE_BEGIN, FILE_CURRENT and FILE_END as SEEK_SET, SEEK_CUR and SEEK_END. A position before
// the start fails with ERROR_INVALID_PARAMETER. Refuses: directory handles (ERROR_INVALID_FUNCTION), unknown
// handles (ERROR_INVALID_HANDLE), other move methods (ERROR_INVALID_PARAMETER).
extern "C" BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                                 PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
  FileObject* file = LookupHandleAs<FileObject>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (file->isDirectory) return Fail(ERROR_INVALID_FUNCTION);
  int whence = SEEK_SET;
  switch (dwMoveMethod) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: return Fail(ERROR_INVALID_PARAMETER);
  }
  const int fd = file->DataDescriptor();
  if (fd < 0) return FailWithErrno(errno);
  const off_t position = lseek(fd, static_cast<off_t>(liDistanceToMove.QuadPart), whence);
  if (position < 0) return errno == EINVAL ? Fail(ERROR_INVALID_PARAMETER) : FailWithErrno(errno);
  if (lpNewFilePointer != nullptr) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

// SetEndOfFile: makes the handle's position the end of its file or stream, cutting or growing
// it. Maps onto ftruncate(2) at lseek's current position. Needs write access
// (ERROR_ACCESS_DENIED otherwise); directory handles fail with ERROR_INVALID_FUNCTION, unknown
// handles with ERROR_INVALID_HANDLE; ENOSPC → ERROR_DISK_FULL through the errno table.
extern "C" BOOL SetEndOfFile(HANDLE hFile) {
  FileObject* file = LookupHandleAs<FileObject>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (file->isDirectory) return Fail(ERROR_INVALID_FUNCTION);
  if (!CanWrite(*file)) return Fail(ERROR_ACCESS_DENIED);
  const off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (position < 0) return FailWithErrno(errno);
  if (ftruncate(file->fd, position) != 0) return FailWithErrno(errno);
  return TRUE;
}

// CloseHandle: releases any object of the handle table (files, directories, streams, find and
// mapping handles alike), closing its descriptor; the last handle on a delete-pending stream
// removes that stream (see DeleteFileW). INVALID_HANDLE_VALUE is the current process's
// pseudo-handle on Windows, whose closing succeeds and does nothing; unknown and NULL handles
// fail with ERROR_INVALID_HANDLE.
extern "C" BOOL CloseHandle(HANDLE hObject) {
  if (hObject == INVALID_HANDLE_VALUE) return TRUE;
  std::optional<StreamIdentity> closed;
  if (const FileObject* file = LookupHandleAs<FileObject>(hObject)) {
    closed = StreamIdentity{file->device, file->inode, file->stream};
  }
  if (!ReleaseHandle(hObject)) return Fail(ERROR_INVALID_HANDLE);
  if (closed.has_value()) FinishPendingDelete(*closed);
  return TRUE;
}

// CreateDirectoryW: creates one directory; its parent must exist. Maps onto mkdir(2), mode 0777
// less the umask. Fails with ERROR_ALREADY_EXISTS (183) when anything has the name (a drive root
// included), ERROR_PATH_NOT_FOUND (3) for a missing parent, ERROR_INVALID_NAME (123) for a
// stream path; errno through the errno table (EEXIST → 183, ENOSPC → 112, EROFS → 19).
// Refuses: a security descriptor (ERROR_NOT_SUPPORTED), since none can be applied here.
extern "C" BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  if (lpPathName == nullptr || *lpPathName == L'\0') return Fail(ERROR_PATH_NOT_FOUND);
  if (lpSecurityAttributes != nullptr && lpSecurityAttributes->lpSecurityDescriptor != nullptr) {
    return Fail(ERROR_NOT_SUPPORTED);
  }
  ResolvedPath path;
  DWORD error = ERROR_SUCCESS;
  if (!ResolvePath(lpPathName, PathUse::Create, path, error)) return Fail(error);
  if (path.hasStream) return Fail(ERROR_INVALID_NAME);
  if (path.hostExists) return Fail(ERROR_ALREADY_EXISTS);
  if (mkdir(path.host.c_str(), 0777) != 0) return FailWithErrno(errno);
  return TRUE;
}

// RemoveDirectoryW: removes one empty directory. Maps onto rmdir(2); a folder with entries gives
// ERROR_DIR_NOT_EMPTY (145) through the errno table, a file ERROR_DIRECTORY (267) as on Windows.
extern "C" BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  if (lpPathName == nullptr || *lpPathName == L'\0') return Fail(ERROR_PATH_NOT_FOUND);
  ResolvedPath path;
  DWORD error = ERROR_SUCCESS;
  if (!ResolvePath(lpPathName, PathUse::Existing, path, error)) return Fail(error);
  if (path.hasStream) return Fail(ERROR_INVALID_NAME);
  if (rmdir(path.host.c_str()) != 0) return errno == ENOTDIR ? Fail(ERROR_DIRECTORY) : FailWithErrno(errno);
  return TRUE;
}
