// Windows path rules over the volume: spellings that name the same object, names Windows
// refuses, the MAX_PATH limit, stream-name limits, UNC paths, and (natively) the drive map.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/linux/path.h"
#endif

namespace tessaline::test {
namespace {

constexpr DWORD kStale = 0xdeadbeef;
constexpr const char* kWineKeepsType = "Wine hands the :$DATA type to ntfs-3g as part of the name";

TEST(WindowsPaths, SpellingsOfOneObjectAndRefusedNames) {
  struct Row {
    const wchar_t* relative;
    DWORD error;  // ERROR_SUCCESS: the attribute query finds the object
    const char* wineDiffers;
  };
  const auto rows = std::to_array<Row>({
      {L"docs\\Report.txt", ERROR_SUCCESS, nullptr},
      {L"DOCS\\rEPORT.TXT", ERROR_SUCCESS, nullptr},
      {L"docs/Report.txt", ERROR_SUCCESS, nullptr},
      {L"docs\\\\Report.txt", ERROR_SUCCESS, nullptr},
      {L"docs\\.\\..\\docs\\Report.txt", ERROR_SUCCESS, nullptr},
      {L"docs\\Report.txt. .", ERROR_SUCCESS, nullptr},
      {L"docs\\Report.txt:Zone.Identifier", ERROR_SUCCESS, nullptr},
      {L"docs\\Report.txt:ZONE.identifier", ERROR_SUCCESS,
       "Wine hands stream names to ntfs-3g, which matches case"},
      {L"docs\\Report.txt:Zone.Identifier:$DATA", ERROR_SUCCESS, kWineKeepsType},
      {L"docs\\Report.txt::$DATA", ERROR_SUCCESS, kWineKeepsType},
      {L"docs\\missing.txt", ERROR_FILE_NOT_FOUND, nullptr},
      {L"missing\\Report.txt", ERROR_PATH_NOT_FOUND, nullptr},
      {L"docs\\Report.txt\\inside", ERROR_PATH_NOT_FOUND, nullptr},
      {L"docs\\a|b.txt", ERROR_INVALID_NAME, nullptr},
      {L"docs\\a\x01"
       L"b.txt",
       ERROR_INVALID_NAME, nullptr},
      {L"docs\\what?.txt", ERROR_INVALID_NAME, nullptr},
      {L"docs\\*.txt", ERROR_INVALID_NAME, nullptr},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"docs"));
  ASSERT_TRUE(volume.WriteFile(L"docs\\Report.txt", "x"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\Report.txt", L"Zone.Identifier", "[ZoneTransfer]"));
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.relative));
    if (LeaveOutUnderWine(Narrow(row.relative), row.wineDiffers)) continue;
    SetLastError(kStale);
    const DWORD attributes = GetFileAttributesW(volume.Path(row.relative).c_str());
    EXPECT_EQ(attributes == INVALID_FILE_ATTRIBUTES, row.error != ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), row.error == ERROR_SUCCESS ? kStale : row.error);
  }
}

TEST(WindowsPaths, PathsOfMaxPathCharactersOrMoreAreRefused) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine has no MAX_PATH limit";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  // Missing folders, so that a path within the limit fails with 3 and one past it with 206.
  auto pathOfLength = [&volume](std::size_t length) {
    std::wstring path = volume.Path(L"");
    while (path.size() < length) {
      path += std::wstring(std::min<std::size_t>(100, length - path.size()), L'd');
      if (path.size() < length) path += L'\\';
    }
    return path;
  };
  struct Row {
    std::size_t length;
    bool longPrefix;
    DWORD error;
  };
  constexpr auto kRows = std::to_array<Row>({
      {MAX_PATH - 1, false, ERROR_PATH_NOT_FOUND},
      {MAX_PATH, false, ERROR_FILENAME_EXCED_RANGE},
      {400, false, ERROR_FILENAME_EXCED_RANGE},
      {400, true, ERROR_PATH_NOT_FOUND},  // \\?\ lifts the limit
  });
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::to_string(row.length) + (row.longPrefix ? " with \\\\?\\" : ""));
    const std::wstring path = (row.longPrefix ? L"\\\\?\\" : L"") + pathOfLength(row.length);
    SetLastError(kStale);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), row.error);
  }
}

