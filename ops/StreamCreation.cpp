#include "ops/StreamCreation.h"

#include <new>
#include <optional>
#include <vector>

#include "ops/FileHandle.h"
#include "ops/Interruption.h"
#include "ops/PrivateFile.h"
#include "platform/ExactPath.h"
#include "platform/win32.h"

namespace tessaline {
namespace {

// The dialog's copy counts its bytes in 32 bits.
constexpr ULONGLONG kLargestSource = 0xFFFFFFFFULL;

// Room kept free beyond the bytes themselves: NTFS rounds every stream up to whole clusters and
// may need a record for the attribute list of a host with many streams.
constexpr ULONGLONG kSpaceSlack = 256 * 1024;

// Reads everything `read` delivers into the open `target`; `size` is what was written.
bool Spool(const ByteReader& read, HANDLE target, ULONGLONG& size, CopyFault& fault) {
  std::vector<BYTE> buffer;
  try {
    buffer.resize(kCopyPiece);
  } catch (const std::bad_alloc&) {
    fault = CopyFault::Source;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const ByteWriter write = FileWriter(target);
  const auto interrupted = [&fault] {
    if (!InterruptionRequested()) return false;
    fault = CopyFault::Interrupted;
    SetLastError(ERROR_OPERATION_ABORTED);
    return true;
  };
  size = 0;
  for (;;) {
    // Asked before a read, which may wait long for its input, and after it: a signal that cuts
    // a read short is the reason it failed.
    if (interrupted()) return false;
    DWORD delivered = 0;
    const bool readOk = read(buffer.data(), kCopyPiece, delivered);
    if (interrupted()) return false;
    if (!readOk) {
      fault = CopyFault::Source;
      return false;
    }
    if (delivered == 0) return true;
    if (!write(buffer.data(), delivered)) {
      fault = CopyFault::Target;
      return false;
    }
    size += delivered;
  }
}

// `size` bytes from the start of `from` over the start of `to`, which then ends there.
bool Overwrite(HANDLE from, HANDLE to, ULONGLONG size, Interruptible interruptible,
               CopyFault& fault) {
  fault = CopyFault::Target;
  if (!Rewind(from) || !Rewind(to)) return false;
  if (!CopyPieces(from, size, FileWriter(to), fault, interruptible)) return false;
  fault = CopyFault::Target;
  if (!SetEndOfFile(to)) return false;
  fault = CopyFault::None;
  return true;
}

// False with ERROR_DISK_FULL when the volume of `host` has less than `bytes` free. A volume
// that cannot say passes: the old content is kept aside anyway.
bool RoomFor(const std::wstring& host, ULONGLONG bytes) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(FolderOf(host).c_str(), &available, nullptr, nullptr)) {
    return true;
  }
  if (available.QuadPart >= bytes + kSpaceSlack) return true;
  SetLastError(ERROR_DISK_FULL);
  return false;
}

// Replaces the content of the claimed, existing stream `target` with the `size` bytes of
// `spool`. A stream that existed keeps its old content in a scratch file until the new one is
// complete, and gets it back when the writing fails.
bool ReplaceContent(const std::wstring& host, HANDLE target, bool existed, HANDLE spool,
                    ULONGLONG size, CopyFault& fault) {
  fault = CopyFault::Target;
  ULONGLONG oldSize = 0;
  if (!QueryFileSize(target, oldSize)) return false;
  const ULONGLONG growth = size > oldSize ? size - oldSize : 0;
  std::optional<ScratchFile> kept;
  if (existed && oldSize > 0) {
    if (!RoomFor(host, oldSize + growth)) return false;
    kept.emplace(FolderOf(host));
    if (!kept->Valid()) return false;
    if (!Overwrite(target, kept->Get(), oldSize, Interruptible::Yes, fault)) return false;
  } else if (!RoomFor(host, growth)) {
    return false;
  }
  // From here on the copy finishes, or puts the old content back: an interruption waits.
  if (Overwrite(spool, target, size, Interruptible::No, fault)) return true;
  const DWORD error = GetLastError();
  CopyFault ignored = CopyFault::None;
  if (kept.has_value()) {
    Overwrite(kept->Get(), target, oldSize, Interruptible::No, ignored);
  } else if (Rewind(target)) {
    SetEndOfFile(target);
  }
  SetLastError(error);
  return false;
}

}  // namespace

bool IsUsableStreamName(std::wstring_view streamName) {
  if (streamName.empty() || streamName.find_first_of(L"\\/") != std::wstring_view::npos) {
    return false;
  }
  // An empty name before a stream type ("::$DATA") is the file's own data, which the copy would
  // overwrite. Dots and blanks are kept as typed: the stream is reached by its exact path.
  return streamName.find(L':') != 0;
}

bool CreateStreamFromFile(const ExactPath& stream, const ExactPath& fileToJoin) {
  if (!stream.IsStream() || !IsUsableStreamName(stream.StreamName())) return false;
  FileHandle source(CreateFileW(fileToJoin.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!source.Valid()) return false;
  ULONGLONG size = 0;
  if (!QueryFileSize(source.Get(), size) || size > kLargestSource) return false;
  CopyFault fault = CopyFault::None;
  return CreateStreamFromReader(stream, FileReader(source.Get()), fault);
}

bool CreateStreamFromReader(const ExactPath& stream, const ByteReader& read, CopyFault& fault) {
  fault = CopyFault::Target;
  if (!stream.IsStream() || !IsUsableStreamName(stream.StreamName())) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (stream.HostText().empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const std::wstring exactHost(stream.HostText());
  FileHandle target(CreateFileW(stream.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!target.Valid()) return false;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;

  bool done = false;
  {
    ScratchFile spool(FolderOf(exactHost));
    ULONGLONG size = 0;
    done = spool.Valid() && Spool(read, spool.Get(), size, fault) &&
           ReplaceContent(exactHost, target.Get(), existed, spool.Get(), size, fault);
    if (!spool.Valid()) fault = CopyFault::Target;
  }
  if (!done && !existed) {
    // The stream is this copy's own making: it goes, and the error that decided stays.
    const DWORD error = GetLastError();
    target.Close();
    DeleteFileW(stream.c_str());
    SetLastError(error);
  }
  return done;
}

}  // namespace tessaline
