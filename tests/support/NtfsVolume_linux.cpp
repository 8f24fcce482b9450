// The volume fixture natively: a fresh NTFS image per NtfsVolume, mounted with ntfs-3g and mapped
// to a drive letter of its own. Test support is allowed what product code is not: POSIX calls and
// child processes.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/handles.h"
#include "tests/support/NtfsVolume.h"

extern char** environ;

namespace tessaline::test {
namespace {

// The maker's process id follows the prefix directly; ReclaimAbandonedVolumes reads it back from
// there.
constexpr const char* kWorkPrefix = "tessaline-vol-";

// Runs a program with its output captured in a file (not a pipe: ntfs-3g leaves a daemon behind
// that keeps a pipe open forever); returns its exit status (or -1) and the output.
int Run(const std::vector<std::string>& argv, const std::string& logFile, std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in order: descriptor 1 is the log by now, so 2 becomes a copy of it and both
  // streams land in one file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  // The pointers borrow the strings in `argv`, which outlive the spawn; the list must end in a
  // null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number instead of setting errno.
  if (spawned != 0) {
    output = argv[0] + ": " + std::strerror(spawned);
    return -1;
  }
  int status = 0;
  // Waits for the direct child only, so a daemon it leaves behind does not hold this up, and the
  // log can be read as soon as the child is gone.
  waitpid(pid, &status, 0);
  const int fd = open(logFile.c_str(), O_RDONLY);
  if (fd >= 0) {
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(got));
    close(fd);
  }
  // A child ended by a signal has no exit status and counts as -1, like one that could not be
  // started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsMountPoint(const std::string& dir) {
  struct stat self {}, parent {};
  if (stat(dir.c_str(), &self) != 0 || stat((dir + "/..").c_str(), &parent) != 0) return false;
  // The root of a mounted file system has another device number than the folder above it; a plain
  // folder shares its parent's.
  return self.st_dev != parent.st_dev;
}

void Unmount(const std::string& dir) {
  // A busy mount gets up to 20 tries 50 ms apart, about a second, for files on it to be closed;
  // another error ends the tries at once.
  for (int attempt = 0; attempt < 20 && IsMountPoint(dir); ++attempt) {
    if (umount(dir.c_str()) == 0) break;
    if (errno != EBUSY) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Last resort: a lazy unmount takes the folder out of the tree now and lets the kernel finish
  // when the last user is gone.
  if (IsMountPoint(dir)) umount2(dir.c_str(), MNT_DETACH);
}

// A test that crashed leaves its volume mounted; the next volume made reclaims it.
void ReclaimAbandonedVolumes(const std::filesystem::path& tmp) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(tmp, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kWorkPrefix, 0) != 0) continue;
    // atol stops at the first character that is no digit: "tessaline-vol-4242-abc123" gives 4242,
    // and a name without a number gives 0, which is skipped below.
    const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + std::strlen(kWorkPrefix)));
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH says it is gone;
    // EPERM means it lives under another user, so its volume is left alone.
    if (owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH) continue;
    // Its mount folder, named as the test chose, is the one entry there that is no plain file
    // (a dead FUSE mount answers no stat at all).
    for (const auto& inner : std::filesystem::directory_iterator(entry.path(), ec)) {
      if (!inner.is_regular_file(ec)) Unmount(inner.path());
    }
    // Comes after the unmounting, since deleting through a live mount would empty the volume
    // itself.
    std::filesystem::remove_all(entry.path(), ec);
  }
}

// Every backslash becomes a separator, so a name that contains one cannot be expressed here;
// WritePosix exists for those. NarrowName keeps unpaired surrogates, which Narrow would replace.
std::string Posix(std::wstring_view relative) {
  std::string path = NarrowName(relative);
  for (char& c : path) if (c == '\\') c = '/';
  return path;
}

