// Questions about a volume and a directory entry. Every platform failure is the negative answer.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32.h"

namespace tessaline {

// True when the root "<drive>:\" holds a file system that calls itself exactly "NTFS".
// `drive` is the drive letter alone, as the first character of a folder path.
bool IsNtfsDrive(std::wstring_view drive);

// True for a directory-search entry that is a mount point: a junction or a volume mount point
// (reparse tag IO_REPARSE_TAG_MOUNT_POINT). Symbolic links and other tags are not.
bool IsMountPointDir(const WIN32_FIND_DATAW& entry);
// Whether another volume is mounted at this folder (a volume mount point, not a junction, which
// carries the same tag but leads to a folder).
bool IsVolumeMountPoint(const std::wstring& folder);

}  // namespace tessaline
