// Volumes and string comparison: GetVolumeInformationW over statfs and /proc/self/mounts, and
// lstrcmpW.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/errors.h"
#include "platform/linux/mounts.h"
#include "platform/linux/ntfs.h"
#include "platform/linux/path.h"
#include "platform/linux/unicode.h"
#include "platform/StreamListing.h"

namespace tessaline::platform {
namespace {

constexpr long kFuseMagic = 0x65735546;
constexpr const char* kStreamListAttribute = "ntfs.streams.list";
constexpr DWORD kNtfsMaxComponentLength = 255;

// What NTFS reports and ntfs-3g honours: case-preserving Unicode names, security descriptors,
// sparse files, reparse points, object ids, named streams and hard links. (No encryption and no
// quotas: ntfs-3g cannot use them.)
constexpr DWORD kNtfsFlags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES |
                             FILE_UNICODE_ON_DISK | FILE_PERSISTENT_ACLS |
                             FILE_SUPPORTS_SPARSE_FILES | FILE_SUPPORTS_REPARSE_POINTS |
                             FILE_SUPPORTS_OBJECT_IDS | FILE_NAMED_STREAMS |
                             FILE_SUPPORTS_HARD_LINKS;
// Linux file systems: case-sensitive, case-preserving names; no named streams.
constexpr DWORD kPosixFlags =
    FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;

bool Covers(const std::string& mountPoint, const std::string& path) {
  if (mountPoint == "/") return true;
  return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The mount that holds path: the longest covering mount point, the later one of equals (a later
// mount hides an earlier one on the same point).
MountEntry MountOf(const std::string& path) {
  MountEntry best;
  std::size_t bestLength = 0;
  bool found = false;
  for (const MountEntry& mount : ReadMounts()) {
    if (!Covers(mount.point, path)) continue;
    const std::size_t length = mount.point == "/" ? 0 : mount.point.size();
    if (!found || length >= bestLength) {
      best = mount;
      bestLength = length;
      found = true;
    }
  }
  return best;
}

// A name for file systems that /proc/self/mounts does not explain.
std::string NameFromMagic(long magic) {
  switch (magic) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x794C7630: return "overlay";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    case 0x4D44: return "vfat";
    case 0x6969: return "nfs";
    case kFuseMagic: return "fuse";
    default: return "unknown";
  }
}

// The NTFS volume serial number: the low half of the 64-bit number at offset 0x48 of the boot
// sector, which is what Windows reports. Read from the image or device behind the mount when
// that is readable (as root it is); nullopt otherwise.
std::optional<DWORD> NtfsBootSerial(const std::string& source) {
  if (source.empty() || source[0] != '/') return std::nullopt;
  const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  unsigned char sector[0x50] = {};
  const ssize_t read = pread(fd, sector, sizeof sector, 0);
  close(fd);
  if (read != static_cast<ssize_t>(sizeof sector)) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(sector + 3), 8) != "NTFS    ") {
    return std::nullopt;
  }
  return static_cast<DWORD>(sector[0x48]) | static_cast<DWORD>(sector[0x49]) << 8 |
         static_cast<DWORD>(sector[0x4A]) << 16 | static_cast<DWORD>(sector[0x4B]) << 24;
}

DWORD SerialFromStatfs(const struct statfs& info, const std::string& root) {
  int fsid[2] = {};
  static_assert(sizeof fsid == sizeof info.f_fsid);
  std::memcpy(fsid, &info.f_fsid, sizeof fsid);
  const auto serial = static_cast<DWORD>(fsid[0]) ^ static_cast<DWORD>(fsid[1]);
  if (serial != 0) return serial;
  // FUSE and some others leave f_fsid at 0; the device number is stable while mounted.
  struct stat rootInfo {};
  if (stat(root.c_str(), &rootInfo) != 0) return 0;
  const auto device = static_cast<std::uint64_t>(rootInfo.st_dev);
  return static_cast<DWORD>(device ^ (device >> 32));
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The drive letter of a root path ("X:\", also "\\?\X:\" and "\\.\X:\"), or the error Windows
// gives: a directory below the root → ERROR_DIR_NOT_ROOT, anything without the trailing
// backslash → ERROR_INVALID_NAME, a UNC share → ERROR_BAD_NETPATH (no network here).
bool ParseRoot(std::wstring_view path, wchar_t& letter, DWORD& error) {
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3])) {
    path.remove_prefix(4);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    error = ERROR_BAD_NETPATH;
    return false;
  }
  if (path.size() < 3 || !IsLetter(path[0]) || path[1] != L':' || !IsSeparator(path[2])) {
    error = ERROR_INVALID_NAME;
    return false;
  }
  if (path.size() > 3) {
    error = IsSeparator(path.back()) ? ERROR_DIR_NOT_ROOT : ERROR_INVALID_NAME;
    return false;
  }
  letter = static_cast<wchar_t>(path[0] & ~0x20);
  return true;
}

