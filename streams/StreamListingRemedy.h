// Why the named streams of a mounted NTFS volume cannot be listed here, and the command that
// mounts it again so that they can: one wording for the window and the companion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/StreamListing.h"

namespace tessaline {

// One sentence that names the volume by its mount point and source and says what hides its
// streams: "The volume /media/ann/USB (/dev/sdb1) is NTFS, mounted without ntfs-3g's Windows
// stream interface, so its named streams cannot be listed."
std::wstring UnlistedStreamsReason(const UnlistedStreamsVolume& volume);

// The shell commands, in order, that unmount the volume and mount it at the same place with
// ntfs-3g's Windows stream interface. ntfs-3g cannot change the interface of a mounted volume
// ("Remounting is not supported"), and a desktop removes the folder it made once its drive is
// unmounted, so the folder is made again in between.
std::vector<std::wstring> RemountCommands(const UnlistedStreamsVolume& volume);

// `text` as one word for a POSIX shell, unchanged when it holds only characters no shell reads
// specially, else in single quotes (a quote inside as '\''). Mount points come from volume
// labels, which whoever formatted the drive chose; the user runs this command as root.
std::wstring ShellWord(std::wstring_view text);

}  // namespace tessaline
