#include "platform/uFuncUtils.h"

#include "platform/ShellRequest.h"
#include "platform/win32.h"

#include <utility>

namespace {

bool HasAttribute(DWORD attributes, DWORD bit) { return (attributes & bit) != 0; }

// When the attribute query fails for a reason other than a missing or malformed name (access
// denied on a system file, for instance), the directory search still sees the entry.
bool FoundAsFileBySearch(const std::wstring& path) {
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return !HasAttribute(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
}

// A file link exists when its target opens for reading; a sharing violation proves the target
// is there too, only busy.
bool LinkTargetOpens(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return true;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Only an open with backup semantics follows a directory link to its target.
bool DirectoryOpens(const std::wstring& path) {
  HANDLE folder = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  CloseHandle(folder);
  return true;
}

bool IsDriveRoot(const std::wstring& path) {
  return path.size() <= 3 && path.size() >= 2 && path[1] == L':';
}

}  // namespace

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME) {
      return false;
    }
    return FoundAsFileBySearch(path);
  }
  if (HasAttribute(attributes, FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (HasAttribute(attributes, FILE_ATTRIBUTE_DIRECTORY)) return false;
    return LinkTargetOpens(path);
  }
  return !HasAttribute(attributes, FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Any other failure (access denied, a busy volume) still means something is there.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME && error != ERROR_BAD_NETPATH;
  }
  if (HasAttribute(attributes, FILE_ATTRIBUTE_REPARSE_POINT) && !DirectoryOpens(path)) {
    return false;
  }
  return HasAttribute(attributes, FILE_ATTRIBUTE_DIRECTORY);
}

void ForceDirectories(const std::wstring& path) {
  std::wstring folder = path;
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  if (folder.empty() || IsDriveRoot(folder) || DirectoryExists(folder)) return;
  const std::size_t separator = folder.find_last_of(L"\\/");
  if (separator != std::wstring::npos && separator > 0)
    ForceDirectories(folder.substr(0, separator));
  CreateDirectoryW(folder.c_str(), nullptr);
}

namespace {
std::function<void(unsigned long, bool, bool)>& PrivilegeRecorder() {
  static std::function<void(unsigned long, bool, bool)> recorder;
  return recorder;
}
}  // namespace

void RecordPrivilegeCalls(std::function<void(unsigned long, bool, bool)> record) {
  PrivilegeRecorder() = std::move(record);
}

void EnablePrivilegesUpTo(unsigned long last) {
  const auto& recorder = PrivilegeRecorder();
  for (ULONG privilege = 0; privilege <= last; ++privilege) {
    constexpr BOOLEAN kEnable = TRUE;
    constexpr BOOLEAN kCurrentThread = FALSE;  // the process token, not a thread's
    if (recorder) {
      recorder(privilege, kEnable, kCurrentThread);
      continue;
    }
    BOOLEAN wasEnabled = FALSE;
    RtlAdjustPrivilege(privilege, kEnable, kCurrentThread, &wasEnabled);
  }
}

void EnableAllPrivileges() { EnablePrivilegesUpTo(255); }

std::wstring GetWindowsDir() {
  std::wstring dir(261, L'\0');
  const UINT length = GetWindowsDirectoryW(dir.data(), 261);
  // A result of 261 or more is the size a longer path would need, not a length.
  dir.resize(length < 261 ? length : 0);
  return dir;
}

void* GetModuleBase(const std::wstring& moduleName) {
  HMODULE module = GetModuleHandleW(moduleName.c_str());
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(module, &info, sizeof info) == sizeof info) return info.AllocationBase;
  return module;
}

std::wstring GetProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

bool ShowFileProperties(void* ownerWindow, const std::wstring& path) {
  try {
    SHELLEXECUTEINFOW request = FilePropertiesRequest(ownerWindow, path.c_str());
    return ShellExecuteExW(&request) != FALSE;
  } catch (...) {
    // A shell extension's exception must not end the program; the sheet simply did not open.
    return false;
  }
}
