// The one errno → Win32 error table, and the helpers that set the last error at the boundary.
#pragma once

#include "platform/win32.h"

namespace tessaline::platform {

// ENOENT → ERROR_FILE_NOT_FOUND, ENOTDIR → ERROR_PATH_NOT_FOUND, EACCES/EPERM → ACCESS_DENIED,
// EBUSY/ETXTBSY → SHARING_VIOLATION, EEXIST → ALREADY_EXISTS, ENAMETOOLONG → FILENAME_EXCED_RANGE,
// EROFS → WRITE_PROTECT, ENOSPC → DISK_FULL, EIO → GEN_FAILURE, ENOMEM → NOT_ENOUGH_MEMORY,
// EINVAL → INVALID_PARAMETER, ENOTEMPTY → DIR_NOT_EMPTY, EMFILE/ENFILE → TOO_MANY_OPEN_FILES,
// EISDIR → ACCESS_DENIED, ELOOP → CANT_RESOLVE_FILENAME, EDQUOT/EFBIG → DISK_FULL,
// EBADF → INVALID_HANDLE, ENOTSUP → NOT_SUPPORTED, ENODEV → NOT_READY, ENXIO → FILE_NOT_FOUND,
// ERANGE/E2BIG → INSUFFICIENT_BUFFER, anything else → ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int error);

// Sets the last error from errno and returns FALSE, for the common failure tail.
BOOL FailWithErrno(int error);
// Sets the given last error and returns FALSE.
BOOL Fail(DWORD error);

}  // namespace tessaline::platform
