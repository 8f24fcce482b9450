// Where the walker reads an entry's alternate data streams. The window reads backup records
// through the stream enumerator, with backup semantics; the console companion, which needs only
// names and sizes, may ask the platform's stream search instead, which costs fewer trips.
// Both hand out the same streams in the same order.
#pragma once

#include <memory>
#include <string>

#include "platform/win32.h"

namespace tessaline {

// One enumeration of one entry's alternate data streams, find-first / find-next style.
class StreamCursor {
 public:
  virtual ~StreamCursor() = default;

  // Starts on the entry at `path` (`directory`: the entry's directory bit). False when there is
  // no stream (last error ERROR_FILE_NOT_FOUND) or the streams cannot be read (the platform's
  // error).
  virtual bool First(const std::wstring& path, bool directory) = 0;
  // False at the end (ERROR_NO_MORE_FILES) or when reading breaks off (the platform's error).
  virtual bool Next() = 0;
  // Ends an enumeration that First started; safe to call more than once.
  virtual void Close() = 0;

  // The current stream as a backup stream name (":name:$DATA") and its size in bytes.
  const std::wstring& Name() const { return name_; }
  LONGLONG Size() const { return size_; }

 protected:
  std::wstring name_;
  LONGLONG size_ = 0;
};

// The stream enumerator over backup records: what the window's scan reads.
std::unique_ptr<StreamCursor> NewBackupStreamCursor();
// FindFirstStreamW / FindNextStreamW. Where the platform answers that a file has no stream at
// all, which no file system with streams does (a file always has its unnamed data), or refuses
// access, the entry is read through backup records instead: the platform cannot list its
// streams this way, and backup semantics may reach what it does not.
std::unique_ptr<StreamCursor> NewFindStreamCursor();

using StreamCursorFactory = std::unique_ptr<StreamCursor> (*)();

}  // namespace tessaline
