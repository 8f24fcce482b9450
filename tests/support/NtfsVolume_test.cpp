// The fixture itself: every file test stands on it, so it must really give an NTFS volume with
// named streams, and fail loudly when it cannot.
#include <gtest/gtest.h>

#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

TEST(NtfsVolume, GivesAWritableVolumeWithNamedStreams) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_FALSE(volume.Root().empty());
  EXPECT_EQ(volume.Root().back(), L'\\');
  ASSERT_TRUE(volume.MakeDir(L"docs\\deep"));
  ASSERT_TRUE(volume.WriteFile(L"docs\\deep\\a.txt", "main"));
  ASSERT_TRUE(volume.WriteStream(L"docs\\deep\\a.txt", L"hidden", "side"));
  EXPECT_EQ(volume.ReadStream(L"docs\\deep\\a.txt", L""), "main");
  EXPECT_EQ(volume.ReadStream(L"docs\\deep\\a.txt", L"hidden"), "side");
}

TEST(NtfsVolume, TwoVolumesAreIndependent) {
  NtfsVolume first;
  NtfsVolume second;
  ASSERT_TRUE(first.Ok());
  ASSERT_TRUE(second.Ok());
  ASSERT_TRUE(first.WriteFile(L"only-here.txt", "x"));
  EXPECT_NE(first.PosixPath(L"only-here.txt"), second.PosixPath(L"only-here.txt"));
}

}  // namespace
}  // namespace tessaline::test
