// The host's four times as ntfs-3g keeps them (system.ntfs_times), each in its place: the times
// set through POSIX come back as modified and accessed, all four as ntfs-3g gives them, for a
// file, a folder and a junction read as itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "streams/HostTimes.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Witnesses.h"

namespace tessaline::test {
namespace {

std::uint64_t FileTime(const timespec& time) {
  return (static_cast<std::uint64_t>(time.tv_sec) + 11644473600ULL) * 10'000'000ULL +
         static_cast<std::uint64_t>(time.tv_nsec) / 100;
}

TEST(HostTimes, TheFourTimesEachInItsPlace) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"f.txt", "f"));
  ASSERT_TRUE(volume.MakeDir(L"d"));
  ASSERT_TRUE(volume.MakeJunction(L"j", L"d"));
  // 2023-06-23T02:04:24.8699408Z written, 2021-01-02T03:04:05.0000001Z read.
  const timespec times[2] = {{1609556645, 100}, {1687485864, 869940800}};
  for (const char* name : {"f.txt", "d", "j"}) {
    SCOPED_TRACE(name);
    const std::string posix = volume.PosixPath(Widen(name));
    ASSERT_EQ(0, utimensat(AT_FDCWD, posix.c_str(), times, AT_SYMLINK_NOFOLLOW)) << errno;
    struct stat info {};
    ASSERT_EQ(0, lstat(posix.c_str(), &info));
    DWORD error = 0;
    const std::optional<HostTimes> got = ReadHostTimes(volume.Path(Widen(name)), error);
    ASSERT_TRUE(got.has_value()) << error;
    EXPECT_EQ(133319594648699408ULL, got->modified);
    EXPECT_EQ(FileTime(times[0]), got->accessed);
    const std::vector<std::uint64_t> own = NtfsTimes(posix, false);
    ASSERT_EQ(4u, own.size());
    EXPECT_EQ((HostTimes{own[0], own[1], own[3], own[2]}), *got);
    EXPECT_NE(0u, got->created);
    // A file's record change is the inode change ntfs-3g reports (a folder's it keeps apart).
    if (std::string(name) == "f.txt") {
      EXPECT_EQ(FileTime(info.st_ctim), got->mftChanged);
    }
  }
  DWORD error = 0;
  EXPECT_FALSE(ReadHostTimes(volume.Path(L"missing"), error).has_value());
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
}

}  // namespace
}  // namespace tessaline::test
