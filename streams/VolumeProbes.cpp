#include "streams/VolumeProbes.h"

#include <string>

namespace tessaline {

bool IsNtfsDrive(std::wstring_view drive) {
  // A root path needs its trailing backslash. A folder path beginning with "\" (a network path)
  // gives the root "\:\", which the query refuses: network shares are never scanned.
  std::wstring root(drive);
  root += L":\\";
  WCHAR fileSystem[MAX_PATH + 1] = {};
  DWORD scratch = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &scratch, &scratch, fileSystem,
                             MAX_PATH + 1)) {
    return false;
  }
  // Case-sensitive on purpose: only a file system that reports itself as "NTFS" qualifies.
  return lstrcmpW(fileSystem, L"NTFS") == 0;
}

bool IsMountPointDir(const WIN32_FIND_DATAW& entry) {
  // dwReserved0 carries the reparse tag only when the reparse-point bit is set; otherwise it is
  // whatever the search left there. The tag is tested bit by bit: Microsoft-owned (bit 31),
  // name surrogate (bit 29), and the mount-point number in the low word.
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  const DWORD tag = entry.dwReserved0;
  if ((tag & 0x80000000u) == 0) return false;
  if ((tag & 0x20000000u) == 0) return false;
  return (tag & 0xFFFFu) == (IO_REPARSE_TAG_MOUNT_POINT & 0xFFFFu);
}

bool IsVolumeMountPoint(const std::wstring& folder) {
  std::wstring point = folder;
  if (!point.ends_with(L'\\')) point += L'\\';
  WCHAR volume[MAX_PATH + 1] = {};
  return GetVolumeNameForVolumeMountPointW(point.c_str(), volume, MAX_PATH + 1) != FALSE;
}

}  // namespace tessaline
