// The shell actions: they hand a target to the platform's shell and never report anything.
#include <string>

#include "forms/Services.h"
#include "platform/uFuncUtils.h"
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
  // The copy of the path is guarded too: nothing raised here may reach the caller.
  try {
    return ShowFileProperties(ownerWindow, std::wstring(path));
  } catch (...) {
    return false;
  }
}

}  // namespace tessaline::forms