// NTFS allows stream names of up to 255 UTF-16 units; ntfs-3g would wrap longer ones modulo 256.
TEST(WindowsPaths, StreamNamesLongerThan255UnitsAreRefused) {
  if (RunningUnderWine())
    GTEST_SKIP() << "Wine hands long stream names to ntfs-3g, which wraps them";
  struct Row {
    std::wstring stream;
    DWORD error;
  };
  const auto rows = std::to_array<Row>({
      {std::wstring(255, L's'), ERROR_SUCCESS},
      {std::wstring(254, L's') + L"\U0001F600", ERROR_INVALID_NAME},  // 256 units: a surrogate pair
      {std::wstring(256, L's'), ERROR_INVALID_NAME},
      {std::wstring(300, L's'), ERROR_INVALID_NAME},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"host.txt", "x"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stream.size());
    const std::wstring path = L"\\\\?\\" + volume.Path(L"host.txt:") + row.stream;
    SetLastError(kStale);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(file == INVALID_HANDLE_VALUE, row.error != ERROR_SUCCESS);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // The one stream made is the full 255-unit name, not a wrapped or truncated one.
  EXPECT_EQ(volume.ReadStream(L"host.txt", std::wstring(255, L's')), "");
}

TEST(WindowsPaths, UncPathsAreNetworkPaths) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine has no network redirector (ERROR_BAD_DEV_TYPE)";
  for (const wchar_t* path : {L"\\\\server\\share\\file.txt", L"//server/share/file.txt"}) {
    SCOPED_TRACE(Narrow(path));
    SetLastError(kStale);
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
  }
}

#ifndef _WIN32

// ntfs-3g keeps names that differ only in case apart, so both spellings can exist at once. The
// exact one must win at every level, and a folder found exactly is not left for another spelling
// when the name inside it is missing.
TEST(ResolvePath, AnExactSpellingWinsOverOneThatDiffersOnlyInCase) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"docs"));
  ASSERT_EQ(mkdir(volume.PosixPath(L"Docs").c_str(), 0777), 0);
  ASSERT_TRUE(volume.WriteFile(L"docs\\Report.txt", "upper"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\Report.txt", L"s", "stream"));
  { std::ofstream(volume.PosixPath(L"docs/report.txt")) << "lower"; }
  { std::ofstream(volume.PosixPath(L"Docs/only.txt")) << "only"; }
  struct Row {
    const wchar_t* relative;
    platform::PathUse use;
    const wchar_t* host;  // expected host, relative; nullptr when resolution fails
    DWORD error;
  };
  using platform::PathUse;
  const auto rows = std::to_array<Row>({
      {L"docs\\Report.txt", PathUse::Existing, L"docs/Report.txt", ERROR_SUCCESS},
      {L"docs\\report.txt", PathUse::Existing, L"docs/report.txt", ERROR_SUCCESS},
      {L"docs\\report.txt:s", PathUse::Existing, nullptr, ERROR_FILE_NOT_FOUND},
      {L"docs\\Report.txt:S", PathUse::Existing, L"docs/Report.txt", ERROR_SUCCESS},
      {L"Docs\\only.txt", PathUse::Existing, L"Docs/only.txt", ERROR_SUCCESS},
      {L"docs\\only.txt", PathUse::Existing, nullptr, ERROR_FILE_NOT_FOUND},
      {L"docs\\ONLY.TXT", PathUse::Create, L"docs/ONLY.TXT", ERROR_SUCCESS},
      {L"Docs\\*", PathUse::Pattern, L"Docs", ERROR_SUCCESS},
      {L"docs\\report.txt\\*", PathUse::Pattern, nullptr, ERROR_DIRECTORY},
      {L"docs\\report.txt\\x", PathUse::Existing, nullptr, ERROR_PATH_NOT_FOUND},
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.relative));
    platform::ResolvedPath resolved;
    DWORD error = kStale;
    const bool ok = platform::ResolvePath(volume.Path(row.relative), row.use, resolved, error);
    EXPECT_EQ(error, row.error);
    ASSERT_EQ(ok, row.host != nullptr);
    if (ok) {
      EXPECT_EQ(resolved.host, volume.PosixPath(row.host));
    }
  }
}

// Sets TESSALINE_DRIVES (or removes it) for one scope.
class DriveSetting {
 public:
  explicit DriveSetting(const char* value) {
    if (const char* old = std::getenv("TESSALINE_DRIVES")) saved_ = old;
    if (value != nullptr) {
      setenv("TESSALINE_DRIVES", value, 1);
    } else {
      unsetenv("TESSALINE_DRIVES");
    }
  }
  ~DriveSetting() {
    if (saved_.empty()) {
      unsetenv("TESSALINE_DRIVES");
    } else {
      setenv("TESSALINE_DRIVES", saved_.c_str(), 1);
    }
  }

 private:
  std::string saved_;
};

