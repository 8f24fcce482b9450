#include "streams/StreamRecords.h"

#include "platform/TextDecode.h"

namespace tessaline {
namespace {

std::uint32_t ReadLe32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t ReadLe64(const BYTE* p) {
  return static_cast<std::uint64_t>(ReadLe32(p)) | (static_cast<std::uint64_t>(ReadLe32(p + 4)) << 32);
}

// The name buffer comes from the process heap and goes back to it on every path.
class HeapBuffer {
 public:
  explicit HeapBuffer(SIZE_T bytes)
      : data_(static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes))) {}
  ~HeapBuffer() {
    if (data_ != nullptr) HeapFree(GetProcessHeap(), 0, data_);
  }
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  BYTE* get() const { return data_; }

 private:
  BYTE* data_;
};

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

bool ReadStreamRecord(const BackupDataSource& source, TFindStreamData& data) {
  BYTE header[kStreamHeaderBytes] = {};
  for (;;) {
    DWORD delivered = 0;
    if (!source.Read(header, kStreamHeaderBytes, delivered)) return Fail(ERROR_READ_FAULT);
    if (delivered == 0) return Fail(ERROR_NO_MORE_FILES);
    // A part of a header is a damaged record, not a short one: its fields would be stale bytes.
    if (delivered != kStreamHeaderBytes) return Fail(ERROR_READ_FAULT);

    const std::uint32_t streamId = ReadLe32(header + 0);
    const std::uint32_t attributes = ReadLe32(header + 4);
    const auto size = static_cast<LONGLONG>(ReadLe64(header + 8));
    const std::uint32_t nameBytes = ReadLe32(header + 16);

    // Refused before any allocation: an odd count cannot be UTF-16, and a larger one cannot be a
    // stream name; both say the data is not backup records. This also keeps nameBytes + 2 small.
    if (nameBytes % 2 != 0 || nameBytes > kMaxStreamNameBytes) return Fail(ERROR_READ_FAULT);

    const bool matches = data.Internal.StreamIds.Matches(streamId);
    if (nameBytes > 0) {
      HeapBuffer name(nameBytes + 2);
      if (name.get() == nullptr) return Fail(ERROR_OUTOFMEMORY);
      DWORD nameDelivered = 0;
      if (!source.Read(name.get(), nameBytes, nameDelivered) || nameDelivered != nameBytes) {
        return Fail(ERROR_READ_FAULT);
      }
      name.get()[nameBytes] = 0;
      name.get()[nameBytes + 1] = 0;
      if (matches) {
        data.Size = size;
        data.Name = DecodeUtf16Le(name.get(), nameBytes);
        data.Attributes = attributes;
        data.StreamID = static_cast<TStreamId>(streamId & 0xFFu);
      }
    } else if (matches) {
      data.Size = size;
      data.Name.clear();
      data.Attributes = attributes;
      data.StreamID = static_cast<TStreamId>(streamId & 0xFFu);
    }

    // The data is never read: one skip per record, so a record costs the same at any size. A
    // negative size cannot be skipped and fails like any other skip.
    if (size != 0 && !source.Skip(static_cast<std::uint64_t>(size))) return Fail(ERROR_READ_FAULT);
    if (matches) return true;
  }
}

}  // namespace tessaline