// Whether ntfs-3g lists the named streams of the volume whose root is `root`: only with
// -o streams_interface=windows, where the stream list answers (empty when the root has none).
// With its default (xattr) interface, and with none, the streams are user.* attributes or out of
// reach and the list answers "operation not supported"; with openxattr they are attributes
// without a prefix and the list is looked up as a stream of that name, which is not there
// ("no data"). Listing nothing on such a volume would be a lie. The answer is kept per device
// for the volume queries, which ask often; `fresh` asks the volume again and replaces it. A
// device number is used again by the next FUSE mount once one ends, so a drive unmounted and
// mounted with another interface while the program runs (what the refusal tells the user to
// do) would otherwise keep the old answer: every command and scan asks afresh before it starts.
bool ListsStreams(const std::string& root, dev_t device, bool fresh = false) {
  static std::mutex mutex;
  static std::map<dev_t, bool> known;
  std::lock_guard lock(mutex);
  const auto found = known.find(device);
  if (!fresh && found != known.end()) return found->second;
  std::string list;
  const int error = ReadXattr(root, kStreamListAttribute, list);
  const bool lists = error != ENOTSUP && error != EOPNOTSUPP && error != ENODATA;
  known[device] = lists;
  return lists;
}

// Kernel NTFS drivers. ntfs3 before its "ads" option, and the other kernel drivers, document no
// interface to named streams. The ntfs3 that has it (by its documentation; no kernel here has
// it) names a stream "host:name" and lists the names one a line in a made-up stream
// "host:query_streams", so a name holding a line break cannot be told apart and a real stream of
// that name is hidden: a list an adversary can shape is not one this program can trust, and such
// a volume is refused like the others.
bool IsKernelNtfs(const std::string& type) { return type == "ntfs3" || type == "ntfs"; }

// Copies text with its terminator; the buffer is left alone when it is too small.
bool CopyOut(const std::wstring& text, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr) return true;
  if (size < text.size() + 1) return false;
  text.copy(buffer, text.size());
  buffer[text.size()] = L'\0';
  return true;
}

}  // namespace
}  // namespace tessaline::platform

using namespace tessaline::platform;

