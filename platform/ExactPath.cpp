#include "platform/ExactPath.h"

#include <cstdint>

#include "platform/win32.h"

namespace tessaline {
namespace {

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

// A full, already normalised path in the exact form: "N:\a" → "\\?\N:\a", "\\srv\s\a" →
// "\\?\UNC\srv\s\a". An exact path stays as it is; so does anything that is not a full path,
// for the platform to refuse.
std::wstring Exact(std::wstring_view fullPath) {
  if (IsExactPath(fullPath)) return std::wstring(fullPath);
  if (IsDriveAbsolute(fullPath)) return std::wstring(kExactPrefix) + std::wstring(fullPath);
  if (IsUnc(fullPath)) return std::wstring(kExactUncPrefix) + std::wstring(fullPath.substr(2));
  return std::wstring(fullPath);
}

}  // namespace

ExactPath ExactPath::FromTyped(std::wstring_view typed) {
  if (IsExactPath(typed)) return ExactPath(std::wstring(typed));
  if (typed.empty()) return {};
  const std::wstring full = FullPathName(std::wstring(typed));
  return full.empty() ? ExactPath() : ExactPath(Exact(full));
}

ExactPath ExactPath::FromResolved(std::wstring_view fullPath) {
  return IsDriveAbsolute(fullPath) ? ExactPath(Exact(fullPath)) : ExactPath();
}

std::optional<ExactPath> ExactPath::Child(const ExactPath& folder, std::wstring_view name) {
  if (name.empty() || name == L"." || name == L".." ||
      name.find_first_of(L"\\/:") != std::wstring_view::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  const std::wstring_view parent = folder.HostText();
  std::wstring path;
  path.reserve(parent.size() + 1 + name.size());
  path += parent;
  if (!path.ends_with(L'\\')) path += L'\\';
  path += name;
  return ExactPath(std::move(path));
}

ExactPath ExactPath::Stream(const ExactPath& host, std::wstring_view streamName) {
  // No host, no stream: ":name" alone would name a stream of the current folder.
  if (host.Empty()) return {};
  const std::wstring_view hostText = host.HostText();
  std::wstring path;
  path.reserve(hostText.size() + 1 + streamName.size());
  path += hostText;
  path += L':';
  path += streamName;
  return ExactPath(std::move(path), hostText.size());
}

ExactPath ExactPath::Host() const { return ExactPath(std::wstring(HostText())); }

std::wstring_view ExactPath::StreamName() const {
  return IsStream() ? std::wstring_view(text_).substr(streamColon_ + 1) : std::wstring_view();
}

std::wstring ExactPath::Plain() const { return DisplayPath(text_); }

std::wstring ExactPath::Shell() const {
  std::wstring plain = Plain();
  if (!IsExactPath(text_)) return plain;
  return FromTyped(plain).text_ == text_ ? plain : text_;
}

std::wstring DisplayPath(std::wstring_view path) {
  if (path.starts_with(kExactUncPrefix)) {
    return L"\\\\" + std::wstring(path.substr(kExactUncPrefix.size()));
  }
  if (path.starts_with(kExactLocalPrefix)) {
    std::wstring posix(path.substr(kExactLocalPrefix.size() - 1));
    for (wchar_t& c : posix) {
      if (c == L'\\') c = L'/';
    }
    return posix;
  }
  if (IsExactPath(path)) return std::wstring(path.substr(kExactPrefix.size()));
  return std::wstring(path);
}

std::size_t Utf16Units(std::wstring_view text) {
  // A wchar_t of 16 bits is a UTF-16 unit already; one of 32 bits holds a code point, which
  // takes two units beyond the BMP.
  std::size_t units = 0;
  for (const wchar_t c : text) units += (static_cast<std::uint32_t>(c) & 0xFFFF0000u) != 0 ? 2 : 1;
  return units;
}

}  // namespace tessaline
