// The shell's folder browser: the plain tree below a root, no title, no options, centred on the
// screen, owned by the application's window. The forms are disabled while it is up, as for any
// dialog modal to the application.
// https://learn.microsoft.com/windows/win32/api/shlobj_core/nf-shlobj_core-shbrowseforfolderw
// <windows.h> comes before the other SDK headers, which depend on it.
#include "forms/win32/Win32Common.h"

#include <shlobj.h>

#include <vector>

#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Form.h"

namespace tessaline::forms {
namespace {

int CALLBACK CentreOnScreen(HWND dialog, UINT message, LPARAM, LPARAM) {
  // https://learn.microsoft.com/windows/win32/api/shlobj_core/ns-shlobj_core-browseinfow
  if (message == BFFM_INITIALIZED) {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT r;
    GetWindowRect(dialog, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

BOOL CALLBACK CollectForm(HWND hwnd, LPARAM list) {
  wchar_t cls[32] = {};
  if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && GetClassNameW(hwnd, cls, 32) &&
      lstrcmpW(cls, kWin32FormClass) == 0)
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

}  // namespace

std::optional<std::wstring> Win32BrowseFolder(const FolderDialogOptions& options) {
  PIDLIST_ABSOLUTE root = nullptr;
  if (FAILED(SHParseDisplayName(options.root.c_str(), nullptr, &root, 0, nullptr))) return std::nullopt;
  std::vector<HWND> forms;
  EnumThreadWindows(GetCurrentThreadId(), CollectForm, reinterpret_cast<LPARAM>(&forms));
  for (HWND form : forms) EnableWindow(form, FALSE);

  wchar_t display[MAX_PATH] = {};
  BROWSEINFOW browse{};
  browse.hwndOwner = Win32ApplicationWindow();
  browse.pidlRoot = root;
  browse.pszDisplayName = display;
  browse.lpfn = CentreOnScreen;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);

  for (HWND form : forms) EnableWindow(form, TRUE);
  std::optional<std::wstring> result;
  if (chosen != nullptr) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen, path)) result = path;
    CoTaskMemFree(chosen);
  }
  CoTaskMemFree(root);
  return result;
}

}  // namespace tessaline::forms
