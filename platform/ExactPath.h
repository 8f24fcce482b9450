// Exact paths: how every object the program reaches from a listed name is addressed.
//
// A name read from a volume (a directory entry, a stream list) is data. Joined into a plain Win32
// path it would be parsed again: trailing dots and blanks dropped ("payload." opens "payload"),
// ".." collapsed, "\" taken for a separator, "CON" or "aux.txt" taken for a device. The "\\?\"
// form is handed to the file system untouched, so an exact path names the one object whose name
// it carries.
//
// Only text a person typed (the folder box, the creation dialog, a command-line argument) is
// parsed, once, the way Windows parses it, at the moment it is taken; from then on the exact
// path travels with it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessaline {

// The "\\?\" prefix and its UNC form ("\\?\UNC\server\share\…").
inline constexpr std::wstring_view kExactPrefix = L"\\\\?\\";

bool IsExactPath(std::wstring_view path);

// A full, already normalised path in the exact form: "N:\a" → "\\?\N:\a", "\\srv\s\a" →
// "\\?\UNC\srv\s\a". An exact path stays as it is; so does anything that is not a full path,
// for the platform to refuse.
std::wstring ExactPath(std::wstring_view fullPath);

// Text a person typed, taken now: made absolute against the current folder of this moment and
// normalised as Windows normalises it (GetFullPathNameW: "." and ".." applied, "/" read as "\",
// trailing dots and blanks dropped), then made exact. Typed "\\?\" text is already exact and
// stays as typed. Empty when the text cannot be made a full path.
std::wstring TakeTypedPath(std::wstring_view typed);

// A name read from the volume, joined to an exact folder. Nothing (with the last error
// ERROR_INVALID_NAME) when the name cannot be one component of a Win32 path: empty, "." or
// "..", or holding "\", "/" or ":". Such an entry cannot be opened by any Win32 path, and
// joining it would name another object.
std::optional<std::wstring> ExactChildPath(std::wstring_view exactFolder, std::wstring_view name);

// A named stream of an exact host: host + ":" + name. In the exact form nothing of the name is
// trimmed, so "x." and " " are reached as they are. The ":$DATA" type is left off: Windows reads
// the name the same without it, and Wine, on which the Windows build is tested, would take it
// for part of the name. A name typed with its type ("name:$DATA") is joined as it is.
std::wstring ExactStreamPath(std::wstring_view exactHost, std::wstring_view streamName);

// The path as the list shows it and messages print it: the exact form without its prefix
// ("\\?\N:\a" → "N:\a", "\\?\UNC\srv\s" → "\\srv\s"). Other text comes back unchanged.
std::wstring DisplayPath(std::wstring_view path);

// What to hand the shell, which takes plain paths best: the plain form when Windows reads it as
// this very object, else the exact form (a name with a trailing dot, a device name…).
std::wstring ShellPath(std::wstring_view exactPath);

// The length Windows counts for a path: UTF-16 code units.
std::size_t Utf16Units(std::wstring_view text);

}  // namespace tessaline
