// A real NTFS volume for one test.
//
// Linux: creates an image of the chosen size (64 MiB unless told) in a temporary folder, formats
// it (mkntfs -F -Q -q), mounts it with ntfs-3g -o streams_interface=windows (read-only when
// asked), maps it to a drive letter of its own through TESSALINE_DRIVES (N: for the first live
// volume, then O:, P:, …, so two live volumes never alias), and unmounts it in the destructor (a
// crashed test's mount is reclaimed by the next volume made). Without FUSE or ntfs-3g the
// constructor fails the test, saying what is missing. The image is sparse: a volume of several
// GiB costs only what is written to it.
//
// Windows (under Wine): a Windows process cannot mount anything, so CTest's ntfs_volume fixture
// mounts one before the test and passes its mount point in TESSALINE_TEST_VOLUME; each
// NtfsVolume is then a fresh folder on that volume, reached through Wine's Z: drive. The
// constructor proves that the folder lies on that FUSE mount. Options other than the default
// need a volume of their own, which only the native build can make: under Wine such a volume
// fails the test, so a test that needs one skips under Wine first.
//
// Paths given to the helpers are relative to Root(), with backslashes ("docs\\a.txt").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace tessaline::test {

// True when the test process is a Windows build running under Wine.
bool RunningUnderWine();

struct VolumeOptions {
  int sizeMiB = 64;       // a few MiB make a volume that fills quickly; thousands cost nothing
  bool readOnly = false;  // mounted with -o ro (SetReadOnly switches later)
  // Natively only: ntfs-3g's streams_interface. "xattr" is its default (named streams as user.*
  // attributes, as desktop automounters mount a drive); there, as with "none" and "openxattr",
  // streams cannot be listed.
  std::string streams = "windows";
  // Natively only: the name of the mount folder in the volume's temporary folder, which may
  // hold what a volume label may (a desktop names the folder after the label).
  std::string mountName = "mnt";
  // Natively only: more mkntfs options, for a geometry other than its default ("-s", "4096" for
  // a disk with 4096-byte sectors, "-c", "512" for 512-byte clusters).
  std::vector<std::string> format = {};
};

class NtfsVolume {
 public:
  explicit NtfsVolume(VolumeOptions options = {});
  ~NtfsVolume();
  NtfsVolume(const NtfsVolume&) = delete;
  NtfsVolume& operator=(const NtfsVolume&) = delete;

  // False when the volume could not be made; the constructor already reported why with
  // ADD_FAILURE. Tests start with ASSERT_TRUE(volume.Ok()).
  bool Ok() const { return ok_; }

  // The folder the test owns, as a Windows path ending in a backslash: "N:\" natively (the
  // drive root; another letter while an earlier volume lives), "Z:\…\mnt\t3\" under Wine.
  const std::wstring& Root() const { return root_; }
  // Root() + relative.
  std::wstring Path(std::wstring_view relative) const;
  // True when Root() is a drive root (natively), where "." and ".." are never listed.
  bool RootIsDriveRoot() const;

