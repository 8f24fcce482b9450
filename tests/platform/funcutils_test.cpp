// The shared existence tests and folder creation, over the platform on a real NTFS volume.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline::test {
namespace {

// One volume for the existence tables: files, folders and streams (links have their own test).
class ExistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(volume_.Ok());
    ASSERT_TRUE(volume_.WriteFile(L"file.txt", "x"));
    ASSERT_TRUE(volume_.WriteStream(L"file.txt", L"ads", "y"));
    ASSERT_TRUE(volume_.WriteFile(L"locked.txt", "x"));
    ASSERT_TRUE(volume_.WriteFile(L"marked.txt", "x"));
    ASSERT_TRUE(volume_.SetAttributes(
        L"marked.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(volume_.MakeDir(L"dir\\sub"));
    ASSERT_TRUE(volume_.WriteStream(L"dir", L"ads", "y"));
  }

  NtfsVolume volume_;
};

TEST_F(ExistenceTest, FileExistsForFilesStreamsAndFileLinksOnly) {
  struct Row {
    const wchar_t* relative;
    bool exists;
    const char* wineDiffers;
  };
  const auto rows = std::to_array<Row>({
      {L"file.txt", true, nullptr},
      {L"FILE.TXT", true, nullptr},
      {L"marked.txt", true, nullptr},
      {L"locked.txt", true, nullptr},  // held open without sharing below
      {L"file.txt:ads", true, nullptr},
      {L"dir", false, nullptr},
      {L"dir\\", false, nullptr},
      // A folder's stream reports the folder's attributes, directory bit included.
      {L"dir:ads", false, "Wine reports a folder's stream without the directory bit"},
      {L"file.txt:none", false, nullptr},
      {L"none.txt", false, nullptr},
      {L"none\\file.txt", false, nullptr},
      {L"bad|name.txt", false, nullptr},
  });
  ScopedHandle locked(volume_.Path(L"locked.txt"), GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_TRUE(locked.valid()) << locked.error();
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.relative));
    if (LeaveOutUnderWine(Narrow(row.relative), row.wineDiffers)) continue;
    EXPECT_EQ(FileExists(volume_.Path(row.relative)), row.exists);
  }
}

TEST_F(ExistenceTest, DirectoryExistsForFoldersAndLinksThatLeadSomewhere) {
  struct Row {
    const wchar_t* relative;
    bool exists;
    const char* wineDiffers;
  };
  const auto rows = std::to_array<Row>({
      {L"dir", true, nullptr},
      {L"DIR\\SUB\\", true, nullptr},
      {L"", true, nullptr},  // the volume folder itself
      {L"file.txt", false, nullptr},
      {L"file.txt:ads", false, nullptr},
      {L"none", false, nullptr},
      {L"none\\sub", false, nullptr},
      {L"bad|name", false, nullptr},
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.relative));
    if (LeaveOutUnderWine(Narrow(row.relative), row.wineDiffers)) continue;
    EXPECT_EQ(DirectoryExists(volume_.Path(row.relative)), row.exists);
  }
  // ERROR_BAD_NETPATH is one of the answers that mean "no folder". Wine, without a network
  // redirector, answers ERROR_BAD_DEV_TYPE, which the test counts as "something is there".
  if (RunningUnderWine()) {
    LeaveOut("a UNC folder", "Wine answers ERROR_BAD_DEV_TYPE, which means \"something is there\"");
  } else {
    EXPECT_FALSE(DirectoryExists(L"\\\\server\\share\\folder"));
  }
}

// Links to folders are folders to the folder test, and only while their target is there; the
// file test never takes them for files.
TEST(ExistenceOfLinks, FolderLinksCountByWhatTheyLeadTo) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine keeps no NTFS reparse points on ntfs-3g";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  ASSERT_TRUE(volume.MakeJunction(L"junction", L"dir"));
  ASSERT_TRUE(volume.MakeDirectorySymlink(L"dirlink", L"dir"));
  ASSERT_TRUE(volume.MakeDir(L"gone"));
  ASSERT_TRUE(volume.MakeJunction(L"dangling", L"gone"));
  // No RemoveDirectoryW in the program's subset: the target goes from outside.
  std::error_code ec;
  std::filesystem::remove(volume.PosixPath(L"gone"), ec);
  ASSERT_FALSE(ec) << ec.message();
  struct Row {
    const wchar_t* relative;
    bool directory;
  };
  constexpr auto kRows = std::to_array<Row>({
      {L"junction", true},
      {L"dirlink", true},
      {L"dangling", false},
  });
  for (const Row& row : kRows) {
    SCOPED_TRACE(Narrow(row.relative));
    EXPECT_EQ(DirectoryExists(volume.Path(row.relative)), row.directory);
    EXPECT_FALSE(FileExists(volume.Path(row.relative)));
  }
}

TEST(ForceDirectories, CreatesEveryMissingLevelAndStopsAtFiles) {
  struct Row {
    const wchar_t* path;
    const wchar_t* mustExist;  // a folder that exists afterwards, or nullptr
    const wchar_t* mustNotExist;
  };
  constexpr auto kRows = std::to_array<Row>({
      {L"a\\b\\c", L"a\\b\\c", nullptr},
      {L"existing\\x\\y\\", L"existing\\x\\y", nullptr},
      {L"existing", L"existing", nullptr},
      {L"file.txt\\sub", nullptr, L"file.txt\\sub"},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"existing"));
  ASSERT_TRUE(volume.WriteFile(L"existing\\keep.txt", "kept"));
  ASSERT_TRUE(volume.WriteFile(L"file.txt", "x"));
  for (const Row& row : kRows) {
    SCOPED_TRACE(Narrow(row.path));
    ForceDirectories(volume.Path(row.path));
    if (row.mustExist != nullptr) {
      const DWORD attributes = GetFileAttributesW(volume.Path(row.mustExist).c_str());
      ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
      EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    if (row.mustNotExist != nullptr) {
      EXPECT_EQ(GetFileAttributesW(volume.Path(row.mustNotExist).c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
  EXPECT_EQ(volume.ReadStream(L"existing\\keep.txt", L""), "kept");
  EXPECT_EQ(volume.ReadStream(L"file.txt", L""), "x");
}

}  // namespace
}  // namespace tessaline::test
