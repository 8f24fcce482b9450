#include "cli/TypedPaths.h"

#include <string_view>

#include "ops/StreamCreation.h"
#include "platform/Console.h"
#include "platform/ExactPath.h"

namespace tessaline::cli {
namespace {

bool IsDataType(std::wstring_view type) {
  constexpr std::wstring_view kData = L"$DATA";
  if (type.size() != kData.size()) return false;
  for (std::size_t i = 0; i < type.size(); ++i) {
    const wchar_t c = type[i] >= L'a' && type[i] <= L'z' ? type[i] - (L'a' - L'A') : type[i];
    if (c != kData[i]) return false;
  }
  return true;
}


// The host part of a typed drive path with a stream ("C:\a.txt:s" → "C:\a.txt"): the first
// colon after the drive's (and after a "\\?\" prefix) starts the stream name. Empty when the
// text names no stream.
std::wstring_view DriveStreamHost(std::wstring_view typed) {
  std::size_t from = 0;
  if (IsExactPath(typed)) from = kExactPrefix.size();
  if (typed.size() > from + 1 && typed[from + 1] == L':') from += 2;
  const std::size_t colon = typed.find(L':', from);
  return colon == std::wstring_view::npos ? std::wstring_view{} : typed.substr(0, colon);
}

}  // namespace

std::wstring TakeArgumentPath(const std::wstring& typed) {
  if (IsExactPath(typed)) return typed;
  if (IsPosixArgument(typed)) {
    // Resolved by POSIX rules, once; a name that POSIX reaches ("payload.", "sp ", "aux.txt") is
    // the object's own and is not read again by Windows' rules.
    return ExactPath::FromResolved(FullPathFromArgument(typed)).Win32();
  }
  // A drive path, normalised once as Windows normalises typed text; text that cannot be made a
  // full path stays as it came, for the operation to refuse.
  const std::wstring taken = ExactPath::FromTyped(typed).Win32();
  return taken.empty() ? typed : taken;
}

std::wstring TakeLocalFilePath(const std::wstring& typed) {
  if (!IsPosixArgument(typed)) return TakeArgumentPath(typed);
  const std::wstring full = LocalFileFromArgument(typed);
  return IsExactPath(full) ? full : ExactPath::FromResolved(full).Win32();
}

bool NamesStandardOutput(const std::wstring& typed) {
  return typed == L"-" || (IsPosixArgument(typed) && typed == L"/dev/stdout");
}

std::wstring UntakenReason(const std::wstring& typed) {
  if (IsPosixArgument(typed) && typed.find(L'\\') != std::wstring::npos) {
    return L"a \\ in a POSIX path would be read as a separator and name another object";
  }
  return L"no mapped drive holds this path";
}

namespace {

// The stream a "host:name" argument names, or nothing.
std::optional<ExactPath> TakeStream(const std::wstring& typed) {
  // Only a drive path has a drive's colon to pass over; in any other argument the first colon
  // starts the stream name ("k:small" on Linux).
  std::wstring_view host;
  if (IsDriveArgument(typed)) {
    host = DriveStreamHost(typed);
  } else if (const std::size_t colon = typed.find(L':'); colon != std::wstring::npos) {
    host = std::wstring_view(typed).substr(0, colon);
  }
  if (host.empty()) return std::nullopt;
  std::wstring_view name = std::wstring_view(typed).substr(host.size() + 1);
  if (const std::size_t colon = name.find(L':'); colon != std::wstring_view::npos) {
    if (!IsDataType(name.substr(colon + 1))) return std::nullopt;
    name = name.substr(0, colon);
  }
  if (!IsUsableStreamName(name)) return std::nullopt;
  const std::wstring taken = TakeArgumentPath(std::wstring(host));
  return ExactPath::Stream(ExactPath::FromTyped(taken), name);
}

}  // namespace

std::wstring ArgumentForm(const ExactPath& path) {
  std::wstring plain = path.Plain();
  if (!IsExactPath(path.Win32())) return plain;
  const bool same = path.IsStream() ? TakeStream(plain) == path
                                    : TakeArgumentPath(plain) == path.Win32();
  return same ? plain : path.Win32();
}

std::optional<StreamArgument> TakeStreamArgument(const std::wstring& typed) {
  std::optional<ExactPath> path = TakeStream(typed);
  if (!path) return std::nullopt;
  StreamArgument stream;
  stream.path = std::move(*path);
  stream.shown = ArgumentForm(stream.path);
  return stream;
}

}  // namespace tessaline::cli
