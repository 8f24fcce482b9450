#include "streams/HostTimes.h"

namespace tessaline {
namespace {

std::uint64_t Ticks(const LARGE_INTEGER& value) { return static_cast<std::uint64_t>(value.QuadPart); }

}  // namespace

std::optional<HostTimes> ReadHostTimes(const std::wstring& hostPath, DWORD& error) {
  // No access asked: the metadata alone, which every open may read.
  const HANDLE handle =
      CreateFileW(hostPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return std::nullopt;
  }
  FILE_BASIC_INFO info{};
  const bool ok = GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) != FALSE;
  error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  return HostTimes{Ticks(info.CreationTime), Ticks(info.LastWriteTime), Ticks(info.ChangeTime),
                   Ticks(info.LastAccessTime)};
}

}  // namespace tessaline