TEST(DriveMap, FollowsTheSettingWheneverItChanges) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"docs"));
  const std::string mount = volume.PosixPath(L"");
  ASSERT_NE(GetFileAttributesW(L"N:\\docs"), INVALID_FILE_ATTRIBUTES);

  DriveSetting remapped(("Q=" + mount + "/;C=/").c_str());
  EXPECT_NE(GetFileAttributesW(L"q:\\DOCS"), INVALID_FILE_ATTRIBUTES) << GetLastError();
  SetLastError(kStale);
  EXPECT_EQ(GetFileAttributesW(L"N:\\docs"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << "N: is unmapped now";
  EXPECT_EQ(platform::DriveRoot(L'Q'), mount);
  EXPECT_EQ(platform::FirstNtfsDrive(), L'Q');
  // The longest mapped prefix wins: the volume's files are on Q:, everything else on C:.
  EXPECT_EQ(platform::WindowsPathFromPosix(mount + "/docs/a.txt"), L"Q:\\docs\\a.txt");
  EXPECT_EQ(platform::WindowsPathFromPosix("/etc/hostname"), L"C:\\etc\\hostname");
}

TEST(DriveMap, WithoutTheSettingCIsRootAndNtfsMountsFollowFromD) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"docs"));
  DriveSetting automatic(nullptr);
  EXPECT_EQ(platform::DriveRoot(L'C'), "/");
  const std::wstring root = platform::WindowsPathFromPosix(volume.PosixPath(L""));
  ASSERT_EQ(root.size(), 3u) << Narrow(root);
  EXPECT_GE(root[0], L'D');
  EXPECT_EQ(root.substr(1), L":\\");
  EXPECT_NE(GetFileAttributesW((root + L"docs").c_str()), INVALID_FILE_ATTRIBUTES)
      << GetLastError();
}

// A handle's volume serial is GetVolumeInformationW's for the drive, and stays so when another
// volume is mounted over the drive's folder and when it is gone again: what the layer keeps of
// serials between calls never outlives a change of the mount table.
TEST(DriveMap, AHandlesSerialFollowsTheVolumeBehindTheDrive) {
  NtfsVolume first, second;
  ASSERT_TRUE(first.Ok());
  ASSERT_TRUE(second.Ok());
  ASSERT_TRUE(first.WriteFile(L"f", "first"));
  ASSERT_TRUE(second.WriteFile(L"f", "second"));
  const auto driveSerial = [](const std::wstring& root) {
    DWORD serial = 0;
    EXPECT_TRUE(GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    return serial;
  };
  {
    // The test support formats every volume alike: the second one gets a serial of its own.
    std::fstream image(second.ImagePath(), std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(0x48);
    image.write("\x5e\x1a\x7e\x55", 4);
    ASSERT_TRUE(image.good());
  }
  const DWORD secondSerial = driveSerial(second.Root().substr(0, 3));
  const std::string folder = first.PosixPath(L"");
  DriveSetting onlyFirst(("Q=" + folder).c_str());
  const auto handleSerial = [] {
    ScopedHandle file(L"Q:\\f", GENERIC_READ, FILE_SHARE_READ);
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(file.valid() && GetFileInformationByHandle(file.get(), &info)) << file.error();
    return info.dwVolumeSerialNumber;
  };
  const DWORD firstSerial = driveSerial(L"Q:\\");
  ASSERT_EQ(0x557E1A5Eu, secondSerial);
  ASSERT_NE(firstSerial, secondSerial);
  EXPECT_EQ(firstSerial, handleSerial());

  ASSERT_EQ(0, mount(second.PosixPath(L"").c_str(), folder.c_str(), nullptr, MS_BIND, nullptr))
      << std::strerror(errno);
  EXPECT_EQ(secondSerial, driveSerial(L"Q:\\"));
  EXPECT_EQ(secondSerial, handleSerial());
  ASSERT_EQ(0, umount2(folder.c_str(), 0)) << std::strerror(errno);
  EXPECT_EQ(firstSerial, handleSerial());
}

// Off NTFS a file system has no named streams: "x:s" there is a file of that name, which a stream
// path must never reach, as Windows refuses a stream path off NTFS as a name.
TEST(ResolvePath, AStreamPathOffNtfsNamesNothing) {
  char folder[] = "/tmp/tessaline-nostreams-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  std::ofstream(std::string(folder) + "/x") << "x";
  std::ofstream(std::string(folder) + "/x:s") << "a file named x:s";
  DriveSetting onlyRoot("C=/");
  const std::wstring windows = platform::WindowsPathFromPosix(folder);
  ASSERT_EQ(L'C', windows[0]);
  const auto open = [&](const wchar_t* name, DWORD disposition) {
    const HANDLE handle = CreateFileW((windows + L"\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, disposition, 0, nullptr);
    const DWORD error = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return handle == INVALID_HANDLE_VALUE ? error : ERROR_SUCCESS;
  };
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), open(L"x:s", OPEN_EXISTING));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), open(L"x:t", CREATE_NEW));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), open(L"new:t", CREATE_NEW));
  EXPECT_FALSE(DeleteFileW((windows + L"\\x:s").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
  EXPECT_EQ(ERROR_SUCCESS, open(L"x", OPEN_EXISTING)) << "the file itself is reached";

  struct stat info {};
  EXPECT_EQ(0, stat((std::string(folder) + "/x:s").c_str(), &info)) << "still there";
  for (const char* made : {"/x:t", "/new:t", "/new"}) {
    EXPECT_NE(0, stat((std::string(folder) + made).c_str(), &info)) << made << " was made";
  }
  std::remove((std::string(folder) + "/x").c_str());
  std::remove((std::string(folder) + "/x:s").c_str());
  rmdir(folder);
}

#endif  // _WIN32

}  // namespace
}  // namespace tessaline::test
