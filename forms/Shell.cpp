// The shell actions: they hand a target to the platform's shell and never report anything.
#include <string>

#include "forms/Services.h"
#include "platform/win32.h"

namespace tessaline::forms {

void ShellOpen(std::wstring_view target) {
  // The result is not examined: opening a document or an address either works or, silently,
  // does not. Any exception thrown around the call (a shell extension's, or ours) is swallowed.
  try {
    const std::wstring file(target);
    ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOW);
  } catch (...) {
  }
}

bool ShellProperties(void* ownerWindow, std::wstring_view path) {
  try {
    const std::wstring file(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Ask for the item's context-menu verb ("properties"), keep any process handle rather than
    // have the shell close it, and let the shell show no error dialog of its own.
    info.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = static_cast<HWND>(ownerWindow);
    info.lpVerb = L"properties";
    info.lpFile = file.c_str();
    info.nShow = 0;
    return ShellExecuteExW(&info) != FALSE;
  } catch (...) {
    return false;
  }
}

}  // namespace tessaline::forms