// GetVolumeInformationW: the file system behind a drive root.
// Maps onto: the drive map (path.h) for the letter, statfs for the file-system type and serial,
// /proc/self/mounts for the file-system name. A volume is "NTFS" only when it is ntfs-3g's (a
// FUSE mount that answers system.ntfs_attrib) and lists named streams (mounted with
// -o streams_interface=windows; see ListsStreams); every other file system, such a volume
// without the stream list and the kernel's ntfs3 included, reports its real name (fuseblk, ntfs3,
// ext4, tmpfs, overlay, …), so callers that need NTFS refuse it rather than find no streams.
// Results: label empty (NTFS keeps it in $Volume, which ntfs-3g does not expose); serial from the
// NTFS boot sector when readable, else statfs' f_fsid, else the device number; maximum
// component length 255 on NTFS, statfs' f_namelen elsewhere; flags as NTFS reports them
// (FILE_NAMED_STREAMS among them) or the case and Unicode flags alone, plus
// FILE_READ_ONLY_VOLUME for read-only mounts.
// lpRootPathName NULL means the root of the current directory's drive.
// Errors: ERROR_INVALID_NAME without the trailing backslash ("C:", "C:\Windows");
// ERROR_DIR_NOT_ROOT for "C:\Windows\"; ERROR_BAD_NETPATH for UNC roots; ERROR_PATH_NOT_FOUND for
// an unmapped letter or a mapped folder that is gone; ERROR_NOT_READY for a FUSE mount whose
// daemon has ended (ENOTCONN); other statfs errno through the errno table. A name buffer too
// small for the name and its terminator fails with ERROR_BAD_LENGTH and is left alone
// (Microsoft documents no code for it; Wine answers the same).
extern "C" BOOL GetVolumeInformationW(LPCWSTR lpRootPathName, LPWSTR lpVolumeNameBuffer,
                                      DWORD nVolumeNameSize, LPDWORD lpVolumeSerialNumber,
                                      LPDWORD lpMaximumComponentLength,
                                      LPDWORD lpFileSystemFlags, LPWSTR lpFileSystemNameBuffer,
                                      DWORD nFileSystemNameSize) {
  std::wstring rootPath;
  if (lpRootPathName != nullptr) {
    rootPath = lpRootPathName;
  } else {
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr) return FailWithErrno(errno);
    rootPath = WindowsPathFromPosix(current).substr(0, 3);
    if (rootPath.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  }
  wchar_t letter = 0;
  DWORD error = ERROR_SUCCESS;
  if (!ParseRoot(rootPath, letter, error)) return Fail(error);
  const std::string root = DriveRoot(letter);
  if (root.empty()) return Fail(ERROR_PATH_NOT_FOUND);

  struct statfs info {};
  if (statfs(root.c_str(), &info) != 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
    if (code == ENOTCONN) return Fail(ERROR_NOT_READY);
    return FailWithErrno(code);
  }
  char resolved[PATH_MAX];
  const std::string canonical = realpath(root.c_str(), resolved) != nullptr ? resolved : root;
  const MountEntry mount = MountOf(canonical);
  struct stat rootInfo {};
  const bool ntfs = info.f_type == kFuseMagic && ReadNtfsAttributes(root).has_value() &&
                    stat(root.c_str(), &rootInfo) == 0 && ListsStreams(root, rootInfo.st_dev);

  std::wstring fileSystem = L"NTFS";
  if (!ntfs) fileSystem = FromUtf8(mount.type.empty() ? NameFromMagic(info.f_type) : mount.type);
  if (!CopyOut(L"", lpVolumeNameBuffer, nVolumeNameSize) ||
      !CopyOut(fileSystem, lpFileSystemNameBuffer, nFileSystemNameSize)) {
    return Fail(ERROR_BAD_LENGTH);
  }
  if (lpVolumeSerialNumber != nullptr) {
    const std::optional<DWORD> bootSerial =
        ntfs ? NtfsBootSerial(mount.source) : std::optional<DWORD>();
    *lpVolumeSerialNumber = bootSerial.value_or(SerialFromStatfs(info, root));
  }
  if (lpMaximumComponentLength != nullptr) {
    *lpMaximumComponentLength = ntfs ? kNtfsMaxComponentLength : static_cast<DWORD>(info.f_namelen);
  }
  if (lpFileSystemFlags != nullptr) {
    *lpFileSystemFlags = (ntfs ? kNtfsFlags : kPosixFlags) |
                         ((info.f_flags & ST_RDONLY) != 0 ? FILE_READ_ONLY_VOLUME : 0);
  }
  return TRUE;
}

