// The one place where errno values become Win32 error codes.
#include "platform/linux/errors.h"

#include <cerrno>

namespace tessaline::platform {
namespace {

struct ErrnoMapping {
  int error;
  DWORD win32;
};

// ENOENT says "file not found"; callers that know a folder component was missing map it to
// ERROR_PATH_NOT_FOUND themselves (path resolution does, before any call reaches here).
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},  // NT's STATUS_FILE_IS_A_DIRECTORY becomes access denied too
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EIO, ERROR_GEN_FAILURE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {ENXIO, ERROR_FILE_NOT_FOUND},
    {ENODEV, ERROR_NOT_READY},
    {EFBIG, ERROR_DISK_FULL},
    {ERANGE, ERROR_INSUFFICIENT_BUFFER},
    {E2BIG, ERROR_INSUFFICIENT_BUFFER},
};

}  // namespace

DWORD ErrorFromErrno(int error) {
  for (const ErrnoMapping& mapping : kErrnoTable) {
    if (mapping.error == error) return mapping.win32;
  }
  return ERROR_GEN_FAILURE;
}

BOOL FailWithErrno(int error) { return Fail(ErrorFromErrno(error)); }

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace tessaline::platform
