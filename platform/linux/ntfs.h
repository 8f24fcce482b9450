// ntfs-3g's extended attributes, read and written the way every family of the layer needs them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace tessaline::platform {

// The NTFS attribute word (FILE_ATTRIBUTE_*) of the object itself, links not followed; nullopt
// when the object has none (not on an ntfs-3g volume, or a "host:stream" path).
std::optional<DWORD> ReadNtfsAttributes(const std::string& posixPath);
// Writes the attribute word; returns 0 or the errno. ntfs-3g keeps only the settable bits.
int WriteNtfsAttributes(const std::string& posixPath, DWORD attributes);
// Reads a whole extended attribute of the object itself (links not followed). Returns 0, or the
// errno (ENODATA when the object has none).
int ReadXattr(const std::string& posixPath, const char* name, std::string& value);
// The named streams of a host as ntfs-3g spells them (UTF-8). Returns 0 (an empty list when it
// has none) or the errno: E2BIG when ntfs-3g refuses a list over 64 KiB, ENOTSUP off ntfs-3g.
int ListNtfsStreamNames(const std::string& hostPath, std::vector<std::string>& names);

// The attribute word Windows would report for an object: the NTFS word (0 reads as
// FILE_ATTRIBUTE_NORMAL) or, off NTFS, one derived from lstat (directory, archive, read-only when
// the owner may not write, reparse point for a symbolic link). nullopt when the object is gone.
std::optional<DWORD> ObjectAttributes(const std::string& posixPath);

}  // namespace tessaline::platform
