// The kernel's mount table, read in one place for the drive map and the volume queries; and the
// folders where a Linux file system is mounted, which the layer shows as Windows shows a volume
// mounted in a folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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

// Tells whether the process's mount table changed (a mount or an unmount anywhere) since the
// last call, from the kernel's change events on /proc/self/mountinfo, without reading the table:
// one poll(2). The first call, and every call when the events cannot be had, answer true, so a
// caller never keeps what may be old.
class MountTableWatch {
 public:
  MountTableWatch();
  ~MountTableWatch();
  MountTableWatch(const MountTableWatch&) = delete;
  MountTableWatch& operator=(const MountTableWatch&) = delete;

  bool Changed();

 private:
  int fd_ = -1;
  bool first_ = true;
};

// Whether `entry` (a statx without following links, its attributes included) is a directory
// where a file system is mounted over a folder of the file system on device `parent`: its device
// differs, or the kernel marks it as the root of a mount (STATX_ATTR_MOUNT_ROOT, which also tells
// a bind mount of the same device). On Windows such a folder is a volume mount point of the
// volume that holds it (a reparse point with IO_REPARSE_TAG_MOUNT_POINT), and a walk does not
// enter it. A symbolic link is no mount, whatever it leads to.
bool IsMountedOver(const struct statx& entry, dev_t parent);

// The volume name, "\\?\Volume{…}\", that stands for the file system whose root `root` is (a
// statx of it). Windows names each volume by a GUID; a Linux file system has none that every
// kind carries, so the name is made from the device number, which is the file system's own
// while it is mounted (the same at every folder it is mounted on, bind mounts included): the
// major number in the first group, the minor number's high and low 16 bits in the second and
// third, zeros after. A block device keeps its numbers from mount to mount; a file system
// without one (tmpfs, FUSE) gets its number when it is mounted, and keeps its name until it is
// unmounted.
std::wstring MountedVolumeName(const struct statx& root);

}  // namespace tessaline::platform
