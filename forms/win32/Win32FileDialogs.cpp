// The common file dialogs. A filter "A|*.a|B|*.b" becomes the NUL-separated, double-NUL-ended
// list the dialogs take.
// https://learn.microsoft.com/windows/win32/api/commdlg/ns-commdlg-openfilenamew
// <windows.h> comes before the other SDK headers, which depend on it.
#include "forms/win32/Win32Common.h"

#include <commdlg.h>

#include <vector>

#include "forms/Form.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Control.h"

namespace tessaline::forms {
namespace {

// Long enough for any path the dialogs give back.
constexpr std::size_t kFileBuffer = 32768;

std::wstring FilterList(std::wstring_view filter) {
  std::wstring list(filter);
  for (wchar_t& c : list)
    if (c == L'|') c = L'\0';
  list.push_back(L'\0');
  list.push_back(L'\0');
  return list;
}

HWND OwnerWindow(Form* owner) {
  HWND window = owner != nullptr ? Win32WindowOf(*owner) : nullptr;
  return window != nullptr ? window : GetActiveWindow();
}

std::optional<std::wstring> Run(bool save, const std::wstring& fileName, const std::wstring& title,
                                const std::wstring& initialDir, const std::wstring& filter,
                                const std::wstring& defaultExt, DWORD flags, Form* owner) {
  std::vector<wchar_t> file(kFileBuffer, L'\0');
  fileName.copy(file.data(), std::min(fileName.size(), kFileBuffer - 1));
  const std::wstring filters = FilterList(filter);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = OwnerWindow(owner);
  dialog.lpstrFilter = filter.empty() ? nullptr : filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  dialog.Flags = OFN_EXPLORER | flags;
  const BOOL confirmed = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!confirmed) return std::nullopt;
  return std::wstring(file.data());
}

}  // namespace

std::optional<std::wstring> Win32OpenFile(const OpenDialogOptions& o) {
  return Run(false, o.fileName, o.title, o.initialDir, o.filter, L"",
             o.fileMustExist ? OFN_FILEMUSTEXIST : 0, o.owner);
}

// No options: any name is accepted and an existing file is replaced without a question (no
// OFN_OVERWRITEPROMPT).
std::optional<std::wstring> Win32SaveFile(const SaveDialogOptions& o) {
  return Run(true, o.fileName, o.title, o.initialDir, o.filter, o.defaultExt, 0, o.owner);
}

}  // namespace tessaline::forms
