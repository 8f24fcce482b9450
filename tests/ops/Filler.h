// Fills a test volume to the last byte with one file, removed again when the object goes.
#pragma once

#include <string>

#include "platform/win32.h"

namespace tessaline::test {

class Filler {
 public:
  explicit Filler(std::wstring path) : path_(std::move(path)) {
    const HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string piece(1 << 16, 'f');
    DWORD written = 0;
    while (WriteFile(file, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr) &&
           written == piece.size()) {
    }
    // The first write that fails or comes back short ends it: Windows says ERROR_DISK_FULL,
    // Wine on ntfs-3g has been seen to leave the last error at 0.
    full_ = true;
    CloseHandle(file);
  }
  ~Filler() { DeleteFileW(path_.c_str()); }
  bool Full() const { return full_; }

 private:
  std::wstring path_;
  bool full_ = false;
};

}  // namespace tessaline::test
