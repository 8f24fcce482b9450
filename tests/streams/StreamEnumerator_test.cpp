// The stream enumerator on a real NTFS volume: first / next / close and their last-error codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "streams/StreamEnumerator.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline {
namespace {

using test::Narrow;

class StreamEnumerator : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(volume.Ok()); }
  test::NtfsVolume volume;
};

struct Found {
  std::uint8_t id;
  std::string name;
  LONGLONG size;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) { *os << int(f.id) << " '" << f.name << "' " << f.size; }

// Runs a whole enumeration and checks the calling protocol on the way: true until the end,
// ERROR_NO_MORE_FILES and still open at the end, a clean close.
std::vector<Found> EnumerateAll(const std::wstring& path, TStreamIds filter) {
  std::vector<Found> found;
  TFindStreamData data;
  SetLastError(0xdeadbeef);
  if (!StreamsFindFirst(path, filter, data)) {
    ADD_FAILURE() << "StreamsFindFirst " << Narrow(path) << " failed with " << GetLastError();
    return found;
  }
  do {
    found.push_back({data.StreamID, Narrow(data.Name), data.Size});
    SetLastError(0xdeadbeef);
  } while (StreamsFindNext(data));
  EXPECT_EQ(DWORD{ERROR_NO_MORE_FILES}, GetLastError());
  EXPECT_NE(INVALID_HANDLE_VALUE, data.Internal.FileHandle) << "the end of the data closes nothing";
  SetLastError(0xdeadbeef);
  EXPECT_TRUE(StreamsFindClose(data));
  EXPECT_EQ(DWORD{ERROR_SUCCESS}, GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, data.Internal.FileHandle);
  EXPECT_EQ(nullptr, data.Internal.Context);
  return found;
}

