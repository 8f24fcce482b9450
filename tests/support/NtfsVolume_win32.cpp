// The volume fixture in the Windows build, which runs under Wine: CTest's ntfs_volume fixture has
// mounted one ntfs-3g volume and named it in TESSALINE_TEST_VOLUME; each NtfsVolume is a fresh
// folder on it, reached through Wine's Z: drive (which maps "/"). Wine calls every drive NTFS, so
// the constructor reads the mount table itself to prove the folder is on that FUSE mount.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

std::atomic<int> folderCounter{0};

bool WriteWhole(const std::wstring& path, std::string_view bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

std::string ReadWhole(const std::wstring& path) {
  std::string bytes;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// The file-system type of the mount that holds the POSIX path `dir`, from the mount table read
// through Z:; empty when the table cannot be read.
std::string MountTypeOf(const std::string& dir, std::string& mountPoint) {
  std::istringstream table(ReadWhole(L"Z:\\proc\\self\\mounts"));
  std::string line;
  std::string type;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string source, point, fsType;
    if (!(fields >> source >> point >> fsType)) continue;
    const bool holds = dir == point || (dir.starts_with(point) && (point == "/" || dir[point.size()] == '/'));
    if (holds && point.size() >= mountPoint.size()) {
      mountPoint = point;
      type = fsType;
    }
  }
  return type;
}

}  // namespace

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int OpenHandleCount() { return -1; }

NtfsVolume::NtfsVolume(VolumeOptions options) {
  if (options.sizeMiB != VolumeOptions{}.sizeMiB || options.readOnly ||
      options.streams != VolumeOptions{}.streams || options.mountName != VolumeOptions{}.mountName) {
    ADD_FAILURE() << "NTFS test volume: a volume of a chosen size or a read-only one needs a mount of "
                     "its own, which a Windows process cannot make; skip this test under Wine";
    return;
  }
  const char* volume = std::getenv("TESSALINE_TEST_VOLUME");
  if (volume == nullptr || *volume == '\0') {
    ADD_FAILURE() << "NTFS test volume: TESSALINE_TEST_VOLUME is not set. The Windows tests get their "
                     "volume from CTest's ntfs_volume fixture: run them through ctest.";
    return;
  }
  mountDir_ = volume;
  // ntfs-3g is a FUSE file system mounted on exactly this folder; anything else (the folder of
  // a mount that failed, on the disk below) would give Wine's answers for a plain Unix folder.
  std::string mountPoint;
  const std::string type = MountTypeOf(mountDir_, mountPoint);
  if (mountPoint != mountDir_ || (type != "fuse" && type != "fuseblk")) {
    ADD_FAILURE() << "NTFS test volume: " << mountDir_ << " is not an ntfs-3g mount (it lies on "
                  << (mountPoint.empty() ? "an unreadable mount table" : mountPoint + ", type " + type)
                  << "); the ntfs_volume fixture must mount it";
    return;
  }
  std::wstring base = L"Z:" + Widen(mountDir_);
  for (auto& c : base) if (c == L'/') c = L'\\';
  // Wine's process ids start over with each wineserver, so an earlier test executable may have
  // left a folder of the same name on the shared volume: take the next free name.
  BOOL created = FALSE;
  do {
    const std::string folder = "t" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(folderCounter++);
    root_ = base + L"\\" + Widen(folder) + L"\\";
    created = CreateDirectoryW(root_.c_str(), nullptr);
  } while (!created && GetLastError() == ERROR_ALREADY_EXISTS);
  if (!created) {
    ADD_FAILURE() << "NTFS test volume: cannot create " << Narrow(root_) << " (error " << GetLastError()
                  << "); is the ntfs_volume fixture mounted?";
    return;
  }
  ok_ = true;
}

NtfsVolume::~NtfsVolume() = default;  // the fixture's unmount removes everything

bool NtfsVolume::RootIsDriveRoot() const { return false; }

bool NtfsVolume::SetStreamSize(std::wstring_view relative, std::wstring_view, std::uint64_t) {
  ADD_FAILURE() << "SetStreamSize " << Narrow(relative) << ": only the native build sizes streams "
                                                           "without writing them; skip this test under Wine";
  return false;
}

bool NtfsVolume::WritePosix(std::string_view posixRelative, std::string_view) {
  ADD_FAILURE() << "WritePosix " << posixRelative << ": a Windows process writes no POSIX names; "
                                                      "leave this out under Wine";
  return false;
}

