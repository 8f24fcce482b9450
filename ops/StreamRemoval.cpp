#include "ops/StreamRemoval.h"

#include <string_view>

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

// The first colon after the drive's (and after a "\\?\" prefix) starts the stream name.
std::wstring_view StreamPathHost(std::wstring_view path) {
  std::size_t from = 0;
  if (path.starts_with(L"\\\\?\\")) from = 4;
  if (path.size() > from + 1 && path[from + 1] == L':') from += 2;
  const std::size_t colon = path.find(L':', from);
  return colon == std::wstring_view::npos ? std::wstring_view{} : path.substr(0, colon);
}

bool ForceDeleteFile(const std::wstring& path) {
  // Attributes belong to the file, not to one of its streams: clearing them for a stream path
  // clears the host's, which must not stay stripped because one stream went.
  const std::wstring_view streamHost = StreamPathHost(path);
  const std::wstring host = streamHost.empty() ? path : std::wstring(streamHost);
  const DWORD original = GetFileAttributesW(host.c_str());

  SetFileAttributesW(path.c_str(), 0);
  const bool deleted = DeleteFileW(path.c_str()) != FALSE;
  const DWORD error = GetLastError();

  const bool hostRemains = !streamHost.empty() || !deleted;
  if (hostRemains && original != INVALID_FILE_ATTRIBUTES) {
    const DWORD restore = original & kSettableAttributes;
    SetFileAttributesW(host.c_str(), restore != 0 ? restore : FILE_ATTRIBUTE_NORMAL);
  }
  SetLastError(error);
  return deleted;
}

bool DeleteOnReboot(const std::wstring& path) {
  return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

FileRemoval RemoveFile(const std::wstring& path) {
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

bool StreamExists(const std::wstring& streamPath) {
  return FileExists(streamPath) || DirectoryExists(streamPath);
}

StreamRemoval RemoveListedStream(const std::wstring& streamPath) {
  if (!StreamExists(streamPath)) return StreamRemoval::Gone;
  return ForceDeleteFile(streamPath) ? StreamRemoval::Deleted : StreamRemoval::Failed;
}

}  // namespace tessaline
