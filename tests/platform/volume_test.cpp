// The drive probe's two calls: GetVolumeInformationW must say "NTFS" for NTFS volumes only, and
// lstrcmpW must compare that name case-sensitively.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline::test {
namespace {

struct VolumeAnswer {
  BOOL ok = FALSE;
  DWORD error = 0;
  std::wstring fileSystem;
  DWORD serial = 0;
  DWORD maxComponent = 0;
  DWORD flags = 0;
};

VolumeAnswer QueryVolume(const std::wstring& root) {
  VolumeAnswer answer;
  WCHAR name[MAX_PATH + 1] = {};
  WCHAR label[MAX_PATH + 1] = {};
  SetLastError(0xdeadbeef);
  answer.ok = GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, &answer.serial,
                                    &answer.maxComponent, &answer.flags, name, MAX_PATH + 1);
  answer.error = GetLastError();
  answer.fileSystem = name;
  return answer;
}

std::wstring DriveRootOf(const NtfsVolume& volume) { return volume.Root().substr(0, 3); }

TEST(GetVolumeInformation, ReportsNtfsForAnNtfsVolume) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  const VolumeAnswer answer = QueryVolume(DriveRootOf(volume));
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(lstrcmpW(answer.fileSystem.c_str(), L"NTFS"), 0) << Narrow(answer.fileSystem);
  if (RunningUnderWine()) {
    GTEST_SKIP() << "under Wine the volume is a folder of Z:, whose root Wine calls NTFS without "
                    "its flags or serial number";
  }
  EXPECT_EQ(answer.maxComponent, 255u);
  EXPECT_NE(answer.flags & FILE_NAMED_STREAMS, 0u);
  EXPECT_NE(answer.flags & FILE_PERSISTENT_ACLS, 0u);
  EXPECT_NE(answer.serial, 0u);  // mkntfs writes a random serial number
}

// The probe's own call: no label buffer, no serial, one scratch value for both numbers.
TEST(GetVolumeInformation, AnswersTheDriveProbesCall) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  WCHAR name[261] = {};
  DWORD scratch = 0;
  SetLastError(0xdeadbeef);
  ASSERT_TRUE(GetVolumeInformationW(DriveRootOf(volume).c_str(), nullptr, 0, nullptr, &scratch,
                                    &scratch, name, 261))
      << GetLastError();
  EXPECT_EQ(std::wstring(name), L"NTFS");
}

TEST(GetVolumeInformation, ReportsTheRealNameOfOtherFileSystems) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine 8.0 reports NTFS for every file system";
  // Natively C: is "/", which is not NTFS on any machine this runs on.
  const VolumeAnswer answer = QueryVolume(L"C:\\");
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_FALSE(answer.fileSystem.empty());
  EXPECT_NE(lstrcmpW(answer.fileSystem.c_str(), L"NTFS"), 0) << Narrow(answer.fileSystem);
  EXPECT_EQ(answer.flags & FILE_NAMED_STREAMS, 0u);
}

TEST(GetVolumeInformation, AcceptsOnlyDriveRootsWithTheirBackslash) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"sub"));
  const std::wstring root = DriveRootOf(volume);
  const std::wstring drive = root.substr(0, 2);
  struct Row {
    std::wstring path;
    DWORD error;              // 0: succeeds
    const char* wineDiffers;  // why the row is left out under Wine, or nullptr
  };
  const std::vector<Row> rows = {
      {root, 0, nullptr},
      {L"\\\\?\\" + root, 0, nullptr},
      {drive, ERROR_INVALID_NAME, nullptr},  // the current directory is not this drive's root
      {volume.Path(L"sub"), ERROR_INVALID_NAME, "Wine 8.0 answers ERROR_DIR_NOT_ROOT"},
      {volume.Path(L"sub\\"), ERROR_DIR_NOT_ROOT, nullptr},
      {L"Q:\\", ERROR_PATH_NOT_FOUND, nullptr},  // no such drive
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    if (LeaveOutUnderWine(Narrow(row.path), row.wineDiffers)) continue;
    const VolumeAnswer answer = QueryVolume(row.path);
    EXPECT_EQ(answer.ok, row.error == 0 ? TRUE : FALSE);
    if (row.error != 0) {
      EXPECT_EQ(answer.error, row.error);
    }
  }
}

