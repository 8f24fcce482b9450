#include "ops/StreamCreation.h"

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ops/FileHandle.h"
#include "ops/Interruption.h"
#include "ops/PrivateFile.h"
#include "platform/win32.h"
#include "platform/ExactPath.h"

namespace tessaline {
namespace {

// The dialog's copy counts its bytes in 32 bits.
constexpr ULONGLONG kLargestSource = 0xFFFFFFFFULL;

// Room kept free beyond the bytes themselves: NTFS rounds every stream up to whole clusters and
// may need a record for the attribute list of a host with many streams.
constexpr ULONGLONG kSpaceSlack = 256 * 1024;

// The test's wrapper around every write into the target stream, when one is set.
std::function<ByteWriter(ByteWriter)>& TargetWrap() {
  static std::function<ByteWriter(ByteWriter)> wrap;
  return wrap;
}

// The writer of the target stream: its new content, and its old content put back.
ByteWriter TargetWriter(HANDLE target) {
  ByteWriter writer = FileWriter(target);
  return TargetWrap() ? TargetWrap()(std::move(writer)) : writer;
}

// Writes everything `read` delivers through `write`; `size` is what was written.
bool Spool(const ByteReader& read, const ByteWriter& write, ULONGLONG& size, CopyFault& fault) {
  std::vector<BYTE> buffer;
  try {
    buffer.resize(kCopyPiece);
  } catch (const std::bad_alloc&) {
    fault = CopyFault::Source;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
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

// `size` bytes from the start of `from` over the start of `to` (through `write`), which then
// ends there.
bool Overwrite(HANDLE from, HANDLE to, const ByteWriter& write, ULONGLONG size,
               Interruptible interruptible, CopyFault& fault) {
  fault = CopyFault::Target;
  if (!Rewind(from) || !Rewind(to)) return false;
  if (!CopyPieces(from, size, write, fault, interruptible)) return false;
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

// A new stream's source, gathered before the stream is made: in memory while it is small, so
// that a small stream needs no room beyond its own bytes, and in a scratch file beside the host
// once it is not.
class GatheredSource {
 public:
  explicit GatheredSource(std::wstring folder) : folder_(std::move(folder)) {}

  bool Gather(const ByteReader& read, CopyFault& fault) {
    const ByteWriter keep = [this](const BYTE* bytes, DWORD count) { return Keep(bytes, count); };
    return Spool(read, keep, size_, fault);
  }

  // Writes what was gathered through `write`.
  bool CopyTo(HANDLE target, const ByteWriter& write, CopyFault& fault) {
    if (spill_) return Overwrite(spill_->Get(), target, write, size_, Interruptible::Yes, fault);
    fault = CopyFault::Target;
    if (!held_.empty() && !write(held_.data(), static_cast<DWORD>(held_.size()))) return false;
    fault = CopyFault::None;
    return true;
  }

  // The gathered bytes in a scratch file, for the replacement of a stream that appeared
  // meanwhile; null when no file could be made (the last error says why).
  HANDLE File() {
    if (!spill_ && !Spill()) return nullptr;
    return spill_->Get();
  }
  ULONGLONG Size() const { return size_; }

 private:
  static constexpr std::size_t kHeldInMemory = 4 * kCopyPiece;

  bool Keep(const BYTE* bytes, DWORD count) {
    if (!spill_ && held_.size() + count <= kHeldInMemory) {
      try {
        held_.insert(held_.end(), bytes, bytes + count);
        return true;
      } catch (const std::bad_alloc&) {
      }
    }
    if (!spill_ && !Spill()) return false;
    return FileWriter(spill_->Get())(bytes, count);
  }

  bool Spill() {
    spill_.emplace(folder_, ScratchLife::UntilClosed);
    if (!spill_->Valid() ||
        (!held_.empty() && !FileWriter(spill_->Get())(held_.data(), static_cast<DWORD>(held_.size())))) {
      const DWORD error = GetLastError();
      spill_.reset();
      SetLastError(error);
      return false;
    }
    held_.clear();
    held_.shrink_to_fit();
    return true;
  }

  std::wstring folder_;
  std::vector<BYTE> held_;
  std::optional<ScratchFile> spill_;
  ULONGLONG size_ = 0;
};

// A stream this copy created itself, filled from the gathered source: it exists only for the
// time the bytes at hand take to copy, and it goes again on any failure or interruption.
bool WriteNewStream(FileHandle& target, const std::wstring& targetPath, GatheredSource& source,
                    CopyFault& fault) {
  if (source.CopyTo(target.Get(), TargetWriter(target.Get()), fault)) return true;
  // The error that decided stays.
  const DWORD error = GetLastError();
  target.Close();
  DeleteFileW(targetPath.c_str());
  SetLastError(error);
  return false;
}

// Replaces the content of the claimed, existing stream `target` with the `size` bytes of
// `spool`. The old content is kept in a scratch file until the new one is complete, and is put
// back when the writing fails. When even that fails, the scratch file stays, named in
// `keptCopy`: it then holds the only copy of the old content.
bool ReplaceContent(const std::wstring& host, HANDLE target, HANDLE spool, ULONGLONG size,
                    CopyFault& fault, std::wstring* keptCopy) {
  fault = CopyFault::Target;
  ULONGLONG oldSize = 0;
  if (!QueryFileSize(target, oldSize)) return false;
  const ULONGLONG growth = size > oldSize ? size - oldSize : 0;
  std::optional<ScratchFile> kept;
  if (oldSize > 0) {
    if (!RoomFor(host, oldSize + growth)) return false;
    kept.emplace(FolderOf(host));
    if (!kept->Valid()) return false;
    if (!Overwrite(target, kept->Get(), FileWriter(kept->Get()), oldSize, Interruptible::Yes,
                   fault)) {
      return false;
    }
  } else if (!RoomFor(host, growth)) {
    return false;
  }
  // From here on the copy finishes, or puts the old content back: an interruption waits.
  if (Overwrite(spool, target, TargetWriter(target), size, Interruptible::No, fault)) return true;
  const DWORD error = GetLastError();
  CopyFault ignored = CopyFault::None;
  if (!kept.has_value()) {
    // Nothing was there to lose: an emptied stream is the old one.
    if (Rewind(target)) SetEndOfFile(target);
  } else if (!Overwrite(kept->Get(), target, TargetWriter(target), oldSize, Interruptible::No,
                        ignored)) {
    if (keptCopy != nullptr) *keptCopy = kept->Path();
    kept->Release();
  }
  SetLastError(error);
  return false;
}

// A replacement: the whole source is gathered in a scratch file first, so a source that fails,
// waits or is interrupted never leaves the stream half-written.
bool ReplaceStream(const std::wstring& exactHost, HANDLE target, const ByteReader& read,
                   CopyFault& fault, std::wstring* keptCopy) {
  ScratchFile spool(FolderOf(exactHost), ScratchLife::UntilClosed);
  if (!spool.Valid()) {
    fault = CopyFault::Target;
    return false;
  }
  ULONGLONG size = 0;
  return Spool(read, FileWriter(spool.Get()), size, fault) &&
         ReplaceContent(exactHost, target, spool.Get(), size, fault, keptCopy);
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

bool CreateStreamFromFile(const ExactPath& stream, const ExactPath& fileToJoin,
                          std::wstring* keptCopy) {
  if (!stream.IsStream() || !IsUsableStreamName(stream.StreamName())) return false;
  FileHandle source(CreateFileW(fileToJoin.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!source.Valid()) return false;
  ULONGLONG size = 0;
  if (!QueryFileSize(source.Get(), size) || size > kLargestSource) return false;
  CopyFault fault = CopyFault::None;
  return CreateStreamFromReader(stream, FileReader(source.Get()), fault, keptCopy);
}

bool CreateStreamFromReader(const ExactPath& stream, const ByteReader& read, CopyFault& fault,
                            std::wstring* keptCopy) {
  fault = CopyFault::Target;
  if (keptCopy != nullptr) keptCopy->clear();
  if (!stream.IsStream() || !IsUsableStreamName(stream.StreamName())) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (stream.HostText().empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const std::wstring exactHost(stream.HostText());
  const std::wstring& targetPath = stream.Win32();
  // An existing stream is claimed for writing with only reading shared: a second writer is
  // refused, and two copies never mix.
  const auto claimExisting = [&targetPath] {
    return CreateFileW(targetPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  };
  FileHandle target(claimExisting());
  if (target.Valid()) return ReplaceStream(exactHost, target.Get(), read, fault, keptCopy);
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  // A new stream: the source is gathered first, so that the stream never stands empty or
  // half-written while the source is read (input may take long, or never end), and a source
  // that fails or an interruption leaves nothing behind.
  GatheredSource source(FolderOf(exactHost));
  if (!source.Gather(read, fault)) return false;
  fault = CopyFault::Target;
  // Then it is claimed by creating it, unshared: nobody reads it half-written, and a stream
  // that appeared meanwhile is never taken for this copy's own, but replaced as one that was
  // there.
  target.Reset(CreateFileW(targetPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           CREATE_NEW, 0, nullptr));
  if (target.Valid()) return WriteNewStream(target, targetPath, source, fault);
  if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  target.Reset(claimExisting());
  if (!target.Valid()) return false;
  const HANDLE spool = source.File();
  if (spool == nullptr) return false;
  return ReplaceContent(exactHost, target.Get(), spool, source.Size(), fault, keptCopy);
}

void WrapTargetWritesForTesting(std::function<ByteWriter(ByteWriter)> wrap) {
  TargetWrap() = std::move(wrap);
}

}  // namespace tessaline
