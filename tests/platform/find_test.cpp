// Directory search on a real NTFS volume: Windows' mask rules, "." and "..", the attribute words,
// reparse tags and sizes the folder walker relies on, and Windows' error codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline::test {
namespace {

struct Listing {
  std::vector<std::wstring> names;  // in the order the search returned them
  DWORD firstError = 0;             // FindFirstFileW's last error when it failed
  DWORD endError = 0;               // the last error after the final FindNextFileW
};

Listing Search(const std::wstring& pattern) {
  Listing listing;
  WIN32_FIND_DATAW data{};
  SetLastError(0xdeadbeef);
  const HANDLE search = FindFirstFileW(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    listing.firstError = GetLastError();
    return listing;
  }
  do {
    listing.names.emplace_back(data.cFileName);
    SetLastError(0xdeadbeef);
  } while (FindNextFileW(search, &data));
  listing.endError = GetLastError();
  EXPECT_TRUE(FindClose(search));
  return listing;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The entry a search for one exact name returns.
bool FindOne(const std::wstring& path, WIN32_FIND_DATAW& data) {
  SetLastError(0xdeadbeef);
  const HANDLE search = FindFirstFileW(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "FindFirstFileW " << Narrow(path) << " failed with " << GetLastError();
    return false;
  }
  EXPECT_TRUE(FindClose(search));
  return true;
}

std::string Join(const std::vector<std::wstring>& names) {
  std::string text;
  for (const std::wstring& name : names) text += "[" + Narrow(name) + "]";
  return text;
}

// The names of Windows' recorded wildcard test, and what Windows returns for each mask in a
// folder holding exactly them. `shortNameHits` are the entries Windows finds only through their
// 8.3 short names; ntfs-3g gives files no short name, so the layer does not find them.
TEST(FindFirstFile, MatchesMasksAsWindowsDoes) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine 8.0 matches masks with an older matcher";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  const std::vector<std::wstring> files = {L"..a", L"..a.a", L".a",   L".a..a", L".a.a",
                                           L".aaa", L"a",    L"a..a", L"a.a",   L"a.a.a",
                                           L"aa",  L"aaa",  L"aaaa", L" .a"};
  ASSERT_TRUE(volume.MakeDir(L"wild"));
  for (const std::wstring& name : files) {
    ASSERT_TRUE(volume.WriteFile(L"wild\\" + name, "x"));
  }
  std::vector<std::wstring> everything = files;
  everything.insert(everything.end(), {L".", L".."});

  struct Row {
    std::wstring mask;
    std::vector<std::wstring> expected;
    std::vector<std::wstring> shortNameHits;
  };
  const std::vector<Row> rows = {
      {L"*", everything, {}},
      {L"*.*", everything, {}},
      {L"**", everything, {}},
      {L"*.*.*", everything, {}},
      {L"*. ", everything, {}},
      {L"*.", {L".", L"..", L"a", L"aa", L"aaa", L"aaaa"}, {L".a", L"..a", L".aaa"}},
      {L".*", {L".", L"..", L"..a", L"..a.a", L".a", L".a..a", L".a.a", L".aaa"}, {}},
      {L"*.a",
       {L"..a", L"..a.a", L".a", L".a..a", L".a.a", L"a..a", L"a.a", L"a.a.a", L" .a"},
       {}},
      {L"aa.*", {L"aa"}, {}},
      {L"?", {L".", L"..", L"a"}, {}},
      {L"??.", {L".", L"..", L"a", L"aa"}, {}},
      {L". *", {}, {}},
      {L"AA", {L"aa"}, {}},  // no wildcard: one name, case ignored
      {L"A?A", {L"aaa"}, {}},  // "?" never consumes a dot: not "a.a"
      {L"A*", {L"a", L"a..a", L"a.a", L"a.a.a", L"aa", L"aaa", L"aaaa"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("mask \"" + Narrow(row.mask) + "\"; Windows also finds through short names: " +
                 Join(row.shortNameHits));
    const Listing listing = Search(volume.Path(L"wild\\" + row.mask));
    EXPECT_EQ(Join(Sorted(listing.names)), Join(Sorted(row.expected)));
    EXPECT_EQ(listing.firstError, row.expected.empty() ? DWORD{ERROR_FILE_NOT_FOUND} : 0u);
    if (!row.expected.empty()) {
      EXPECT_EQ(listing.endError, DWORD{ERROR_NO_MORE_FILES});
    }
  }
}

// NTFS compares names as upper-cased UTF-16 units: case folding reaches beyond ASCII, and a
// character outside the BMP is two units, which one "?" does not cover.
TEST(FindFirstFile, ComparesNamesAsUtf16UnitsIgnoringCase) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine 8.0 matches masks with an older matcher";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"intl"));
  ASSERT_TRUE(volume.WriteFile(L"intl\\\u00C4rger.txt", "x"));
  ASSERT_TRUE(volume.WriteFile(L"intl\\\U0001F600", "x"));

  struct Row {
    std::wstring mask;
    std::vector<std::wstring> expected;
  };
  const std::vector<Row> rows = {
      {L"\u00E4RGER.TXT", {L"\u00C4rger.txt"}},
      {L"\u00E4*", {L"\u00C4rger.txt"}},
      {L"??", {L".", L"..", L"\U0001F600"}},
      {L"?", {L".", L".."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("mask \"" + Narrow(row.mask) + "\"");
    EXPECT_EQ(Join(Search(volume.Path(L"intl\\" + row.mask)).names), Join(row.expected));
  }
}

TEST(FindFirstFile, ListsDotEntriesFirstExceptInADriveRoot) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"sub\\inner"));
  ASSERT_TRUE(volume.WriteFile(L"sub\\file.txt", "x"));
  ASSERT_TRUE(volume.WriteFile(L"top.txt", "x"));

