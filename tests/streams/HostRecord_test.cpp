// The host's record through the system, in both builds (the Windows one under Wine): one open
// gives the times ReadHostTimes gives and a file ID that names the record, the same on every
// read and another for another file. Natively the ID is ntfs-3g's inode number, the MFT record
// number with no sequence above it.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <optional>

#include "streams/HostTimes.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

TEST(HostRecord, TimesAndTheFileIdOfTheRecord) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"f.txt", "f"));
  ASSERT_TRUE(volume.WriteStream(L"f.txt", L"s", "stream"));
  ASSERT_TRUE(volume.WriteFile(L"g.txt", "g"));
  DWORD error = 0;
  const std::optional<HostRecord> f = ReadHostRecord(volume.Path(L"f.txt"), error);
  ASSERT_TRUE(f.has_value()) << error;
  const std::optional<HostTimes> times = ReadHostTimes(volume.Path(L"f.txt"), error);
  ASSERT_TRUE(times.has_value()) << error;
  EXPECT_EQ(*times, f->times);
  EXPECT_NE(0u, f->times.created);
  EXPECT_EQ(f->fileIndex, ReadHostRecord(volume.Path(L"f.txt"), error)->fileIndex);
  const std::optional<HostRecord> g = ReadHostRecord(volume.Path(L"g.txt"), error);
  ASSERT_TRUE(g.has_value()) << error;
  EXPECT_NE(f->fileIndex, g->fileIndex);
#if !defined(_WIN32)
  struct stat info {};
  ASSERT_EQ(0, lstat(volume.PosixPath(L"f.txt").c_str(), &info));
  EXPECT_EQ(static_cast<std::uint64_t>(info.st_ino), f->fileIndex);
#endif
  EXPECT_FALSE(ReadHostRecord(volume.Path(L"missing.txt"), error).has_value());
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
}

}  // namespace
}  // namespace tessaline::test
