// Whether this system can list the named streams of the volume that holds a path. Windows lists
// them on every NTFS volume; Linux only through ntfs-3g's Windows stream interface, and an NTFS
// drive a desktop mounts usually has another.
#pragma once

#include <optional>
#include <string>

// A mounted NTFS volume whose named streams cannot be listed.
struct UnlistedStreamsVolume {
  std::wstring mountPoint;  // where it is mounted (a POSIX path on Linux)
  std::wstring source;      // the device or image it was mounted from
  // "ntfs-3g" when ntfs-3g mounted it without -o streams_interface=windows (its default keeps
  // the streams as user.* attributes); otherwise the kernel's file-system type ("ntfs3", "ntfs").
  std::wstring driver;
};

// The volume that holds `path` when it is NTFS but its named streams cannot be listed here;
// nothing otherwise (not NTFS, a volume that lists them, a path that does not resolve). Always
// nothing on Windows. Asks the volume afresh (a drive may have been mounted again since), and
// the volume queries (GetVolumeInformationW) answer from what it found.
std::optional<UnlistedStreamsVolume> VolumeWithoutStreamListing(const std::wstring& path);
