// Paths typed on the command line, taken once: made full paths as the platform reads an argument,
// then exact (platform/ExactPath.h). A stream argument is split first, so only its host is
// normalised and the stream name goes on exactly as typed: "h.txt:a." names the stream "a.",
// never "a".
#pragma once

#include <optional>
#include <string>

#include "platform/ExactPath.h"

namespace tessaline::cli {

// The exact path an argument names: a "\\?\" argument as typed, a drive path normalised once as
// Windows normalises it, a POSIX argument (Linux) resolved by POSIX rules with nothing trimmed.
// Empty when no drive holds a POSIX argument, or when no Windows path can name it.
std::wstring TakeArgumentPath(const std::wstring& typed);
// The exact path of a whole local file an argument names (add's source, extract's output): as
// TakeArgumentPath, except that a POSIX file no drive holds is still reached, by the platform's
// local form (Linux: "\\?\unix\…"). Empty when no Windows path can name it.
std::wstring TakeLocalFilePath(const std::wstring& typed);
// Whether an output name means standard output: "-", or on Linux "/dev/stdout", which is written
// into as standard output is, never replaced by a file.
bool NamesStandardOutput(const std::wstring& typed);
// Why TakeArgumentPath gave nothing for `typed`, for a message.
std::wstring UntakenReason(const std::wstring& typed);

// The path as a row or result line prints it: the plain form ("N:\d\a.txt:s") when, typed back as
// an argument, it names this very object, else the exact "\\?\" form ("\\?\N:\d\payload.",
// "\\?\N:\d\aux.txt"). So whatever is printed, pasted back, reaches what was printed.
std::wstring ArgumentForm(const ExactPath& path);

struct StreamArgument {
  ExactPath path;      // the stream: its host taken, its name as typed without a ":$DATA" type
  std::wstring shown;  // "N:\dir\h.txt:name", or the "\\?\" form where the plain one would name
                       // another object (ArgumentForm), for output and messages
};

// "host:name" or "host:name:$DATA" (the type in any letter case) with a usable name, or nothing:
// a path without a stream name would make a command act on the whole file.
std::optional<StreamArgument> TakeStreamArgument(const std::wstring& typed);

}  // namespace tessaline::cli
