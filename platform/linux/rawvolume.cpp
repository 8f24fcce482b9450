// Raw volume access on Linux (see platform/RawVolume.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/RawVolume.h"
#include "platform/linux/errors.h"
#include "platform/linux/mounts.h"
#include "platform/linux/path.h"
#include "platform/linux/unicode.h"

namespace tessaline::platform {
namespace {

class PosixDevice : public RawDevice {
 public:
  explicit PosixDevice(int fd) : fd_(fd) {}
  ~PosixDevice() override { close(fd_); }
  PosixDevice(const PosixDevice&) = delete;
  PosixDevice& operator=(const PosixDevice&) = delete;

  // Maps onto pread(2), repeated until the count is met; the end of the file is a failure.
  bool ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      if (offset + done > static_cast<std::uint64_t>(LLONG_MAX)) return false;
      const ssize_t got = pread(fd_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

// Whether `path` is `prefix` or lies below it.
bool Within(const std::string& path, const std::string& prefix) {
  if (prefix == "/") return true;
  return path.compare(0, prefix.size(), prefix) == 0 &&
         (path.size() == prefix.size() || path[prefix.size()] == '/');
}

}  // namespace

// The path goes through the drive map like any other (an image at "C:\images\disk.img", a device
// at "C:\dev\sdb1"); the open is read-only and never changes what it opens.
std::unique_ptr<RawDevice> OpenRawDevice(const std::wstring& path, DWORD& error) {
  ResolvedPath resolved;
  if (path.starts_with(L'/')) {
    // The source of a mount that no drive holds, as FindVolumeBeneath names it.
    resolved.host = ToWtf8(path);
  } else {
    if (!ResolvePath(path, PathUse::Existing, resolved, error)) return nullptr;
    if (resolved.hasStream || resolved.hostIsDirectory) {
      error = ERROR_INVALID_PARAMETER;
      return nullptr;
    }
  }
  const int fd = open(resolved.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = ErrorFromErrno(errno);
    return nullptr;
  }
  return std::make_unique<PosixDevice>(fd);
}

// The mount that holds the folder is the last one (the visible one) whose point is the longest
// prefix of the folder's real path; the folder's path in the volume is that mount's root
// followed by the rest.
bool FindVolumeBeneath(const std::wstring& folder, VolumeBeneath& out, DWORD& error) {
  ResolvedPath resolved;
  if (!ResolvePath(folder, PathUse::Existing, resolved, error)) return false;
  if (!resolved.hostIsDirectory || resolved.hasStream) {
    error = ERROR_DIRECTORY;
    return false;
  }
  char* real = realpath(resolved.host.c_str(), nullptr);
  if (real == nullptr) {
    error = ErrorFromErrno(errno);
    return false;
  }
  const std::string path = real;
  std::free(real);

  std::string bestPoint;
  std::string bestRoot;
  std::string bestSource;
  bool found = false;
  for (const MountEntry& mount : ReadMountInfo()) {
    if (Within(path, mount.point) && (!found || mount.point.size() >= bestPoint.size())) {
      found = true;
      bestPoint = mount.point;
      bestRoot = mount.root;
      bestSource = mount.source;
    }
  }
  if (!found || bestSource.empty() || bestSource[0] != '/') {
    // Not a volume backed by a device or an image (tmpfs, a network share, …).
    error = ERROR_NOT_SUPPORTED;
    return false;
  }
  // The source by its drive path where a drive holds it, else by its POSIX path: the volume is
  // read however it is mounted, wherever its image lies.
  std::wstring device = WindowsPathFromPosix(bestSource);
  if (device.empty()) device = FromWtf8(bestSource);
  std::string inside = bestRoot == "/" ? "" : bestRoot;
  if (bestPoint != "/" || path != "/") inside += path.substr(bestPoint == "/" ? 0 : bestPoint.size());
  std::wstring text = FromWtf8(inside.empty() ? "/" : inside);
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  out.device = device;
  out.inside = text;
  return true;
}

}  // namespace tessaline::platform
