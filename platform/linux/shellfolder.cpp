// Shell folders: SHGetSpecialFolderLocation, SHGetPathFromIDListW and CoTaskMemFree, for the
// desktop directory and the local application data only: the user's XDG desktop and data folders.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/linux/path.h"
#include "platform/win32.h"

namespace tessaline::platform {
namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// XDG_DESKTOP_DIR from user-dirs.dirs, which xdg-user-dirs-update writes as
// XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path in double quotes; $HOME/Desktop without it.
// https://www.freedesktop.org/wiki/Software/xdg-user-dirs/
std::string XdgDesktopFolder() {
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const std::string config =
      configHome != nullptr && *configHome == '/' ? configHome : home + "/.config";
  std::ifstream dirs(config + "/user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
  std::string line;
  while (std::getline(dirs, line)) {
    if (!line.starts_with(kKey) || !line.ends_with('"')) continue;
    std::string_view value(line);
    value = value.substr(kKey.size(), value.size() - kKey.size() - 1);
    if (value.starts_with("$HOME")) return home + std::string(value.substr(5));
    if (value.starts_with('/')) return std::string(value);
  }
  return home + "/Desktop";
}

// XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// https://specifications.freedesktop.org/basedir-spec/latest/
std::string XdgDataFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') return data;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/share";
}

// mkdir -p, private to the user (0700) for what it makes; true when the folder is there.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Our item-id lists hold one item, the folder's POSIX path with its NUL, then the ending 0.
PIDLIST_ABSOLUTE MakeItemList(const std::string& posixPath) {
  const std::size_t itemSize = sizeof(USHORT) + posixPath.size() + 1;
  if (itemSize > 0xFFFF) return nullptr;
  auto* bytes = static_cast<BYTE*>(std::calloc(itemSize + sizeof(USHORT), 1));
  if (bytes == nullptr) return nullptr;
  const auto cb = static_cast<USHORT>(itemSize);
  std::memcpy(bytes, &cb, sizeof(cb));
  std::memcpy(bytes + sizeof(USHORT), posixPath.c_str(), posixPath.size() + 1);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

}  // namespace
}  // namespace tessaline::platform

using namespace tessaline::platform;

// SHGetSpecialFolderLocation: CSIDL_DESKTOPDIRECTORY and CSIDL_DESKTOP (whose file-system folder
// is the same) name the user's XDG desktop folder; CSIDL_LOCAL_APPDATA the user's XDG data folder,
// made when missing since Windows always has it. The list is freed with CoTaskMemFree.
// Fails with E_INVALIDARG for other CSIDLs or a NULL out pointer, with
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the folder does not exist (no home, or the
// desktop folder was never made), E_OUTOFMEMORY when the list cannot be allocated.
// https://learn.microsoft.com/windows/win32/api/shlobj_core/nf-shlobj_core-shgetspecialfolderlocation
extern "C" HRESULT SHGetSpecialFolderLocation(HWND, int csidl, PIDLIST_ABSOLUTE* ppidl) {
  if (ppidl == nullptr) return E_INVALIDARG;
  *ppidl = nullptr;
  std::string folder;
  if (csidl == CSIDL_DESKTOPDIRECTORY || csidl == CSIDL_DESKTOP) {
    folder = XdgDesktopFolder();
  } else if (csidl == CSIDL_LOCAL_APPDATA) {
    folder = XdgDataFolder();
    if (!folder.empty()) MakeFolders(folder);
  } else {
    return E_INVALIDARG;
  }
  if (folder.empty() || !IsDirectory(folder)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  *ppidl = MakeItemList(folder);
  return *ppidl != nullptr ? S_OK : E_OUTOFMEMORY;
}

// SHGetPathFromIDListW: the folder of a list made by SHGetSpecialFolderLocation, as a drive path
// through the drive map ("/root/Desktop" → "C:\root\Desktop"), NUL-terminated in a buffer of
// MAX_PATH units. FALSE, with an empty buffer, for a NULL or empty list, a folder that no drive
// covers, or a path of MAX_PATH units or more.
// https://learn.microsoft.com/windows/win32/api/shlobj_core/nf-shlobj_core-shgetpathfromidlistw
extern "C" BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
  if (pszPath == nullptr) return FALSE;
  pszPath[0] = L'\0';
  if (pidl == nullptr || pidl->mkid.cb <= sizeof(USHORT)) return FALSE;
  const auto* posix = reinterpret_cast<const char*>(pidl->mkid.abID);
  const std::wstring path = WindowsPathFromPosix(posix);
  if (path.empty() || path.size() >= MAX_PATH) return FALSE;
  std::wmemcpy(pszPath, path.c_str(), path.size() + 1);
  return TRUE;
}

// CoTaskMemFree: frees what SHGetSpecialFolderLocation allocated; NULL is accepted.
// https://learn.microsoft.com/windows/win32/api/combaseapi/nf-combaseapi-cotaskmemfree
extern "C" void CoTaskMemFree(LPVOID pv) { std::free(pv); }
