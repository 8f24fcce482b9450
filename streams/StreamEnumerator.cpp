#include "streams/StreamEnumerator.h"

#include "streams/StreamRecords.h"

namespace tessaline {
namespace {

// The release call: abort set, everything but the context ignored by the platform.
BOOL ReleaseBackupContext(TInternalFindStreamData& internal) {
  DWORD scratch = 0;
  return BackupRead(nullptr, nullptr, 0, &scratch, TRUE, FALSE, &internal.Context);
}

void MarkClosed(TInternalFindStreamData& internal) {
  internal.FileHandle = INVALID_HANDLE_VALUE;
  internal.Context = nullptr;
}

// Undoes what the first call opened, keeping the error that made it give up.
void CloseAfterFailure(TInternalFindStreamData& internal) {
  const DWORD error = GetLastError();
  if (internal.Context != nullptr) ReleaseBackupContext(internal);
  CloseHandle(internal.FileHandle);
  MarkClosed(internal);
  SetLastError(error);
}

}  // namespace

bool StreamsFindFirst(const std::wstring& path, TStreamIds filter, TFindStreamData& data) {
  TInternalFindStreamData& internal = data.Internal;
  // Backup semantics admit folders and, with the backup privilege enabled at start-up, objects
  // the user's own rights would not open. Sharing read and write keeps other programs working.
  internal.FileHandle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (internal.FileHandle == INVALID_HANDLE_VALUE) return false;
  internal.StreamIds = filter;
  internal.Context = nullptr;
  bool found = false;
  try {
    found = ReadNextStreamRecord(data);
  } catch (...) {
    // An allocation failure in the record loop: the caller never got an open enumeration to
    // close, so nothing may stay open behind the exception.
    CloseAfterFailure(internal);
    throw;
  }
  if (found) return true;
  CloseAfterFailure(internal);
  // An object with no matching record reads to the caller like a search that found nothing.
  if (GetLastError() == ERROR_NO_MORE_FILES) SetLastError(ERROR_FILE_NOT_FOUND);
  return false;
}

bool StreamsFindNext(TFindStreamData& data) {
  if (data.Internal.FileHandle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return ReadNextStreamRecord(data);
}

bool StreamsFindClose(TFindStreamData& data) {
  TInternalFindStreamData& internal = data.Internal;
  if (internal.FileHandle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const bool released = ReleaseBackupContext(internal) != FALSE;
  const DWORD error = released ? ERROR_SUCCESS : GetLastError();
  CloseHandle(internal.FileHandle);
  MarkClosed(internal);
  SetLastError(error);
  return released;
}

bool ReadNextStreamRecord(TFindStreamData& data) {
  TInternalFindStreamData& internal = data.Internal;
  const BackupDataSource backup{
      // Security processing on when the filter can take a security record, so the records a
      // backup program would see are the ones walked. A filter without it (the walker's, which
      // wants alternate data alone) would only skip that record: asking for it would cost every
      // object one more trip through the file system for nothing.
      [&internal](BYTE* buffer, DWORD count, DWORD& delivered) {
        const BOOL security = internal.StreamIds.Matches(BACKUP_SECURITY_DATA) ? TRUE : FALSE;
        return BackupRead(internal.FileHandle, buffer, count, &delivered, FALSE, security,
                          &internal.Context) != FALSE;
      },
      [&internal](std::uint64_t count) {
        const auto low = static_cast<DWORD>(count & 0xFFFFFFFFu);
        const auto high = static_cast<DWORD>(count >> 32);
        DWORD seekedLow = 0;
        DWORD seekedHigh = 0;
        return BackupSeek(internal.FileHandle, low, high, &seekedLow, &seekedHigh,
                          &internal.Context) != FALSE &&
               seekedLow == low && seekedHigh == high;
      },
  };
  return ReadStreamRecord(backup, data);
}

}  // namespace tessaline