bool WriteAll(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the rest is offered again from where it stopped.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // close comes first in the condition so that the descriptor is released after a short write too;
  // its own failure also counts, as it can report a write error late.
  return close(fd) == 0 && done == bytes.size();
}

// Takes the low 16 bits of each wchar_t, low byte first ('A' gives 41 00). wchar_t has 32 bits
// here, so the text must hold nothing above U+FFFF.
void AppendUtf16(std::string& out, std::wstring_view text) {
  for (wchar_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
}

// The template argument sets the field's width, so callers name it: as a uint32_t, 0xA0000003 is
// written 03 00 00 A0.
template <class T>
void AppendLe(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// ntfs-3g answers EIO on a changed object until its FUSE cache forgets it: wait that out so that
// tests see the new type at once.
void WaitUntilStatable(const std::string& path) {
  struct stat st {};
  // At most 100 rounds of 50 ms, five seconds; success or an error other than EIO ends the wait.
  // lstat looks at the object itself, so a link's target plays no part.
  for (int i = 0; i < 100 && lstat(path.c_str(), &st) != 0 && errno == EIO; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The drive letters of the live volumes. TESSALINE_DRIVES is rebuilt from them whenever one comes
// or goes; the setting the process had before the first volume comes back after the last.
class DriveLetters {
 public:
  wchar_t Take(const std::string& mount) {
    // Saved only while no volume is live: later the variable holds what Publish wrote, and saving
    // that would lose the original.
    if (roots_.empty()) {
      const char* drives = std::getenv("TESSALINE_DRIVES");
      hadSetting_ = drives != nullptr;
      saved_ = drives != nullptr ? drives : "";
    }
    // N: first, as the tests have always known it; then on to Y:, then the letters before N:.
    // C: is "/" and Z: is kept free, as Wine keeps it for "/".
    for (const char* order = "NOPQRSTUVWXYDEFGHIJKLM"; *order != '\0'; ++order) {
      const auto letter = static_cast<wchar_t>(*order);
      // emplace adds nothing when the letter is in use, so with N: live the loop moves on and
      // gives O:. The result is 0 once all 22 letters are taken.
      if (roots_.emplace(letter, mount).second) {
        Publish();
        return letter;
      }
    }
    return 0;
  }

  // Takes back a letter that Take returned. While other volumes live the variable is rebuilt
  // without it; after the last one the earlier state returns.
  void Give(wchar_t letter) {
    roots_.erase(letter);
    if (!roots_.empty()) {
      Publish();
    } else if (hadSetting_) {
      setenv("TESSALINE_DRIVES", saved_.c_str(), 1);
    } else {
      unsetenv("TESSALINE_DRIVES");
    }
  }

 private:
  // Volumes on N: and O: give "N=…;O=…;C=/", in letter order because the map is sorted.
  void Publish() {
    std::string setting;
    for (const auto& [letter, root] : roots_) {
      setting += std::string(1, static_cast<char>(letter)) + "=" + root + ";";
    }
    setting += "C=/";
    setenv("TESSALINE_DRIVES", setting.c_str(), 1);
  }

  // Drive letter to POSIX mount folder, one entry for each live volume.
  std::map<wchar_t, std::string> roots_;
  // Tells a variable that was set but empty from one that was not set, so the first is restored
  // and the second removed.
  bool hadSetting_ = false;
  std::string saved_;
};

// One registry for the whole process, made at first use: the letters must be shared by all
// volumes, as the environment variable is.
DriveLetters& Letters() {
  static DriveLetters letters;
  return letters;
}

}  // namespace

bool RunningUnderWine() { return false; }

int OpenHandleCount() {
  int count = 0;
  // The layer calls back once for each object it holds, so counting the calls gives the number.
  platform::ForEachObject([&count](const platform::KernelObject&) { ++count; });
  return count;
}

// Each step that fails reports and returns with ok_ still false. No exception leaves these
// branches, so the destructor still runs and undoes what the members record so far: workDir_, then
// mountDir_, then letter_.
NtfsVolume::NtfsVolume(VolumeOptions options) : streams_(options.streams) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    ADD_FAILURE() << "NTFS test volume: /dev/fuse is not usable (" << std::strerror(errno)
                  << "); FUSE is needed to mount ntfs-3g volumes";
    return;
  }
  const std::filesystem::path tmp = std::filesystem::temp_directory_path();
  ReclaimAbandonedVolumes(tmp);
  // mkdtemp replaces the six X in place, which keeps volumes of one process apart.
  std::string work = (tmp / (kWorkPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
  if (mkdtemp(work.data()) == nullptr) {
    ADD_FAILURE() << "NTFS test volume: mkdtemp failed: " << std::strerror(errno);
    return;
  }
  // Set as soon as the folder exists, so that a later failure still gets it removed.
  workDir_ = work;
  const std::string image = work + "/volume.img";
  const std::string mount = work + "/" + options.mountName;
  const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Widened before multiplying: 4096 MiB is 4,294,967,296 bytes, more than an int holds. ftruncate
  // then sets the size without writing, which keeps the image sparse.
  const off_t bytes = off_t{options.sizeMiB} * 1024 * 1024;
  if (fd < 0 || ftruncate(fd, bytes) != 0 || mkdir(mount.c_str(), 0755) != 0) {
    ADD_FAILURE() << "NTFS test volume: cannot create the image in " << work << ": " << std::strerror(errno);
    if (fd >= 0) close(fd);
    return;
  }
  close(fd);
  std::string output;
  std::vector<std::string> mkntfs{"mkntfs", "-F", "-Q", "-q"};
  // The test's options come before the image, which mkntfs takes as its last argument.
  mkntfs.insert(mkntfs.end(), options.format.begin(), options.format.end());
  mkntfs.push_back(image);
  if (Run(mkntfs, work + "/mkntfs.log", output) != 0) {
    ADD_FAILURE() << "NTFS test volume: mkntfs failed (is ntfs-3g installed?): " << output;
    return;
  }
  // Mount reads this member, so it is set first and cleared again on failure, leaving the
  // destructor nothing to unmount.
  mountDir_ = mount;
  if (!Mount(options.readOnly)) {
    mountDir_.clear();
    return;
  }
  // Taken only once the mount stands, so the published drive leads to a volume and not to an empty
  // folder.
  letter_ = Letters().Take(mount);
  if (letter_ == 0) {
    ADD_FAILURE() << "NTFS test volume: every drive letter is taken";
    return;
  }
  root_ = std::wstring(1, letter_) + L":\\";
  ok_ = true;
}

std::string NtfsVolume::ImagePath() const { return workDir_ + "/volume.img"; }

bool NtfsVolume::Mount(bool readOnly) {
  std::string output;
  // Gives, for example, "ro,streams_interface=windows". streams_ is kept from the constructor so
  // that a later SetReadOnly mounts with the same interface.
  const std::string flags = std::string(readOnly ? "ro," : "") + "streams_interface=" + streams_;
  const std::string image = workDir_ + "/volume.img";
  // An exit status of 0 is not enough: the folder must also have become a mount point.
  if (Run({"ntfs-3g", "-o", flags, image, mountDir_}, workDir_ + "/ntfs-3g.log", output) != 0 ||
      !IsMountPoint(mountDir_)) {
    ADD_FAILURE() << "NTFS test volume: ntfs-3g could not mount the image (is FUSE available?): " << output;
    return false;
  }
  return true;
}

bool NtfsVolume::SetStreamSize(std::wstring_view relative, std::wstring_view stream, std::uint64_t size) {
  std::string path = PosixPath(relative);
  if (!stream.empty()) path += ":" + Narrow(stream);
  // No O_TRUNC, so existing content up to the new size stays; O_CREAT makes a missing file or
  // stream.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
  const bool ok = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (!ok) ADD_FAILURE() << "SetStreamSize " << path << ": " << std::strerror(errno);
  if (fd >= 0) close(fd);
  return ok;
}

bool NtfsVolume::SetReadOnly(bool readOnly) {
  // A volume that was never made has been reported by the constructor, so nothing is added here.
  if (!ok_) return false;
  Unmount(mountDir_);
  if (IsMountPoint(mountDir_)) {
    ADD_FAILURE() << "SetReadOnly: " << mountDir_ << " stays mounted (a file on it is still open?)";
    return false;
  }
  // The mount folder and drive letter stay the same, so Root() and paths built earlier remain
  // valid.
  return Mount(readOnly);
}

NtfsVolume::~NtfsVolume() {
  // The letter goes first, so that TESSALINE_DRIVES stops naming the mount before it disappears.
  if (letter_ != 0) Letters().Give(letter_);
  // What was mounted on the volume first, the last one first: the volume cannot go before them.
  for (auto it = mountsOn_.rbegin(); it != mountsOn_.rend(); ++it) {
    if (umount(it->c_str()) != 0) umount2(it->c_str(), MNT_DETACH);
  }
  if (!mountDir_.empty()) Unmount(mountDir_);
  // Only after the unmounts: the mount folder lies inside workDir_, and so does the image that
  // backs it.
  if (!workDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(workDir_, ec);
  }
}

std::vector<std::string> NtfsVolume::FolderNames(std::wstring_view relative) {
  std::vector<std::string> names;
  DIR* dir = opendir(PosixPath(relative).c_str());
  if (dir == nullptr) {
    ADD_FAILURE() << "FolderNames " << PosixPath(relative) << ": " << std::strerror(errno);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    // Copied, because the next readdir may overwrite the entry. Sorting follows, as a folder lists
    // in no fixed order.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> NtfsVolume::StreamNames(std::wstring_view relative) {
  std::vector<std::string> names;
  const std::string path = PosixPath(relative);
  // 64 KiB is the largest attribute value Linux passes, so one call suffices.
  std::string list(65536, '\0');
  const ssize_t got = lgetxattr(path.c_str(), "ntfs.streams.list", list.data(), list.size());
  if (got < 0) {
    // ENODATA is taken as an object without named streams: the result is empty and the test does
    // not fail.
    if (errno != ENODATA) ADD_FAILURE() << "StreamNames " << path << ": " << std::strerror(errno);
    return names;
  }
  list.resize(static_cast<std::size_t>(got));
  for (std::size_t start = 0; start < list.size();) {
    // The list separates names with NULs: "a\0keep\0" gives "a" and "keep". When no NUL follows,
    // find returns npos and min cuts it to the list's end, so a last name without one still
    // counts. Repeated names stay repeated.
    const std::size_t end = std::min(list.find('\0', start), list.size());
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool NtfsVolume::RootIsDriveRoot() const { return true; }

bool NtfsVolume::MountOn(std::wstring_view relative, const std::string& bindSource) {
  if (!MakeDir(relative)) return false;
  const std::string point = PosixPath(relative);
  // The tmpfs is limited to 1 MiB; a bind mount takes neither a type nor data, only the source and
  // the flag.
  const int mounted = bindSource.empty()
                          ? mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m")
                          : mount(bindSource.c_str(), point.c_str(), nullptr, MS_BIND, nullptr);
  if (mounted != 0) {
    ADD_FAILURE() << "MountOn " << point << (bindSource.empty() ? " (tmpfs)" : " (bind of " + bindSource + ")")
                  << ": " << std::strerror(errno) << "; mounting needs root";
    return false;
  }
  // Recorded only after success, in mount order, which the destructor walks backwards.
  mountsOn_.push_back(point);
  return true;
}

std::string NtfsVolume::PosixPath(std::wstring_view relative) const {
  std::string tail = Posix(relative);
  // An empty path means the mount folder itself, without a trailing slash.
  return tail.empty() ? mountDir_ : mountDir_ + "/" + tail;
}

bool NtfsVolume::MakeDir(std::wstring_view relative) {
  std::error_code ec;
  // Makes missing parents too and accepts a folder that already exists; MountOn and the reparse
  // helpers call it without checking first.
  std::filesystem::create_directories(PosixPath(relative), ec);
  if (ec) ADD_FAILURE() << "MakeDir " << Narrow(relative) << ": " << ec.message();
  return !ec;
}

bool NtfsVolume::WritePosix(std::string_view posixRelative, std::string_view bytes) {
  // Nothing is converted: a backslash stays part of the name, "/" separates folders, and a colon
  // leads to a stream.
  const bool ok = WriteAll(mountDir_ + "/" + std::string(posixRelative), bytes);
  if (!ok) ADD_FAILURE() << "WritePosix " << posixRelative << ": " << std::strerror(errno);
  return ok;
}

bool NtfsVolume::PosixExists(std::string_view posixRelative) const {
  struct stat info {};
  // lstat, so that a link counts as existing even when its target does not.
  return lstat((mountDir_ + "/" + std::string(posixRelative)).c_str(), &info) == 0;
}

bool NtfsVolume::WriteFile(std::wstring_view relative, std::string_view bytes) {
  const bool ok = WriteAll(PosixPath(relative), bytes);
  if (!ok) ADD_FAILURE() << "WriteFile " << Narrow(relative) << ": " << std::strerror(errno);
  return ok;
}

bool NtfsVolume::WriteStream(std::wstring_view relative, std::wstring_view stream, std::string_view bytes) {
  // The path uses NarrowName, to reach the exact name; the message uses Narrow, which puts U+FFFD
  // for an unpaired surrogate and so stays valid UTF-8.
  const bool ok = WriteAll(PosixPath(relative) + ":" + NarrowName(stream), bytes);
  if (!ok) ADD_FAILURE() << "WriteStream " << Narrow(relative) << ":" << Narrow(stream) << ": " << std::strerror(errno);
  return ok;
}

std::string NtfsVolume::ReadStream(std::wstring_view relative, std::wstring_view stream) {
  std::string path = PosixPath(relative);
  // An empty stream name reads the file's main data.
  if (!stream.empty()) path += ":" + NarrowName(stream);
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    ADD_FAILURE() << "ReadStream " << path << ": " << std::strerror(errno);
    return bytes;
  }
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return bytes;
}

bool NtfsVolume::SetAttributes(std::wstring_view relative, DWORD attributes) {
  std::string word;
  // Replaces the whole word instead of adding bits, so callers pass every attribute they want
  // kept. FILE_ATTRIBUTE_HIDDEN, 2, is sent as 02 00 00 00.
  AppendLe<std::uint32_t>(word, attributes);
  const std::string path = PosixPath(relative);
  const bool ok = lsetxattr(path.c_str(), "system.ntfs_attrib", word.data(), word.size(), 0) == 0;
  if (!ok) ADD_FAILURE() << "SetAttributes " << path << ": " << std::strerror(errno);
  WaitUntilStatable(path);
  return ok;
}

namespace {

// Mount-point reparse buffer: tag, data length, reserved, then substitute and print names
// (each NUL-terminated) after their offsets and lengths.
std::string MountPointReparseData(const std::wstring& substitute, const std::wstring& print) {
  std::string names;
  AppendUtf16(names, substitute);
  AppendLe<std::uint16_t>(names, 0);
  AppendUtf16(names, print);
  AppendLe<std::uint16_t>(names, 0);
  // Lengths are in bytes, two for each unit, and leave out the closing NUL.
  const auto substituteBytes = static_cast<std::uint16_t>(substitute.size() * 2);
  const auto printBytes = static_cast<std::uint16_t>(print.size() * 2);
  std::string buffer;
  AppendLe<std::uint32_t>(buffer, IO_REPARSE_TAG_MOUNT_POINT);
  // 8 is the size of the four 16-bit offsets and lengths; the tag, this length and the reserved
  // field are not counted.
  AppendLe<std::uint16_t>(buffer, static_cast<std::uint16_t>(8 + names.size()));
  AppendLe<std::uint16_t>(buffer, 0);
  // Offsets count from the start of the names, so the substitute name lies at 0.
  AppendLe<std::uint16_t>(buffer, 0);
  AppendLe<std::uint16_t>(buffer, substituteBytes);
  // The 2 steps over the substitute name's NUL.
  AppendLe<std::uint16_t>(buffer, static_cast<std::uint16_t>(substituteBytes + 2));
  AppendLe<std::uint16_t>(buffer, printBytes);
  return buffer + names;
}

}  // namespace

bool NtfsVolume::MakeMountPoint(std::wstring_view relative, const std::wstring& substitute,
                                const std::wstring& print) {
  // The reparse data needs a folder to sit on, so one is made when missing.
  if (!MakeDir(relative)) return false;
  const std::string buffer = MountPointReparseData(substitute, print);
  const std::string path = PosixPath(relative);
  const bool ok = setxattr(path.c_str(), "system.ntfs_reparse_data", buffer.data(), buffer.size(), 0) == 0;
  if (!ok) ADD_FAILURE() << "mount-point reparse data on " << path << ": " << std::strerror(errno);
  WaitUntilStatable(path);
  return ok;
}

bool NtfsVolume::MakeJunction(std::wstring_view relative, std::wstring_view targetRelative) {
  const std::wstring print = root_ + std::wstring(targetRelative);
  return MakeMountPoint(relative, L"\\??\\" + print, print);
}

bool NtfsVolume::MakeVolumeMountPoint(std::wstring_view relative) {
  // The print name is empty: its length is 0, while its offset still points past the substitute
  // name.
  return MakeMountPoint(relative, L"\\??\\Volume{5e1f0a2c-0000-0000-0000-100000000000}\\", L"");
}

bool NtfsVolume::MakeDirectorySymlink(std::wstring_view relative, std::wstring_view relativeTarget) {
  if (!MakeDir(relative)) return false;
  // Symbolic-link reparse buffer with the relative flag, so ntfs-3g resolves it inside the volume.
  std::string names;
  // The same text serves as substitute and print name, here without NULs between them, so the
  // print name's offset equals the first one's length.
  AppendUtf16(names, relativeTarget);
  AppendUtf16(names, relativeTarget);
  const auto targetBytes = static_cast<std::uint16_t>(relativeTarget.size() * 2);
  std::string buffer;
  AppendLe<std::uint32_t>(buffer, IO_REPARSE_TAG_SYMLINK);
  // 12 is the four 16-bit fields plus the 32-bit flags, which a mount point lacks: "..\a" takes 8
  // bytes twice, giving 28.
  AppendLe<std::uint16_t>(buffer, static_cast<std::uint16_t>(12 + names.size()));
  AppendLe<std::uint16_t>(buffer, 0);
  AppendLe<std::uint16_t>(buffer, 0);
  AppendLe<std::uint16_t>(buffer, targetBytes);
  AppendLe<std::uint16_t>(buffer, targetBytes);
  AppendLe<std::uint16_t>(buffer, targetBytes);
  AppendLe<std::uint32_t>(buffer, 1);  // SYMLINK_FLAG_RELATIVE
  buffer += names;
  const std::string path = PosixPath(relative);
  const bool ok = setxattr(path.c_str(), "system.ntfs_reparse_data", buffer.data(), buffer.size(), 0) == 0;
  if (!ok) ADD_FAILURE() << "MakeDirectorySymlink " << path << ": " << std::strerror(errno);
  WaitUntilStatable(path);
  return ok;
}

}  // namespace tessaline::test
