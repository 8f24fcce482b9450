#include "ops/FileHandle.h"

namespace tessaline {

void FileHandle::Close() {
  if (Valid()) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

bool QueryFileSize(HANDLE file, ULONGLONG& size) {
  // A size whose low half is all ones comes back as INVALID_FILE_SIZE too; only the last error
  // tells it from a failure, and GetFileSize leaves that error alone on success.
  // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getfilesize
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  size = (static_cast<ULONGLONG>(high) << 32) | low;
  return true;
}

}  // namespace tessaline
