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

// What the system says of a host's record in one open: its times, and its file ID (on NTFS the
// file reference: the MFT record number in the low 48 bits, the record's sequence number in the
// high 16; the Linux layer over ntfs-3g gives the record number alone, the sequence bits 0).
struct HostRecord {
  HostTimes times;
  std::uint64_t fileIndex = 0;
};

// The times of the object at `hostPath` itself (a link or junction is not followed), read
// without data access so that a file open elsewhere without sharing still answers. Windows:
// GetFileInformationByHandleEx(FileBasicInfo); Linux: ntfs-3g's system.ntfs_times through the
// same call. Nothing on failure, with the Win32 error in `error`.
std::optional<HostTimes> ReadHostTimes(const std::wstring& hostPath, DWORD& error);
// The same, with the file ID beside the times (GetFileInformationByHandle on the handle), of the
// object whose streams a path lists: a link is followed, as the system follows it when the
// stream "link:name" is opened, so that the record named is the one holding the streams.
std::optional<HostRecord> ReadHostRecord(const std::wstring& hostPath, DWORD& error);

}  // namespace tessaline
