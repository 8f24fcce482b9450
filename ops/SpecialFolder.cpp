/*
 * Picks the folder for extracts: under the user's local application data when the program sits in
 * a "bin" folder with its documents folder beside it, otherwise next to the program.
 */
#include "ops/SpecialFolder.h"

#include <string_view>

#include "platform/uFuncUtils.h"
#include "platform/win32.h"

namespace tessaline {

std::wstring GetSpecialFolderPath(int csidl) {
  std::wstring result;
  LPITEMIDLIST items = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &items) != S_OK) return result;
  // One unit more than MAX_PATH, all zero, so the text always ends within the buffer.
  WCHAR buffer[MAX_PATH + 1] = {};
  if (SHGetPathFromIDListW(items, buffer)) result = buffer;
  // The shell allocated the item list, so it is freed here whether or not it gave a path.
  CoTaskMemFree(items);
  return result;
}

std::wstring InstalledDocumentFolder(const std::wstring& programFolder) {
  static constexpr std::wstring_view kBin = L"\\bin\\";
  // The match is case-sensitive and needs the final backslash: "C:\T\bin\" gives
  // "C:\T\share\doc\tessaline\", while "C:\T\Bin\" gives an empty string.
  if (!programFolder.ends_with(kBin)) return {};
  return programFolder.substr(0, programFolder.size() - kBin.size()) + L"\\share\\doc\\tessaline\\";
}

std::wstring ExtractsFolderFor(const std::wstring& programFolder) {
  const std::wstring documents = InstalledDocumentFolder(programFolder);
  if (!documents.empty() && DirectoryExists(documents)) {
    const std::wstring userData = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA);
    if (!userData.empty()) return userData + L"\\Tessaline\\Extracts";
  }
  return programFolder + L"Extracts";
}

std::wstring GetExtractsFolder() { return ExtractsFolderFor(GetProgramFolder()); }

}  // namespace tessaline
