// The message box: MessageBoxW with no owner window, so no form is disabled while it waits.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-messageboxw
#include <string>

#include "forms/win32/Win32Backend.h"

namespace tessaline::forms {

int Win32MessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags) {
  const std::wstring body(text);
  const std::wstring title(caption);
  return MessageBoxW(nullptr, body.c_str(), title.c_str(), flags);
}

}  // namespace tessaline::forms
