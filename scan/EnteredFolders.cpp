#include "scan/EnteredFolders.h"

#include "platform/win32.h"

namespace tessaline {

bool EnteredFolders::Enter(const std::wstring& path) {
  // Access 0 asks for metadata only, which even a folder the user may not read grants; backup
  // semantics admit folders, and without FILE_FLAG_OPEN_REPARSE_POINT a link is followed to the
  // folder it leads to.
  const HANDLE folder = CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return true;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(folder, &info) != FALSE;
  CloseHandle(folder);
  if (!known) return true;
  const std::uint64_t index =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return entered_.emplace(info.dwVolumeSerialNumber, index).second;
}

}  // namespace tessaline
