// The four $STANDARD_INFORMATION times of a stream's host, as a responder's timeline needs them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32_fileinfo.h"

namespace tessaline {

// FILETIME values (100 ns since 1601 UTC), in the order MFT parsers print them.
struct HostTimes {
  std::uint64_t created = 0;
  std::uint64_t modified = 0;    // the data last written
  std::uint64_t mftChanged = 0;  // the file record last changed
  std::uint64_t accessed = 0;
  friend bool operator==(const HostTimes&, const HostTimes&) = default;
};

// The times of the object at `hostPath` itself (a link or junction is not followed), read
// without data access so that a file open elsewhere without sharing still answers. Windows:
// GetFileInformationByHandleEx(FileBasicInfo); Linux: ntfs-3g's system.ntfs_times through the
// same call. Nothing on failure, with the Win32 error in `error`.
std::optional<HostTimes> ReadHostTimes(const std::wstring& hostPath, DWORD& error);

}  // namespace tessaline
