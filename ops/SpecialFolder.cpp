#include "ops/SpecialFolder.h"

#include "platform/win32.h"

namespace tessaline {

std::wstring GetSpecialFolderPath(int csidl) {
  std::wstring result;
  LPITEMIDLIST items = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &items) != S_OK) return result;
  // One unit more than MAX_PATH, all zero, so the text always ends within the buffer.
  WCHAR buffer[MAX_PATH + 1] = {};
  if (SHGetPathFromIDListW(items, buffer)) result = buffer;
  CoTaskMemFree(items);
  return result;
}

}  // namespace tessaline
