// The kernel's mount table, read in one place for the drive map and the volume queries.
#pragma once

#include <string>
#include <vector>

namespace tessaline::platform {

struct MountEntry {
  std::string source;  // device or image, octal escapes decoded
  std::string point;   // mount point, octal escapes decoded
  std::string type;    // "fuseblk", "ext4", …
  std::string root;    // ReadMountInfo only: the folder of the file system mounted there ("/"
                       // unless a bind mount shows only part of it)
};

// /proc/self/mounts in mount order (a later entry on the same point hides an earlier one).
std::vector<MountEntry> ReadMounts();
// /proc/self/mountinfo, the same in mount order, with each mount's root.
std::vector<MountEntry> ReadMountInfo();

}  // namespace tessaline::platform
