// A file handle that closes itself, for the copies of this module: every path out of a copy,
// the error paths included, releases what it opened.
#pragma once

#include "platform/win32.h"

namespace tessaline {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  void Close();
  // Closes what it held and takes `handle` instead.
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

// The size of the open file or stream in 64 bits; false when the query failed.
bool QueryFileSize(HANDLE file, ULONGLONG& size);

}  // namespace tessaline
