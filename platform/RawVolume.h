// Volumes read as bytes, beneath the file system: a disk image or device opened for reads at any
// offset, and the device that holds a mounted folder. The raw NTFS reader reads through these.
//
// Linux: an image or device is opened read-only with open(2) and read with pread(2); the device
// beneath a folder is the source of the mount that holds it, found in /proc/self/mountinfo,
// however the volume was mounted (ntfs-3g, the kernel's ntfs3, a loop device, a bind mount).
// Windows: CreateFileW and aligned ReadFile calls; the device beneath "X:\…" is "\\.\X:", which
// opens only in an elevated process.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/win32.h"

namespace tessaline::platform {

class RawDevice {
 public:
  virtual ~RawDevice() = default;
  // Fills `out` with the bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(std::uint64_t offset, std::span<std::byte> out) = 0;
};

// Opens an image file or a device for reading. On Linux `path` may also be a POSIX path ("/…"),
// as FindVolumeBeneath gives the source of a mount that no drive holds. Nothing, with the Win32 error in `error`, when it
// cannot be opened (ERROR_ACCESS_DENIED for a device without the rights to read it).
std::unique_ptr<RawDevice> OpenRawDevice(const std::wstring& path, DWORD& error);

// Where a folder's volume can be read: `device` for OpenRawDevice and `inside`, the folder's
// path from that volume's root ("\docs\sub", "\" for the root itself).
// On Linux `device` is a drive path, or the source's POSIX path when no drive holds it.
struct VolumeBeneath {
  std::wstring device;
  std::wstring inside;
};
// False with a Win32 error when the folder is not on a local volume that can be read this way.
bool FindVolumeBeneath(const std::wstring& folder, VolumeBeneath& out, DWORD& error);

}  // namespace tessaline::platform
