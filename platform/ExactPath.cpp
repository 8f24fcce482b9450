#include "platform/ExactPath.h"

#include <cstdint>

#include "platform/win32.h"

namespace tessaline {
namespace {

constexpr std::wstring_view kExactUncPrefix = L"\\\\?\\UNC\\";

bool IsDriveAbsolute(std::wstring_view path) {
  return path.size() >= 3 && path[1] == L':' && path[2] == L'\\' &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// "\\server\share…", not the "\\?\" or "\\.\" namespaces.
bool IsUnc(std::wstring_view path) {
  return path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' &&
         path[2] != L'.';
}

// GetFullPathNameW's answer, or empty when it has none.
// https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getfullpathnamew
std::wstring FullPathName(const std::wstring& text) {
  const DWORD size = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(text.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

}  // namespace

bool IsExactPath(std::wstring_view path) { return path.starts_with(kExactPrefix); }

std::wstring ExactPath(std::wstring_view fullPath) {
  if (IsExactPath(fullPath)) return std::wstring(fullPath);
  if (IsDriveAbsolute(fullPath)) return std::wstring(kExactPrefix) + std::wstring(fullPath);
  if (IsUnc(fullPath)) return std::wstring(kExactUncPrefix) + std::wstring(fullPath.substr(2));
  return std::wstring(fullPath);
}

std::wstring TakeTypedPath(std::wstring_view typed) {
  if (IsExactPath(typed)) return std::wstring(typed);
  if (typed.empty()) return {};
  const std::wstring full = FullPathName(std::wstring(typed));
  return full.empty() ? std::wstring() : ExactPath(full);
}

std::optional<std::wstring> ExactChildPath(std::wstring_view exactFolder, std::wstring_view name) {
  if (name.empty() || name == L"." || name == L".." ||
      name.find_first_of(L"\\/:") != std::wstring_view::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  std::wstring path(exactFolder);
  if (!path.ends_with(L'\\')) path += L'\\';
  path += name;
  return path;
}

std::wstring ExactStreamPath(std::wstring_view exactHost, std::wstring_view streamName) {
  std::wstring path(exactHost);
  path += L':';
  path += streamName;
  return path;
}

std::wstring DisplayPath(std::wstring_view path) {
  if (path.starts_with(kExactUncPrefix)) return L"\\\\" + std::wstring(path.substr(kExactUncPrefix.size()));
  if (IsExactPath(path)) return std::wstring(path.substr(kExactPrefix.size()));
  return std::wstring(path);
}

std::wstring ShellPath(std::wstring_view exactPath) {
  const std::wstring plain = DisplayPath(exactPath);
  if (!IsExactPath(exactPath)) return plain;
  return TakeTypedPath(plain) == exactPath ? plain : std::wstring(exactPath);
}

std::size_t Utf16Units(std::wstring_view text) {
  // A wchar_t of 16 bits is a UTF-16 unit already; one of 32 bits holds a code point, which
  // takes two units beyond the BMP.
  std::size_t units = 0;
  for (const wchar_t c : text) units += (static_cast<std::uint32_t>(c) & 0xFFFF0000u) != 0 ? 2 : 1;
  return units;
}

}  // namespace tessaline