// GetDiskFreeSpaceExW: the space of the volume that holds a directory (any existing path on it
// will do; NULL is the current directory's). Maps onto statvfs(2): free to the caller is
// f_bavail, total f_blocks, free f_bfree, each times f_frsize. Errors: the path's resolution
// (2, 3, 123), statvfs' errno through the errno table.
extern "C" BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName,
                                    PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                    PULARGE_INTEGER lpTotalNumberOfBytes,
                                    PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  std::string directory = ".";
  if (lpDirectoryName != nullptr) {
    ResolvedPath path;
    DWORD error = ERROR_SUCCESS;
    if (!ResolvePath(lpDirectoryName, PathUse::Existing, path, error)) return Fail(error);
    directory = path.host;
  }
  struct statvfs info {};
  if (statvfs(directory.c_str(), &info) != 0) return FailWithErrno(errno);
  const auto unit = static_cast<ULONGLONG>(info.f_frsize);
  if (lpFreeBytesAvailableToCaller != nullptr) {
    lpFreeBytesAvailableToCaller->QuadPart = unit * info.f_bavail;
  }
  if (lpTotalNumberOfBytes != nullptr) lpTotalNumberOfBytes->QuadPart = unit * info.f_blocks;
  if (lpTotalNumberOfFreeBytes != nullptr) {
    lpTotalNumberOfFreeBytes->QuadPart = unit * info.f_bfree;
  }
  return TRUE;
}

// GetVolumeNameForVolumeMountPointW: the volume mounted at a folder.
// Maps onto: statx of the folder and stat of its parent, then ntfs-3g's raw reparse data
// (system.ntfs_reparse_data) of the folder. A Linux file system mounted on the folder
// (mounts.h's IsMountedOver: another device than the parent's, or the root of a mount) is a
// volume mounted there, as FindFirstFileW shows it, and answers with the name made from its
// device (mounts.h's MountedVolumeName), the same at every folder it is mounted on. A drive
// root is not asked about its own mount and answers as any other folder. On NTFS, a volume mount
// point is a mount-point reparse point (tag 0xA0000003, the junction's) whose substitute name is
// a volume, "\??\Volume{…}\"; the answer is that name as "\\?\Volume{…}\". A junction, whose
// substitute name is a folder, and every other folder fail with ERROR_NOT_A_REPARSE_POINT, as
// Windows answers for a folder that is not a mount point. The argument must end in a backslash
// (ERROR_INVALID_NAME otherwise, as on Windows); a name buffer too small fails with
// ERROR_FILENAME_EXCED_RANGE.
extern "C" BOOL GetVolumeNameForVolumeMountPointW(LPCWSTR lpszVolumeMountPoint,
                                                  LPWSTR lpszVolumeName, DWORD cchBufferLength) {
  if (lpszVolumeMountPoint == nullptr || lpszVolumeName == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const std::wstring_view argument(lpszVolumeMountPoint);
  if (argument.empty() || argument.back() != L'\\') return Fail(ERROR_INVALID_NAME);
  ResolvedPath path;
  DWORD error = ERROR_SUCCESS;
  if (!ResolvePath(argument, PathUse::Existing, path, error)) return Fail(error);
  struct statx folder {};
  struct stat parent {};
  if (!IsDriveRootFolder(path.host) &&
      statx(AT_FDCWD, path.host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &folder) == 0 &&
      stat((path.host + "/..").c_str(), &parent) == 0 && IsMountedOver(folder, parent.st_dev)) {
    if (!CopyOut(MountedVolumeName(folder), lpszVolumeName, cchBufferLength)) {
      return Fail(ERROR_FILENAME_EXCED_RANGE);
    }
    return TRUE;
  }
  std::vector<unsigned char> data(16 * 1024);
  const ssize_t size =
      lgetxattr(path.host.c_str(), "system.ntfs_reparse_data", data.data(), data.size());
  // Header: tag, data length, reserved; then the substitute name's offset and length, the print
  // name's, and the names from byte 16.
  if (size < 16) return Fail(ERROR_NOT_A_REPARSE_POINT);
  const auto le16 = [&data](std::size_t at) {
    return static_cast<std::size_t>(data[at] | data[at + 1] << 8);
  };
  const std::uint32_t tag = static_cast<std::uint32_t>(le16(0) | le16(2) << 16);
  const std::size_t offset = 16 + le16(8);
  const std::size_t length = le16(10);
  if (tag != IO_REPARSE_TAG_MOUNT_POINT || offset + length > static_cast<std::size_t>(size)) {
    return Fail(ERROR_NOT_A_REPARSE_POINT);
  }
  std::wstring substitute;
  for (std::size_t at = offset; at + 1 < offset + length; at += 2) {
    substitute += static_cast<wchar_t>(le16(at));
  }
  constexpr std::wstring_view kVolume = L"\\??\\Volume{";
  if (!substitute.starts_with(kVolume)) return Fail(ERROR_NOT_A_REPARSE_POINT);
  std::wstring name = L"\\\\?\\" + substitute.substr(4);
  if (!name.ends_with(L'\\')) name += L'\\';
  if (!CopyOut(name, lpszVolumeName, cchBufferLength)) return Fail(ERROR_FILENAME_EXCED_RANGE);
  return TRUE;
}

// lstrcmpW: compares two strings the way Windows sorts them for the user, case-sensitively.
// Windows compares linguistically (CompareStringW with the user's locale). Approximation: the
// strings are first compared ignoring case, by upper-cased code point; when they are equal that
// way, the first difference in case decides, lower case first ("a" < "A" < "b"), as Windows'
// word sort does. Equal strings give 0, strings that differ only in case never do, and the sign
// is consistent (lstrcmpW(a, b) == -lstrcmpW(b, a)). Punctuation, digits and accents are not
// weighted linguistically. NULL sorts before any string; two NULLs are equal. Result: -1, 0, 1.
extern "C" int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr) {
    return lpString1 == lpString2 ? 0 : (lpString1 == nullptr ? -1 : 1);
  }
  const std::wstring_view first(lpString1);
  const std::wstring_view second(lpString2);
  int caseOrder = 0;
  const std::size_t common = first.size() < second.size() ? first.size() : second.size();
  for (std::size_t i = 0; i < common; ++i) {
    const wchar_t a = UpCase(first[i]);
    const wchar_t b = UpCase(second[i]);
    if (a != b) return a < b ? -1 : 1;
    if (caseOrder == 0 && first[i] != second[i]) {
      // Same letter, different case: the lower-case one (the one that changed when upper-cased)
      // sorts first.
      const bool firstIsLower = first[i] != a;
      caseOrder = firstIsLower ? -1 : 1;
    }
  }
  if (first.size() != second.size()) return first.size() < second.size() ? -1 : 1;
  return caseOrder;
}

