// Exact paths: how every object the program reaches from a listed name is addressed.
//
// A name read from a volume (a directory entry, a stream list) is data. Joined into a plain Win32
// path it would be parsed again: trailing dots and blanks dropped ("payload." opens "payload"),
// ".." collapsed, "\" taken for a separator, "CON" or "aux.txt" taken for a device. The "\\?\"
// form is handed to the file system untouched, so an exact path names the one object whose name
// it carries.
//
// Only text a person typed (the folder box, the creation dialog, a command-line argument) is
// parsed, once, at the moment it is taken: the way Windows parses it, or for a POSIX argument on
// Linux by POSIX rules, which trim nothing; from then on the exact path travels with it, as the ExactPath value below, down to the call that hands it to the OS.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaline {

// The "\\?\" prefix and its UNC form ("\\?\UNC\server\share\…"); spelled out here only.
inline constexpr std::wstring_view kExactPrefix = L"\\\\?\\";
inline constexpr std::wstring_view kExactUncPrefix = L"\\\\?\\UNC\\";

// A local file named by its POSIX path ("\\?\unix\tmp\out.bin" is /tmp/out.bin): Wine's form,
// which the Linux layer takes too, for a whole file that no drive letter holds. Never a stream.
inline constexpr std::wstring_view kExactLocalPrefix = L"\\\\?\\unix\\";

inline bool IsExactPath(std::wstring_view path) { return path.starts_with(kExactPrefix); }

// One object the program reaches: a host (file or folder) by its exact path and, for a named
// stream, the stream's name as a field of its own. The OS is handed host:name without the
// ":$DATA" type: Windows reads the name the same without it, and Wine, on which the Windows build
// is tested, would take it for part of the name. Nothing of the name is trimmed, so "x." and " "
// are reached as they are.
//
// It is built three ways only, so no layer parses a listed name again: from typed text (Windows'
// rules, or a POSIX path already resolved), from a listed name under a folder, and from a host and
// a stream name. An empty one names nothing (an
// image's host, which has no path outside the image).
class ExactPath {
 public:
  ExactPath() = default;

  // Text a person typed, taken now: made absolute against the current folder of this moment and
  // normalised as Windows normalises it (GetFullPathNameW: "." and ".." applied, "/" read as
  // "\", trailing dots and blanks dropped), then made exact. Typed "\\?\" text is already exact
  // and stays as typed; a full path of another kind ("\\.\…") stays as it is, for the platform
  // to refuse. Empty when the text cannot be made a full path. A stream is never split from typed
  // text here: whoever reads "host:name" from a person splits it and calls Stream.
  static ExactPath FromTyped(std::wstring_view typed);
  // A full drive path that already names its object component by component ("N:\\d\\payload."),
  // as a POSIX argument resolved by POSIX rules is: made exact with nothing trimmed or read as a
  // device, since the POSIX name it came from is the object's own. Empty for any other text.
  static ExactPath FromResolved(std::wstring_view fullPath);
  // A name read from the volume, under an exact folder. Nothing (with the last error
  // ERROR_INVALID_NAME) when the name cannot be one component of a Win32 path: empty, "." or
  // "..", or holding "\", "/" or ":". Such an entry cannot be opened by any Win32 path, and
  // joining it would name another object.
  static std::optional<ExactPath> Child(const ExactPath& folder, std::wstring_view name);
  // The named stream `streamName` of `host` (of its host, when `host` is a stream itself); empty
  // when `host` is.
  static ExactPath Stream(const ExactPath& host, std::wstring_view streamName);

  bool Empty() const { return text_.empty(); }
  bool IsStream() const { return streamColon_ != std::wstring::npos; }
  // What the OS is handed: the host, or host:name.
  const std::wstring& Win32() const { return text_; }
  const wchar_t* c_str() const { return text_.c_str(); }
  // The host itself, and its text.
  ExactPath Host() const;
  std::wstring_view HostText() const { return std::wstring_view(text_).substr(0, streamColon_); }
  // The stream's name; empty for a host.
  std::wstring_view StreamName() const;

  // The plain form, for captions and messages: the exact form without its prefix
  // ("\\?\N:\a:s" → "N:\a:s", "\\?\UNC\srv\s" → "\\srv\s").
  std::wstring Plain() const;
  // What to hand the shell, which takes plain paths best: the plain form when Windows reads it
  // as this very object, else the exact form (a name with a trailing dot, a device name…).
  std::wstring Shell() const;

  friend bool operator==(const ExactPath&, const ExactPath&) = default;

 private:
  explicit ExactPath(std::wstring text, std::size_t streamColon = std::wstring::npos)
      : text_(std::move(text)), streamColon_(streamColon) {}

  std::wstring text_;
  std::size_t streamColon_ = std::wstring::npos;  // where ":name" starts; npos for a host
};

// The plain form of any path text: the exact prefix dropped; a local file's form given back as
// its POSIX path ("\\?\unix\tmp\a b" → "/tmp/a b"). Other text comes back unchanged.
std::wstring DisplayPath(std::wstring_view path);

// The length Windows counts for a path: UTF-16 code units.
std::size_t Utf16Units(std::wstring_view text);

}  // namespace tessaline
