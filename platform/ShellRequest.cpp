#include "platform/ShellRequest.h"

SHELLEXECUTEINFOW FilePropertiesRequest(void* ownerWindow, const wchar_t* path) {
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof(request);
  // The item's own context-menu verb rather than an associated program; any process handle is
  // kept rather than closed by the shell; and the shell shows no error dialog of its own, since
  // the command ends silently when it fails.
  request.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  request.hwnd = static_cast<HWND>(ownerWindow);
  request.lpVerb = L"properties";
  request.lpFile = path;
  request.nShow = 0;
  return request;
}
