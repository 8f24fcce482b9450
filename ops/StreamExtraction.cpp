#include "ops/StreamExtraction.h"

#include <algorithm>
#include <new>
#include <vector>

#include "ops/FileHandle.h"
#include "ops/StreamRemoval.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "streams/StreamNames.h"

namespace tessaline {
namespace {

// Large enough that a copy is a few calls per megabyte, small enough that a stream of any size
// costs only this much memory.
constexpr DWORD kCopyPiece = 1 << 20;

// https://learn.microsoft.com/windows/win32/fileio/naming-a-file#naming-conventions
bool ForbiddenInFileName(wchar_t c) {
  return c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
}

void AppendSafe(std::wstring& out, std::wstring_view text) {
  for (wchar_t c : text) out.push_back(ForbiddenInFileName(c) ? L'_' : c);
}

bool CopyPieces(HANDLE source, HANDLE target, ULONGLONG size) {
  std::vector<char> buffer(static_cast<std::size_t>(std::min<ULONGLONG>(size, kCopyPiece)));
  // The source is open without write sharing, so nobody can change its size meanwhile: a read
  // that comes back short is a fault, not the end of a stream that shrank.
  for (ULONGLONG done = 0; done < size;) {
    const auto piece = static_cast<DWORD>(std::min<ULONGLONG>(size - done, kCopyPiece));
    DWORD read = 0;
    if (!ReadFile(source, buffer.data(), piece, &read, nullptr) || read != piece) return false;
    DWORD written = 0;
    if (!WriteFile(target, buffer.data(), piece, &written, nullptr) || written != piece) {
      return false;
    }
    done += piece;
  }
  return true;
}

}  // namespace

std::wstring ExtractOutputName(std::wstring_view hostPath, std::wstring_view streamName) {
  const std::size_t cut = hostPath.find_last_of(L"\\:");
  const std::wstring_view fileName =
      cut == std::wstring_view::npos ? hostPath : hostPath.substr(cut + 1);
  std::wstring name;
  AppendSafe(name, fileName);
  name += L" - ";
  AppendSafe(name, streamName);
  return name;
}

bool CopyStreamToFile(const std::wstring& source, const std::wstring& target) {
  FileHandle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr));
  if (!in.Valid()) return false;
  ULONGLONG size = 0;
  if (!QueryFileSize(in.Get(), size)) return false;

  FileHandle out(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             CREATE_ALWAYS, 0, nullptr));
  if (!out.Valid()) return false;
  bool copied = false;
  try {
    copied = CopyPieces(in.Get(), out.Get(), size);
  } catch (const std::bad_alloc&) {
    copied = false;
  }
  out.Close();
  // A damaged copy must not pass for the stream.
  if (!copied) DeleteFileW(target.c_str());
  return copied;
}

std::optional<std::wstring> ExtractStream(std::wstring_view hostPath, std::wstring_view streamName,
                                          const std::wstring& extractsFolder) {
  // Made again at every extraction: the user may have deleted the folder since start-up.
  ForceDirectories(extractsFolder);
  const std::wstring source = StreamPath(hostPath, streamName);
  if (!StreamExists(source)) return std::nullopt;

  std::wstring target = extractsFolder;
  if (!target.ends_with(L'\\')) target += L'\\';
  target += ExtractOutputName(hostPath, streamName);
  if (!CopyStreamToFile(source, target)) return std::nullopt;
  return target;
}

}  // namespace tessaline