TEST(GetVolumeInformation, RefusesANameBufferTooSmall) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  WCHAR name[4] = {L'x', L'x', L'x', L'x'};  // "NTFS" needs five with its terminator
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetVolumeInformationW(DriveRootOf(volume).c_str(), nullptr, 0, nullptr, nullptr,
                                     nullptr, name, 4));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_BAD_LENGTH});
  EXPECT_EQ(name[0], L'x');
}

// The walker's question about a mount-point folder: which volume is mounted there. NTFS's own
// volume mount point answers with the name it stores; a Linux file system mounted on a folder
// answers with a name made from its device, the same at each of its folders and another for
// another file system; a junction, a plain folder and the drive root answer that they are no
// mount point.
TEST(GetVolumeNameForVolumeMountPoint, NamesVolumeMountPointsAndLinuxMountsAlone) {
  if (RunningUnderWine()) {
    GTEST_SKIP() << "Wine keeps no NTFS reparse points on ntfs-3g and a Windows process mounts "
                    "nothing";
  }
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeVolumeMountPoint(L"m\\vol"));
  ASSERT_TRUE(volume.MakeJunction(L"m\\jn", L"m"));
  ASSERT_TRUE(volume.MountOn(L"m\\tmp"));
  ASSERT_TRUE(volume.MountOn(L"m\\again", volume.PosixPath(L"m\\tmp")));
  ASSERT_TRUE(volume.MountOn(L"m\\other"));
  struct Answer {
    DWORD error = 0;
    std::wstring name;
  };
  const auto ask = [](const std::wstring& folder) {
    WCHAR name[MAX_PATH + 1] = {};
    SetLastError(0xdeadbeef);
    Answer answer;
    if (!GetVolumeNameForVolumeMountPointW(folder.c_str(), name, MAX_PATH + 1)) {
      answer.error = GetLastError();
    }
    answer.name = name;
    return answer;
  };
  const struct {
    std::wstring folder;
    DWORD error;
  } refused[] = {
      {volume.Path(L"m\\jn\\"), ERROR_NOT_A_REPARSE_POINT},
      {volume.Path(L"m\\"), ERROR_NOT_A_REPARSE_POINT},
      {volume.Root(), ERROR_NOT_A_REPARSE_POINT},
      {volume.Path(L"m\\tmp"), ERROR_INVALID_NAME},
  };
  for (const auto& row : refused) {
    EXPECT_EQ(row.error, ask(row.folder).error) << Narrow(row.folder);
  }
  EXPECT_EQ(L"\\\\?\\Volume{5e1f0a2c-0000-0000-0000-100000000000}\\", ask(volume.Path(L"m\\vol\\")).name);
  const Answer tmp = ask(volume.Path(L"m\\tmp\\"));
  ASSERT_EQ(0u, tmp.error);
  EXPECT_TRUE(std::regex_match(Narrow(tmp.name), std::regex(R"(\\\\\?\\Volume\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-0000-0{12}\}\\)")))
      << Narrow(tmp.name);
  EXPECT_EQ(tmp.name, ask(volume.Path(L"m\\tmp\\")).name);
  EXPECT_EQ(tmp.name, ask(volume.Path(L"m\\again\\")).name);
  EXPECT_NE(tmp.name, ask(volume.Path(L"m\\other\\")).name);
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

TEST(LstrcmpW, ComparesCaseSensitivelyWithAConsistentOrder) {
  struct Row {
    const wchar_t* first;
    const wchar_t* second;
    int sign;
  };
  const std::vector<Row> rows = {
      {L"NTFS", L"NTFS", 0},
      {L"ntfs", L"NTFS", -1},  // equal but for case: lower case first
      {L"NTFS", L"ntfs", 1},
      {L"NTFs", L"NTFS", -1},
      {L"a", L"b", -1},
      {L"A", L"b", -1},        // letters before case
      {L"b", L"A", 1},
      {L"FAT32", L"NTFS", -1},
      {L"NTF", L"NTFS", -1},
      {L"", L"", 0},
      {L"", L"a", -1},
      {nullptr, nullptr, 0},
      {nullptr, L"", -1},
      {L"", nullptr, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.first ? row.first : L"(null)") + " vs " +
                 Narrow(row.second ? row.second : L"(null)"));
    EXPECT_EQ(Sign(lstrcmpW(row.first, row.second)), row.sign);
  }
}

}  // namespace
}  // namespace tessaline::test