  // Helpers that prepare the volume from outside the code under test. Each fails the test (ADD_FAILURE)
  // and returns false when it cannot do its work.
  bool MakeDir(std::wstring_view relative);
  bool WriteFile(std::wstring_view relative, std::string_view bytes);
  bool WriteStream(std::wstring_view relative, std::wstring_view stream, std::string_view bytes);
  std::string ReadStream(std::wstring_view relative, std::wstring_view stream);
  // Sets the NTFS attribute word (FILE_ATTRIBUTE_*), natively through system.ntfs_attrib.
  bool SetAttributes(std::wstring_view relative, DWORD attributes);
  // Turns an empty folder into a junction (mount-point reparse tag 0xA0000003) to targetRelative.
  bool MakeJunction(std::wstring_view relative, std::wstring_view targetRelative);
  // Turns an empty folder into a volume mount point: the junction's tag, leading to a volume
  // ("\\??\\Volume{…}\\") instead of a folder. Natively only.
  bool MakeVolumeMountPoint(std::wstring_view relative);
  // Makes a directory symbolic link (tag 0xA000000C) with a relative target ("..\\a").
  bool MakeDirectorySymlink(std::wstring_view relative, std::wstring_view relativeTarget);
  // Natively only: mounts a Linux file system on the folder `relative` (made when missing): a
  // fresh tmpfs, or with `bindSource` a bind mount of that POSIX folder (another volume's
  // mount, say). Each is unmounted before the volume itself, even when the test fails; false
  // (after ADD_FAILURE) when the mount cannot be made.
  bool MountOn(std::wstring_view relative, const std::string& bindSource = {});
  // Natively only: the POSIX path of a relative path on the mounted volume.
  std::string PosixPath(std::wstring_view relative) const;
  // Natively only: writes a file or a stream ("dir/name:stream") by its POSIX path relative to the
  // mount, bytes as they are, so a name may hold what no Windows path can ("..\\victim"); and
  // whether such a path exists.
  bool WritePosix(std::string_view posixRelative, std::string_view bytes);
  bool PosixExists(std::string_view posixRelative) const;
  // Natively only: sets a stream's size (the main one when `stream` is empty) without writing;
  // growth is a hole, so a stream of many GiB costs nothing on the sparse image.
  bool SetStreamSize(std::wstring_view relative, std::wstring_view stream, std::uint64_t size);
  // Natively only: the image file the volume lives in (read it while the volume is mounted
  // read-only, so that everything written has reached it).
  std::string ImagePath() const;
  // Natively only: mounts the volume again, read-only or writable; what it holds stays. False
  // (after ADD_FAILURE) when the mount fails.
  bool SetReadOnly(bool readOnly);

  // What the volume holds, seen from outside the code under test: the names a folder lists
  // (without "." and ".."), sorted, and the named streams of an object as ntfs-3g lists them
  // (natively: the ntfs.streams.list attribute; under Wine, which cannot list streams: empty).
  std::vector<std::string> FolderNames(std::wstring_view relative);
  std::vector<std::string> StreamNames(std::wstring_view relative);

 private:
  bool ok_ = false;
  std::wstring root_;
  std::string mountDir_;    // POSIX mount point (natively) or the shared volume's folder
  std::string workDir_;     // natively: the temporary folder holding image and mount point
  wchar_t letter_ = 0;      // natively: the drive letter this volume holds
  std::string streams_ = "windows";
  std::vector<std::string> mountsOn_;  // natively: what MountOn mounted, in order
  bool Mount(bool readOnly);
  bool MakeMountPoint(std::wstring_view relative, const std::wstring& substitute,
                      const std::wstring& print);
};

// A handle held open for the life of the object (share-mode tests, locked streams).
class ScopedHandle {
 public:
  ScopedHandle(std::wstring_view path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING,
               DWORD flags = 0);
  ~ScopedHandle();
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD error() const { return error_; }

 private:
  HANDLE handle_;
  DWORD error_ = 0;
};

// Everything a path holds, read through the platform's CreateFileW and ReadFile (the code under
// test's own way in), or "error N" with the open's last error.
std::string ReadThroughPlatform(const std::wstring& path);

// Natively: how many handles (files, streams, searches) the layer holds open, so a test can see
// that a walk released everything it opened. Under Wine, which keeps its own table: -1.
int OpenHandleCount();

// Wide text to UTF-8 and back, for messages and POSIX calls in tests.
std::string Narrow(std::wstring_view text);
// A name as ntfs-3g spells it: UTF-8, with an unpaired surrogate as the three bytes that encode
// its value (WTF-8). The native helpers name files and streams this way.
std::string NarrowName(std::wstring_view text);
std::wstring Widen(std::string_view text);

}  // namespace tessaline::test
