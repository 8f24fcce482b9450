#include "streams/ImageProbe.h"

#include "platform/win32.h"

namespace tessaline {

bool IsExecutableImage(const std::wstring& path) {
  // Execute access is what an image section needs; no backup semantics, so the user's own rights
  // apply. Sharing read only: a stream another program is writing is not judged half-written.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // SEC_IMAGE makes the platform validate the bytes as its loader would before it creates the
  // section; creating the section without a view is the whole test.
  const HANDLE section =
      CreateFileMappingW(file, nullptr, SEC_IMAGE | PAGE_EXECUTE_READ, 0, 0, nullptr);
  CloseHandle(file);
  if (section == nullptr) return false;
  CloseHandle(section);
  return true;
}

}  // namespace tessaline
