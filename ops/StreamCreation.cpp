#include "ops/StreamCreation.h"

#include <new>
#include <vector>

#include "ops/FileHandle.h"
#include "platform/win32.h"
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

}  // namespace

bool IsUsableStreamName(std::wstring_view streamName) {
  if (streamName.find_first_of(L"\\/") != std::wstring_view::npos) return false;
  // Windows drops the trailing dots and blanks of a path's last part, and an empty name before a
  // stream type ("::$DATA") is the file's own data: "host:  " and "host::$DATA" both address the
  // host's content, which the copy would overwrite.
  const std::size_t colon = streamName.find(L':');
  if (colon != std::wstring_view::npos) return colon > 0;
  return streamName.find_last_not_of(L". ") != std::wstring_view::npos;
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
  const std::wstring target = StreamPath(host, streamName);
  FileHandle stream(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, 0, nullptr));
  if (!stream.Valid()) return false;
  const auto size = static_cast<DWORD>(content.size());
  DWORD written = 0;
  return WriteFile(stream.Get(), content.data(), size, &written, nullptr) && written == size;
}

}  // namespace tessaline