  const Listing sub = Search(volume.Path(L"sub\\*"));
  ASSERT_EQ(sub.names.size(), 4u) << Join(sub.names);
  EXPECT_EQ(sub.names[0], L".");
  EXPECT_EQ(sub.names[1], L"..");
  EXPECT_EQ(Join(Sorted({sub.names[2], sub.names[3]})), Join({L"file.txt", L"inner"}));

  WIN32_FIND_DATAW dot{};
  ASSERT_TRUE(FindOne(volume.Path(L"sub\\*"), dot));
  EXPECT_NE(dot.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

  const Listing root = Search(volume.Path(L"*"));
  const bool hasDots = std::count(root.names.begin(), root.names.end(), L".") +
                           std::count(root.names.begin(), root.names.end(), L"..") >
                       0;
  EXPECT_EQ(hasDots, !volume.RootIsDriveRoot()) << Join(root.names);
  EXPECT_NE(std::find(root.names.begin(), root.names.end(), L"top.txt"), root.names.end());
}

// The attribute words and reparse tags the walker and the probes read, as NTFS stores them
// (ntfs-3g marks new files and folders ARCHIVE), and a Linux mount as the volume mount point it is.
TEST(FindFirstFile, ReportsNtfsAttributesTagsAndSizes) {
  if (RunningUnderWine()) {
    GTEST_SKIP() << "Wine 8.0 ignores NTFS attributes and leaves dwReserved0 at 0";
  }
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"e\\dir"));
  ASSERT_TRUE(volume.WriteFile(L"e\\plain.txt", "12345"));
  ASSERT_TRUE(volume.WriteFile(L"e\\hidden.txt", "12"));
  ASSERT_TRUE(volume.WriteFile(L"e\\system.txt", ""));  // ntfs-3g shows this one as a FIFO
  ASSERT_TRUE(volume.WriteFile(L"e\\readonly.txt", "123"));
  ASSERT_TRUE(volume.SetAttributes(L"e\\hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(volume.SetAttributes(L"e\\system.txt", FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(volume.SetAttributes(L"e\\readonly.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(volume.MakeJunction(L"e\\junction", L"e\\dir"));
  ASSERT_TRUE(volume.MakeDirectorySymlink(L"e\\link", L"dir"));
  ASSERT_TRUE(volume.MountOn(L"e\\mounted"));

  constexpr DWORD kReparseDirectory =
      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
  struct Row {
    std::wstring name;
    DWORD attributes;
    DWORD size;
    DWORD tag;
  };
  const std::vector<Row> rows = {
      {L"plain.txt", FILE_ATTRIBUTE_ARCHIVE, 5, 0},
      {L"hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, 2, 0},
      {L"system.txt", FILE_ATTRIBUTE_SYSTEM, 0, 0},
      {L"readonly.txt", FILE_ATTRIBUTE_READONLY, 3, 0},
      {L"dir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE, 0, 0},
      {L"junction", kReparseDirectory, 0, IO_REPARSE_TAG_MOUNT_POINT},
      {L"link", kReparseDirectory, 0, IO_REPARSE_TAG_SYMLINK},
      // A tmpfs mounted on a folder: a volume mount point, with the mounted root's attributes.
      {L"mounted", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0, IO_REPARSE_TAG_MOUNT_POINT},
  };
  // 2000-01-01 and 2100-01-01 as FILETIMEs: a time read in the wrong unit or order falls outside.
  constexpr ULONGLONG kYear2000 = 125911584000000000ULL;
  constexpr ULONGLONG kYear2100 = 157469184000000000ULL;
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.name));
    WIN32_FIND_DATAW data{};
    if (!FindOne(volume.Path(L"e\\" + row.name), data)) continue;
    EXPECT_EQ(std::wstring(data.cFileName), row.name);
    EXPECT_EQ(data.dwFileAttributes, row.attributes);
    EXPECT_EQ(data.nFileSizeLow, row.size);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwReserved0, row.tag);
    EXPECT_EQ(data.cAlternateFileName[0], L'\0');
    for (const FILETIME& time : {data.ftCreationTime, data.ftLastWriteTime, data.ftLastAccessTime}) {
      const ULONGLONG value = ULONGLONG{time.dwHighDateTime} << 32 | time.dwLowDateTime;
      EXPECT_GT(value, kYear2000);
      EXPECT_LT(value, kYear2100);
    }
  }
}

