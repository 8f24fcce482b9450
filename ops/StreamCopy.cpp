/*
 * Moves a known number of bytes from a handle to a callback through one reused buffer, and wraps
 * raw handles as such callbacks. Copying starts at the handle's current position, so a handle
 * already read or written needs Rewind first. The wrappers hold the handle without owning it: it
 * must stay open while they are used.
 */
#include "ops/StreamCopy.h"

#include <algorithm>
#include <new>
#include <vector>

#include "ops/Interruption.h"

namespace tessaline {

bool CopyPieces(HANDLE source, ULONGLONG size, const ByteWriter& write, CopyFault& fault,
                Interruptible interruptible) {
  fault = CopyFault::None;
  std::vector<BYTE> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(std::min<ULONGLONG>(size, kCopyPiece)));
  } catch (const std::bad_alloc&) {
    fault = CopyFault::Source;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  for (ULONGLONG done = 0; done < size;) {
    if (interruptible == Interruptible::Yes && InterruptionRequested()) {
      fault = CopyFault::Interrupted;
      SetLastError(ERROR_OPERATION_ABORTED);
      return false;
    }
    // The minimum also keeps the narrowing to DWORD lossless: 2.5 MiB goes as 1 MiB, 1 MiB and 512
    // KiB.
    const auto piece = static_cast<DWORD>(std::min<ULONGLONG>(size - done, kCopyPiece));
    DWORD read = 0;
    if (!ReadFile(source, buffer.data(), piece, &read, nullptr)) {
      fault = CopyFault::Source;
      return false;
    }
    if (read != piece) {
      fault = CopyFault::Source;
      // ReadFile succeeded here, so it left no error of its own to report.
      SetLastError(ERROR_HANDLE_EOF);
      return false;
    }
    if (!write(buffer.data(), piece)) {
      fault = CopyFault::Target;
      return false;
    }
    done += piece;
  }
  return true;
}

ByteWriter FileWriter(HANDLE target) {
  return [target](const BYTE* bytes, DWORD count) {
    DWORD written = 0;
    if (!WriteFile(target, bytes, count, &written, nullptr)) return false;
    // A short write without an error is a full disk in all but name.
    if (written != count) SetLastError(ERROR_DISK_FULL);
    return written == count;
  };
}

ByteReader FileReader(HANDLE source) {
  return [source](BYTE* buffer, DWORD count, DWORD& delivered) {
    // At the end of a file this is true with `delivered` 0, so callers must check both.
    return ReadFile(source, buffer, count, &delivered, nullptr) != FALSE;
  };
}

bool Rewind(HANDLE file) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != FALSE;
}

}  // namespace tessaline
