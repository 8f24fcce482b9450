#include "ops/StreamCreation.h"

#include <new>
#include <vector>

#include "ops/FileHandle.h"
#include "ops/StreamExtraction.h"
#include "platform/win32.h"
#include "streams/ExactPath.h"
#include "streams/StreamNames.h"

namespace tessaline {
namespace {

// One read and one write of the whole file: their counts are 32-bit.
constexpr ULONGLONG kLargestSource = 0xFFFFFFFFULL;

bool ReadWhole(const std::wstring& path, std::vector<char>& content) {
  FileHandle source(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!source.Valid()) return false;
  ULONGLONG size = 0;
  if (!QueryFileSize(source.Get(), size) || size > kLargestSource) return false;
  content.assign(static_cast<std::size_t>(size), 0);
  const auto wanted = static_cast<DWORD>(size);
  DWORD read = 0;
  return ReadFile(source.Get(), content.data(), wanted, &read, nullptr) && read == wanted;
}

// Where CreateStreamFromReader gathers the source before the named stream is touched.
constexpr wchar_t kPartialStream[] = L"Tessaline.partial";

// Reads everything `read` delivers into the open `target`.
bool Spool(const ByteReader& read, HANDLE target, CopyFault& fault) {
  std::vector<BYTE> buffer;
  try {
    buffer.resize(kCopyPiece);
  } catch (const std::bad_alloc&) {
    fault = CopyFault::Source;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const ByteWriter write = FileWriter(target);
  for (;;) {
    DWORD delivered = 0;
    if (!read(buffer.data(), kCopyPiece, delivered)) {
      fault = CopyFault::Source;
      return false;
    }
    if (delivered == 0) return true;
    if (!write(buffer.data(), delivered)) {
      fault = CopyFault::Target;
      return false;
    }
  }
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

bool CreateStreamFromFile(const std::wstring& host, const std::wstring& fileToJoin,
                          const std::wstring& streamName) {
  if (!IsUsableStreamName(streamName)) return false;
  std::vector<char> content;
  try {
    if (!ReadWhole(fileToJoin, content)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::wstring target = ExactStreamPath(TakeTypedPath(host), streamName);
  FileHandle stream(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, 0, nullptr));
  if (!stream.Valid()) return false;
  const auto size = static_cast<DWORD>(content.size());
  DWORD written = 0;
  return WriteFile(stream.Get(), content.data(), size, &written, nullptr) && written == size;
}

}  // namespace tessaline

namespace tessaline {

bool CreateStreamFromReader(const std::wstring& host, const std::wstring& streamName,
                            const ByteReader& read, CopyFault& fault) {
  fault = CopyFault::Target;
  if (!IsUsableStreamName(streamName) || streamName == kPartialStream) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const std::wstring exactHost = TakeTypedPath(host);
  const std::wstring partial = ExactStreamPath(exactHost, kPartialStream);
  FileHandle spool(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr));
  if (!spool.Valid()) return false;
  bool done = Spool(read, spool.Get(), fault);
  spool.Close();
  if (done) {
    done = CopyStreamToFile(partial, ExactStreamPath(exactHost, streamName));
    // Reading back our own partial stream is the host's volume failing, not the caller's source.
    fault = done ? CopyFault::None : CopyFault::Target;
  }
  // The partial stream is ours alone: whatever happened, it goes, and the error that decided the
  // outcome stays the one to tell.
  const DWORD error = GetLastError();
  DeleteFileW(partial.c_str());
  SetLastError(error);
  return done;
}

}  // namespace tessaline
