// Stream search on a real NTFS volume: the records Windows hands out for files and folders, in
// the order the backup records list them, and its error codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

struct StreamListing {
  std::vector<std::string> records;  // "name size"
  DWORD firstError = 0;              // FindFirstStreamW's last error when it failed
  DWORD endError = 0;                // the last error after the final FindNextStreamW
};

StreamListing ListStreams(const std::wstring& path) {
  StreamListing listing;
  WIN32_FIND_STREAM_DATA data{};
  SetLastError(0xdeadbeef);
  const HANDLE search = FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &data, 0);
  if (search == INVALID_HANDLE_VALUE) {
    listing.firstError = GetLastError();
    return listing;
  }
  do {
    listing.records.push_back(Narrow(data.cStreamName) + " " +
                              std::to_string(data.StreamSize.QuadPart));
    SetLastError(0xdeadbeef);
  } while (FindNextStreamW(search, &data));
  listing.endError = GetLastError();
  EXPECT_TRUE(FindClose(search));
  return listing;
}

TEST(FindFirstStreamW, ListsTheUnnamedDataOfFilesThenEveryNamedStream) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine's FindFirstStreamW lists no stream at all";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"bare"));
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  ASSERT_TRUE(volume.WriteStream(L"dir", L"ds", "12"));
  ASSERT_TRUE(volume.WriteFile(L"plain.txt", "hello"));
  ASSERT_TRUE(volume.WriteFile(L"two.txt", "abc"));
  ASSERT_TRUE(volume.WriteStream(L"two.txt", L"Zone.Identifier", "[ZoneTransfer]"));
  ASSERT_TRUE(volume.WriteStream(L"two.txt", L"caf\u00e9", ""));

  const struct {
    const wchar_t* path;
    std::vector<std::string> records;
    DWORD firstError;
  } cases[] = {
      {L"plain.txt", {"::$DATA 5"}, 0},
      // NTFS keeps a file's streams in the order of their upcased names, not of their creation.
      {L"two.txt", {"::$DATA 3", ":caf\xc3\xa9:$DATA 0", ":Zone.Identifier:$DATA 14"}, 0},
      {L"dir", {":ds:$DATA 2"}, 0},
      {L"bare", {}, ERROR_HANDLE_EOF},
      {L"missing.txt", {}, ERROR_FILE_NOT_FOUND},
      {L"nowhere\\x.txt", {}, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    const StreamListing listing = ListStreams(volume.Path(c.path));
    EXPECT_EQ(c.records, listing.records) << Narrow(c.path);
    EXPECT_EQ(c.firstError, listing.firstError) << Narrow(c.path);
    if (c.firstError == 0) {
      EXPECT_EQ(DWORD{ERROR_HANDLE_EOF}, listing.endError) << Narrow(c.path);
    }
  }
}

TEST(FindFirstStreamW, RefusesOtherLevelsFlagsAndHandles) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine's FindFirstStreamW lists no stream at all";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"f.txt", "f"));
  const std::wstring path = volume.Path(L"f.txt");
  WIN32_FIND_STREAM_DATA data{};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &data, 1));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_EQ(INVALID_HANDLE_VALUE,
            FindFirstStreamW(path.c_str(), FindStreamInfoMaxInfoLevel, &data, 0));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FindNextStreamW(INVALID_HANDLE_VALUE, &data));
  EXPECT_EQ(DWORD{ERROR_INVALID_HANDLE}, GetLastError());
}

}  // namespace
}  // namespace tessaline::test
