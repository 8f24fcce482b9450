// What the program's own properties window shows of a file, where the platform has no
// Properties sheet of its own: its path, size, times, NTFS attributes and number of named
// streams, read through the platform and the stream enumerator.
#pragma once

#include <optional>
#include <string>

#include "platform/win32.h"

namespace tessaline {

struct HostProperties {
  std::wstring path;
  ULONGLONG size = 0;
  FILETIME created{};
  FILETIME modified{};
  FILETIME accessed{};
  DWORD attributes = 0;
  // Named data streams; nothing when they could not be listed.
  std::optional<int> namedStreams;
};

// The properties of an existing file; nothing for a folder or a path that names nothing.
std::optional<HostProperties> ReadHostProperties(const std::wstring& path);

// "2026-12-15 07:28:35 UTC"; "unknown" for a zero time.
std::wstring FormatFileTime(FILETIME time);
// "1,234,567 bytes".
std::wstring FormatByteCount(ULONGLONG bytes);
// The set attribute bits by name, "Read-only, Hidden, Archive"; "None" when none is set.
std::wstring FormatAttributes(DWORD attributes);

}  // namespace tessaline
