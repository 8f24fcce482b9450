// The fixture itself: every file test stands on it, so it must really give an NTFS volume with
// the Windows streams interface, and fail loudly when it cannot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline::test {
namespace {

using Names = std::vector<std::string>;

// A colon in a name proves nothing (most Unix file systems allow one): with the Windows streams
// interface the stream is part of its host, listed by ntfs-3g's stream-list attribute and not
// by the folder, and the host's own data is untouched.
TEST(NtfsVolume, HasTheWindowsStreamsInterface) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_FALSE(volume.Root().empty());
  EXPECT_EQ(volume.Root().back(), L'\\');
  ASSERT_TRUE(volume.MakeDir(L"docs\\deep"));
  ASSERT_TRUE(volume.WriteFile(L"docs\\deep\\a.txt", "main"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\deep\\a.txt", L"hidden", "side"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\deep", L"onfolder", "folder side"));
  EXPECT_EQ(volume.FolderNames(L"docs\\deep"), Names{"a.txt"});
  EXPECT_EQ(volume.FolderNames(L"docs"), Names{"deep"});
  EXPECT_EQ(volume.ReadStream(L"docs\\deep\\a.txt", L""), "main");
  EXPECT_EQ(volume.ReadStream(L"docs\\deep\\a.txt", L"hidden"), "side");
  EXPECT_EQ(volume.ReadStream(L"docs\\deep", L"onfolder"), "folder side");
  if (RunningUnderWine()) {
    LeaveOut("the stream lists", "Wine cannot list streams; the folder listings above show the interface");
    return;
  }
  EXPECT_EQ(volume.StreamNames(L"docs\\deep\\a.txt"), Names{"hidden"});
  EXPECT_EQ(volume.StreamNames(L"docs\\deep"), Names{"onfolder"});
}

// Two live volumes must never alias: each has its own root, and what one holds the other lacks,
// seen through the layer's own path translation.
TEST(NtfsVolume, TwoLiveVolumesHaveDifferentDrives) {
  NtfsVolume first;
  NtfsVolume second;
  ASSERT_TRUE(first.Ok());
  ASSERT_TRUE(second.Ok());
  EXPECT_NE(first.Root(), second.Root());
  ASSERT_TRUE(first.WriteFile(L"only-first.txt", "1"));
  ASSERT_TRUE(second.WriteFile(L"only-second.txt", "2"));
  EXPECT_NE(GetFileAttributesW(first.Path(L"only-first.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(second.Path(L"only-first.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(second.Path(L"only-second.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(first.Path(L"only-second.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  // The first volume keeps its drive after another one has come and gone.
  {
    NtfsVolume third;
    ASSERT_TRUE(third.Ok());
  }
  EXPECT_NE(GetFileAttributesW(first.Path(L"only-first.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(NtfsVolume, ReadOnlyIsWhatWasAskedForAndKeepsWhatTheVolumeHolds) {
  if (RunningUnderWine()) GTEST_SKIP() << "a Windows process cannot mount a volume of its own";
  NtfsVolume volume(VolumeOptions{.sizeMiB = 8});
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"kept.txt", "kept"));
  ASSERT_TRUE(volume.SetReadOnly(true));
  EXPECT_EQ(volume.ReadStream(L"kept.txt", L""), "kept");
  const std::wstring fresh = volume.Path(L"new.txt");
  const HANDLE refused = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_EQ(refused, INVALID_HANDLE_VALUE);
  if (refused != INVALID_HANDLE_VALUE) CloseHandle(refused);
  ASSERT_TRUE(volume.SetReadOnly(false));
  EXPECT_TRUE(volume.WriteFile(L"new.txt", "now"));
}

}  // namespace
}  // namespace tessaline::test