TEST_F(StreamEnumerator, ListsTheNamedStreamsOfFilesAndFolders) {
  SKIP_WITHOUT_BACKUP_READ();
  struct Row {
    const char* label;
    const wchar_t* host;
    bool folder;
    std::vector<std::pair<const wchar_t*, std::string>> streams;
    std::vector<std::tuple<std::uint8_t, const wchar_t*, LONGLONG>> expected;
  };
  const Row rows[] = {
      {"file with two streams, one of them empty", L"two.txt", false, {{L"a", "1234"}, {L"b", ""}},
       {{siAlternate, L":a:$DATA", 4}, {siAlternate, L":b:$DATA", 0}}},
      {"folder", L"dir", true, {{L"s", "12345"}}, {{siAlternate, L":s:$DATA", 5}}},
      {"names beyond ASCII", L"u.txt", false, {{L"\u00e9t\u00e9", "xy"}}, {{siAlternate, L":\u00e9t\u00e9:$DATA", 2}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ASSERT_TRUE(row.folder ? volume.MakeDir(row.host) : volume.WriteFile(row.host, "main data"));
    for (const auto& [name, bytes] : row.streams) ASSERT_TRUE(volume.WriteStream(row.host, name, bytes));
    std::vector<Found> expected;
    for (const auto& [id, name, size] : row.expected) expected.push_back({id, Narrow(name), size});
    EXPECT_EQ(expected, EnumerateAll(volume.Path(row.host), {siAlternate}));
  }
}

TEST_F(StreamEnumerator, AnEmptyFilterReturnsEveryRecordUnnamedOnesToo) {
  SKIP_WITHOUT_BACKUP_READ();
  ASSERT_TRUE(volume.WriteFile(L"f.txt", "hello"));
  ASSERT_TRUE(volume.WriteStream(L"f.txt", L"s", "abc"));
  const std::vector<Found> all = EnumerateAll(volume.Path(L"f.txt"), {});
  // The order of the other records is the platform's; only these two are certain.
  EXPECT_NE(all.end(), std::find(all.begin(), all.end(), Found{siStandard, "", 5}));
  EXPECT_NE(all.end(), std::find(all.begin(), all.end(), Found{siAlternate, ":s:$DATA", 3}));
}

// The security record is asked for only when the filter can take it; whoever asks for it gets
// it, with or without other kinds.
TEST_F(StreamEnumerator, TheSecurityRecordComesWheneverTheFilterTakesIt) {
  SKIP_WITHOUT_BACKUP_READ();
  ASSERT_TRUE(volume.WriteFile(L"f.txt", "hello"));
  ASSERT_TRUE(volume.WriteStream(L"f.txt", L"s", "abc"));
  const auto kinds = [&](TStreamIds filter) {
    std::vector<int> ids;
    for (const Found& f : EnumerateAll(volume.Path(L"f.txt"), filter)) ids.push_back(f.id);
    return ids;
  };
  EXPECT_EQ(kinds({siSecurity}), std::vector<int>{siSecurity});
  EXPECT_EQ(kinds({siSecurity, siAlternate}), (std::vector<int>{siSecurity, siAlternate}));
  EXPECT_EQ(kinds({}).front(), siSecurity);
  EXPECT_EQ(kinds({siAlternate}), std::vector<int>{siAlternate});
}

TEST_F(StreamEnumerator, NoMatchingRecordIsFileNotFoundAndLeavesNothingOpen) {
  SKIP_WITHOUT_BACKUP_READ();
  struct Row {
    const char* label;
    const wchar_t* host;
    TStreamIds filter;
  };
  ASSERT_TRUE(volume.WriteFile(L"plain.txt", "no streams here"));
  ASSERT_TRUE(volume.MakeDir(L"empty"));
  const Row rows[] = {
      {"file without named streams", L"plain.txt", {siAlternate}},
      {"folder without named streams", L"empty", {siAlternate}},
      {"kind the object does not have", L"plain.txt", {siReparsePoints, siSparseFile}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TFindStreamData data;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(StreamsFindFirst(volume.Path(row.host), row.filter, data));
    EXPECT_EQ(DWORD{ERROR_FILE_NOT_FOUND}, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, data.Internal.FileHandle);
    EXPECT_EQ(nullptr, data.Internal.Context);
  }
}

TEST_F(StreamEnumerator, AnObjectThatCannotBeOpenedKeepsTheOpensCode) {
  ASSERT_TRUE(volume.WriteFile(L"here.txt", "x"));
  struct Row {
    const wchar_t* relative;
    DWORD error;
  };
  const Row rows[] = {
      {L"missing.txt", ERROR_FILE_NOT_FOUND},
      {L"missing\\a.txt", ERROR_PATH_NOT_FOUND},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.relative));
    TFindStreamData data;
    data.Internal.StreamIds = {siSecurity};
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(StreamsFindFirst(volume.Path(row.relative), {siAlternate}, data));
    EXPECT_EQ(row.error, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, data.Internal.FileHandle);
    EXPECT_EQ(TStreamIds{siSecurity}.Mask(), data.Internal.StreamIds.Mask()) << "left untouched";
  }
}

TEST_F(StreamEnumerator, NextAndCloseOnAClosedEnumerationAreInvalidHandle) {
  ASSERT_TRUE(volume.WriteFile(L"s.txt", "x"));
  ASSERT_TRUE(volume.WriteStream(L"s.txt", L"a", "1"));
  struct Row {
    const char* label;
    bool needsBackupRead;
    void (*close)(TFindStreamData&, const std::wstring&);
  };
  const Row rows[] = {
      {"never opened", false, [](TFindStreamData&, const std::wstring&) {}},
      {"after a failed first call", false,
       [](TFindStreamData& d, const std::wstring& p) { EXPECT_FALSE(StreamsFindFirst(p + L".missing", {}, d)); }},
      {"after a close", true,
       [](TFindStreamData& d, const std::wstring& p) {
         ASSERT_TRUE(StreamsFindFirst(p, {siAlternate}, d));
         ASSERT_TRUE(StreamsFindClose(d));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    if (test::LeaveOutUnderWine(row.label, row.needsBackupRead ? "BackupRead is a stub" : nullptr)) {
      continue;
    }
    TFindStreamData data;
    row.close(data, volume.Path(L"s.txt"));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(StreamsFindNext(data));
    EXPECT_EQ(DWORD{ERROR_INVALID_HANDLE}, GetLastError());
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(StreamsFindClose(data));
    EXPECT_EQ(DWORD{ERROR_INVALID_HANDLE}, GetLastError());
  }
}

TEST_F(StreamEnumerator, OneRecordServesOneObjectAfterAnother) {
  SKIP_WITHOUT_BACKUP_READ();
  ASSERT_TRUE(volume.WriteFile(L"one.txt", "1"));
  ASSERT_TRUE(volume.WriteStream(L"one.txt", L"first", "11"));
  ASSERT_TRUE(volume.WriteFile(L"two.txt", "2"));
  ASSERT_TRUE(volume.WriteStream(L"two.txt", L"second", "222"));
  TFindStreamData data;
  for (const auto& [host, name, size] : {std::tuple{L"one.txt", L":first:$DATA", 2},
                                         std::tuple{L"two.txt", L":second:$DATA", 3}}) {
    SCOPED_TRACE(Narrow(host));
    ASSERT_TRUE(StreamsFindFirst(volume.Path(host), {siAlternate}, data));
    EXPECT_EQ(Narrow(name), Narrow(data.Name));
    EXPECT_EQ(size, data.Size);
    EXPECT_FALSE(StreamsFindNext(data));
    EXPECT_TRUE(StreamsFindClose(data));
  }
}

}  // namespace
}  // namespace tessaline
