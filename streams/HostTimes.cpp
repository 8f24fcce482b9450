#include "streams/HostTimes.h"

namespace tessaline {
namespace {

std::uint64_t Ticks(const LARGE_INTEGER& value) { return static_cast<std::uint64_t>(value.QuadPart); }

// `flags`: FILE_FLAG_OPEN_REPARSE_POINT for a link itself, 0 for what it leads to.
std::optional<HostRecord> Read(const std::wstring& hostPath, DWORD flags, DWORD& error) {
  // No access asked: the metadata alone, which every open may read.
  const HANDLE handle =
      CreateFileW(hostPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return std::nullopt;
  }
  FILE_BASIC_INFO basic{};
  BY_HANDLE_FILE_INFORMATION file{};
  const bool ok =
      GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != FALSE &&
      GetFileInformationByHandle(handle, &file) != FALSE;
  error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  HostRecord record;
  record.times = HostTimes{Ticks(basic.CreationTime), Ticks(basic.LastWriteTime),
                           Ticks(basic.ChangeTime), Ticks(basic.LastAccessTime)};
  record.fileIndex = static_cast<std::uint64_t>(file.nFileIndexHigh) << 32 | file.nFileIndexLow;
  return record;
}

}  // namespace

std::optional<HostRecord> ReadHostRecord(const std::wstring& hostPath, DWORD& error) {
  return Read(hostPath, 0, error);
}

std::optional<HostTimes> ReadHostTimes(const std::wstring& hostPath, DWORD& error) {
  const std::optional<HostRecord> record = Read(hostPath, FILE_FLAG_OPEN_REPARSE_POINT, error);
  if (!record) return std::nullopt;
  return record->times;
}

}  // namespace tessaline