std::optional<UnlistedStreamsVolume> VolumeWithoutStreamListing(const std::wstring& path) {
  ResolvedPath resolved;
  DWORD error = ERROR_SUCCESS;
  if (!ResolvePath(path, PathUse::Existing, resolved, error)) return std::nullopt;
  char buffer[PATH_MAX];
  if (realpath(resolved.host.c_str(), buffer) == nullptr) return std::nullopt;
  const MountEntry mount = MountOf(buffer);
  if (mount.point.empty()) return std::nullopt;
  struct statfs info {};
  struct stat rootInfo {};
  if (statfs(mount.point.c_str(), &info) != 0 || stat(mount.point.c_str(), &rootInfo) != 0) {
    return std::nullopt;
  }
  const bool ntfs3g = info.f_type == kFuseMagic && ReadNtfsAttributes(mount.point).has_value();
  if (ntfs3g && !ListsStreams(mount.point, rootInfo.st_dev, true)) {
    return UnlistedStreamsVolume{FromWtf8(mount.point), FromWtf8(mount.source), L"ntfs-3g"};
  }
  if (IsKernelNtfs(mount.type)) {
    return UnlistedStreamsVolume{FromWtf8(mount.point), FromWtf8(mount.source),
                                 FromUtf8(mount.type)};
  }
  return std::nullopt;
}
