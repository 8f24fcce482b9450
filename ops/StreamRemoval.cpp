#include "ops/StreamRemoval.h"

#include "platform/uFuncUtils.h"
#include "platform/win32.h"

namespace tessaline {
namespace {

// What SetFileAttributesW can put back; the rest (directory, reparse point, compression…)
// belongs to the object and is refused or ignored as an argument.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

bool ForceDeleteFile(const ExactPath& path) {
  // Attributes belong to the file, not to one of its streams: clearing them for a stream path
  // clears the host's, which must not stay stripped because one stream went.
  const ExactPath host = path.Host();
  const DWORD original = GetFileAttributesW(host.c_str());

  SetFileAttributesW(path.c_str(), 0);
  const bool deleted = DeleteFileW(path.c_str()) != FALSE;
  const DWORD error = GetLastError();

  const bool hostRemains = path.IsStream() || !deleted;
  if (hostRemains && original != INVALID_FILE_ATTRIBUTES) {
    const DWORD restore = original & kSettableAttributes;
    SetFileAttributesW(host.c_str(), restore != 0 ? restore : FILE_ATTRIBUTE_NORMAL);
  }
  SetLastError(error);
  return deleted;
}

bool DeleteOnReboot(const ExactPath& path) {
  return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

FileRemoval RemoveFile(const ExactPath& path) {
  const DWORD original = GetFileAttributesW(path.c_str());
  SetFileAttributesW(path.c_str(), 0);
  if (DeleteFileW(path.c_str())) return FileRemoval::Deleted;
  if (DeleteOnReboot(path)) return FileRemoval::AtRestart;
  const DWORD error = GetLastError();
  if (original != INVALID_FILE_ATTRIBUTES) {
    const DWORD restore = original & kSettableAttributes;
    SetFileAttributesW(path.c_str(), restore != 0 ? restore : FILE_ATTRIBUTE_NORMAL);
  }
  SetLastError(error);
  return FileRemoval::Failed;
}

bool StreamExists(const ExactPath& stream) {
  return FileExists(stream.Win32()) || DirectoryExists(stream.Win32());
}

StreamRemoval RemoveListedStream(const ExactPath& stream) {
  if (!StreamExists(stream)) return StreamRemoval::Gone;
  return ForceDeleteFile(stream) ? StreamRemoval::Deleted : StreamRemoval::Failed;
}

}  // namespace tessaline
