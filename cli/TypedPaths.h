// Paths typed on the command line, taken once: made full paths as the platform reads an argument,
// then exact (platform/ExactPath.h). A stream argument is split first, so only its host is
// normalised and the stream name goes on exactly as typed: "h.txt:a." names the stream "a.",
// never "a".
#pragma once

#include <optional>
#include <string>

#include "platform/ExactPath.h"

namespace tessaline::cli {

// The exact path an argument names; a "\\?\" argument stays as typed.
std::wstring TakeArgumentPath(const std::wstring& typed);

struct StreamArgument {
  ExactPath path;      // the stream: its host taken, its name as typed without a ":$DATA" type
  std::wstring shown;  // "N:\dir\h.txt:name", for output and messages
};

// "host:name" or "host:name:$DATA" (the type in any letter case) with a usable name, or nothing:
// a path without a stream name would make a command act on the whole file.
std::optional<StreamArgument> TakeStreamArgument(const std::wstring& typed);

}  // namespace tessaline::cli