TEST(FindFirstFile, FailsWithWindowsErrorCodes) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"folder"));
  ASSERT_TRUE(volume.WriteFile(L"folder\\file.txt", "x"));

  struct Row {
    std::wstring relative;
    DWORD error;
    const char* wineDiffers;  // why the row is left out under Wine, or nullptr
  };
  const std::vector<Row> rows = {
      {L"folder\\zzz*", ERROR_FILE_NOT_FOUND, nullptr},  // nothing matches
      {L"nonexist", ERROR_FILE_NOT_FOUND, nullptr},       // the folder exists, the name does not
      {L"folder\\", ERROR_FILE_NOT_FOUND, nullptr},       // an empty mask matches nothing
      {L"nonexist\\", ERROR_PATH_NOT_FOUND, "Wine 8.0 answers ERROR_FILE_NOT_FOUND"},
      {L"missing\\*", ERROR_PATH_NOT_FOUND, nullptr},
      {L"missing\\deeper\\*.*", ERROR_PATH_NOT_FOUND, nullptr},
      {L"folder\\file.txt\\*", ERROR_DIRECTORY, "Wine 8.0 answers ERROR_INVALID_NAME"},
      {L"folder\\file.txt\\sub\\*", ERROR_PATH_NOT_FOUND, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.relative));
    if (LeaveOutUnderWine(Narrow(row.relative), row.wineDiffers)) continue;
    const Listing listing = Search(volume.Path(row.relative));
    EXPECT_TRUE(listing.names.empty()) << Join(listing.names);
    EXPECT_EQ(listing.firstError, row.error);
  }
}

TEST(FindFirstFile, RefusesHandlesThatAreNotOpenSearches) {
  WIN32_FIND_DATAW data{};
  for (HANDLE handle : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    SCOPED_TRACE(handle == nullptr ? "NULL" : "INVALID_HANDLE_VALUE");
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(FindNextFileW(handle, &data));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(FindClose(handle));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
  }
  if (RunningUnderWine()) {
    LeaveOut("handles of the wrong kind and closed searches",
             "Wine would read a closed search's freed memory");
    return;
  }

  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "x"));
  // A search handle is not a file handle, nor the other way round.
  ScopedHandle file(volume.Path(L"a.txt"), GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(file.valid()) << file.error();
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FindClose(file.get()));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});

  const HANDLE search = FindFirstFileW(volume.Path(L"*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(FindClose(search));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(FindClose(search));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

}  // namespace
}  // namespace tessaline::test
