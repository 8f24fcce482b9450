#include "ops/PrivateFile.h"

#include <cstdint>
#include <functional>
#include <random>

#include "platform/win32.h"

namespace tessaline {
namespace {

// A clash with an existing name is one chance in 2^64 per try; a handful of tries tells a
// real failure (a read-only host, a full volume) from bad luck.
constexpr int kNameTries = 8;

// Creates `makePath()`'s object anew with CREATE_NEW until a name is free.
HANDLE CreateUnique(const std::function<std::wstring()>& makePath, DWORD access, DWORD share,
                    DWORD attributes, std::wstring& path) {
  for (int i = 0; i < kNameTries; ++i) {
    path = makePath();
    const HANDLE handle =
        CreateFileW(path.c_str(), access, share, nullptr, CREATE_NEW, attributes, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  path.clear();
  return INVALID_HANDLE_VALUE;
}

// Removes what `path` names, keeping the last error that decided the outcome.
void RemoveQuietly(const std::wstring& path) {
  if (path.empty()) return;
  const DWORD error = GetLastError();
  DeleteFileW(path.c_str());
  SetLastError(error);
}

}  // namespace

std::wstring UniqueNamePart() {
  static std::mt19937_64 generator{[] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }()};
  constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = L"Tessaline-";
  std::uint64_t value = generator();
  for (int i = 0; i < 16; ++i, value >>= 4) name.push_back(kDigits[value & 0xF]);
  return name;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L'\\');
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

ScratchFile::ScratchFile(const std::wstring& folder, ScratchLife life) {
  // Never a name relative to wherever the process stands.
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return;
  }
  const DWORD flags = life == ScratchLife::UntilClosed
                          ? FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE
                          : FILE_ATTRIBUTE_NORMAL;
  handle_.Reset(CreateUnique([&folder] { return folder + UniqueNamePart() + L".tmp"; },
                             GENERIC_READ | GENERIC_WRITE, 0, flags, path_));
  // Closing removes it; a removal by name afterwards could only reach another file.
  if (life == ScratchLife::UntilClosed) path_.clear();
}

ScratchFile::~ScratchFile() {
  handle_.Close();
  RemoveQuietly(path_);
}

void ScratchFile::Release() {
  handle_.Close();
  path_.clear();
}

OutputFile::OutputFile(const std::wstring& target) : target_(target), temporary_(FolderOf(target)) {}

bool OutputFile::Commit() {
  if (!temporary_.Valid()) return false;
  const std::wstring temporary = temporary_.Path();
  temporary_.Release();
  if (MoveFileExW(temporary.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  RemoveQuietly(temporary);
  return false;
}

}  // namespace tessaline