bool NtfsVolume::PosixExists(std::string_view posixRelative) const {
  ADD_FAILURE() << "PosixExists " << posixRelative << ": natively only";
  return false;
}

bool NtfsVolume::SetReadOnly(bool) {
  ADD_FAILURE() << "SetReadOnly: a Windows process cannot mount anything; skip this test under Wine";
  return false;
}

std::vector<std::string> NtfsVolume::FolderNames(std::wstring_view relative) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data{};
  std::wstring pattern = Path(relative);
  if (!pattern.ends_with(L'\\')) pattern += L'\\';
  const HANDLE search = FindFirstFileW((pattern + L"*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "FolderNames " << Narrow(relative) << ": error " << GetLastError();
    return names;
  }
  do {
    const std::string name = Narrow(data.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> NtfsVolume::StreamNames(std::wstring_view) { return {}; }

std::string NtfsVolume::PosixPath(std::wstring_view relative) const {
  std::string path = Narrow(root_.substr(2) + std::wstring(relative));
  for (char& c : path) if (c == '\\') c = '/';
  return path;
}

bool NtfsVolume::MakeDir(std::wstring_view relative) {
  std::wstring path = root_;
  std::wstring rest(relative);
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = rest.find(L'\\', start);
    path += rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      ADD_FAILURE() << "MakeDir " << Narrow(path) << ": error " << GetLastError();
      return false;
    }
    if (end == std::wstring::npos) break;
    path += L'\\';
    start = end + 1;
  }
  return true;
}

// The helpers reach names as the volume holds them ("x.", " "), as the native ones do through
// POSIX: a "\\?\" path is not trimmed. Streams go without their ":$DATA" type, which Wine
// would hand to ntfs-3g as part of the name.
static std::wstring ExactPathOf(const std::wstring& path) { return L"\\\\?\\" + path; }

bool NtfsVolume::WriteFile(std::wstring_view relative, std::string_view bytes) {
  const bool ok = WriteWhole(ExactPathOf(Path(relative)), bytes);
  if (!ok) ADD_FAILURE() << "WriteFile " << Narrow(relative) << ": error " << GetLastError();
  return ok;
}

bool NtfsVolume::WriteStream(std::wstring_view relative, std::wstring_view stream, std::string_view bytes) {
  const bool ok = WriteWhole(ExactPathOf(Path(relative)) + L":" + std::wstring(stream), bytes);
  if (!ok) ADD_FAILURE() << "WriteStream " << Narrow(relative) << ":" << Narrow(stream) << ": error " << GetLastError();
  return ok;
}

std::string NtfsVolume::ReadStream(std::wstring_view relative, std::wstring_view stream) {
  std::wstring path = ExactPathOf(Path(relative));
  if (!stream.empty()) path += L":" + std::wstring(stream);
  std::string bytes;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "ReadStream " << Narrow(path) << ": error " << GetLastError();
    return bytes;
  }
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

bool NtfsVolume::SetAttributes(std::wstring_view relative, DWORD attributes) {
  const bool ok = SetFileAttributesW(Path(relative).c_str(), attributes) != FALSE;
  if (!ok) ADD_FAILURE() << "SetAttributes " << Narrow(relative) << ": error " << GetLastError();
  return ok;
}

bool NtfsVolume::MakeJunction(std::wstring_view relative, std::wstring_view) {
  ADD_FAILURE() << "MakeJunction " << Narrow(relative)
                << ": Wine keeps no NTFS reparse points on ntfs-3g; tests that need one skip under Wine";
  return false;
}

bool NtfsVolume::MakeVolumeMountPoint(std::wstring_view relative) {
  ADD_FAILURE() << "MakeVolumeMountPoint " << Narrow(relative)
                << ": Wine keeps no NTFS reparse points on ntfs-3g; tests that need one skip under Wine";
  return false;
}

bool NtfsVolume::MountOn(std::wstring_view relative, const std::string&) {
  ADD_FAILURE() << "MountOn " << Narrow(relative)
                << ": a Windows process cannot mount anything; tests that need a mount skip under Wine";
  return false;
}

bool NtfsVolume::MakeDirectorySymlink(std::wstring_view relative, std::wstring_view) {
  ADD_FAILURE() << "MakeDirectorySymlink " << Narrow(relative)
                << ": Wine keeps no NTFS reparse points on ntfs-3g; tests that need one skip under Wine";
  return false;
}

}  // namespace tessaline::test
