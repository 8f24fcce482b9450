// Attributes, deletion and delayed deletion on a real NTFS volume: what the removal commands
// rely on (clearing attributes, deleting one stream, read-only and sharing refusals).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline::test {
namespace {

// Pins down how the Win32 attribute, deletion and delayed-deletion calls behave on files, folders
// and single streams. Most tests walk a table: each row names a path and the expected result or
// error, and rows whose outcome differs under Wine carry a reason that LeaveOutUnderWine receives.
// Before a call whose error matters, the last error is set to kStale, a value no expected failure
// uses. Finding kStale afterwards shows that a successful call left the error alone, and finding
// anything else shows that the call set it.
constexpr DWORD kStale = 0xdeadbeef;
constexpr const char* kWineIgnoresAttributes = "Wine ignores NTFS attributes";

// Checks the attribute word for files, folders and streams, and which error each kind of bad path
// gives. A missing last component gives ERROR_FILE_NOT_FOUND, while a missing folder, or a file
// used as a folder, gives ERROR_PATH_NOT_FOUND.
TEST(GetFileAttributesW, ReportsTheNtfsWordAndHostWordForStreams) {
  struct Row {
    const wchar_t* path;
    DWORD expected;  // INVALID_FILE_ATTRIBUTES: fails with `error`
    DWORD error;
    const char* wineDiffers;
  };
  constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
  const auto rows = std::to_array<Row>({
      {L"plain.txt", FILE_ATTRIBUTE_ARCHIVE, kStale, nullptr},
      {L"PLAIN.TXT", FILE_ATTRIBUTE_ARCHIVE, kStale, nullptr},
      {L"marked.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       kStale, kWineIgnoresAttributes},
      {L"cleared.txt", FILE_ATTRIBUTE_NORMAL, kStale, kWineIgnoresAttributes},
      // A stream reports its file's word; only a folder's streams carry the directory bit.
      {L"marked.txt:s", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       kStale, kWineIgnoresAttributes},
      {L"marked.txt:s:$DATA",
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, kStale,
       kWineIgnoresAttributes},
      {L"hiddendir:s", kDir | FILE_ATTRIBUTE_HIDDEN, kStale, kWineIgnoresAttributes},
      {L"plain.txt:missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, nullptr},
      {L"missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, nullptr},
      {L"missing\\a.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, nullptr},
      {L"plain.txt\\a.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, nullptr},
      {L"bad<name.txt", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, nullptr},
      {L"plain.txt:s:$BOGUS", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME,
       "Wine hands unknown stream types to ntfs-3g as part of the name"},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"plain.txt", "x"));
  ASSERT_TRUE(volume.WriteFile(L"marked.txt", "x"));
  ASSERT_TRUE(volume.WriteStream(L"marked.txt", L"s", "y"));
  ASSERT_TRUE(volume.SetAttributes(
      L"marked.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(volume.WriteFile(L"cleared.txt", "x"));
  // Setting 0 clears every settable bit, and the file then reads back as FILE_ATTRIBUTE_NORMAL
  // rather than 0, as the table expects.
  ASSERT_TRUE(volume.SetAttributes(L"cleared.txt", 0));
  ASSERT_TRUE(volume.MakeDir(L"hiddendir"));
  ASSERT_TRUE(volume.WriteStream(L"hiddendir", L"s", "y"));
  // Set after the stream is written, so that hiddendir:s is seen to report the folder's present
  // word and not one fixed when the stream was made.
  ASSERT_TRUE(volume.SetAttributes(L"hiddendir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    if (LeaveOutUnderWine(Narrow(row.path), row.wineDiffers)) continue;
    SetLastError(kStale);
    const DWORD attributes = GetFileAttributesW(volume.Path(row.path).c_str());
    // ntfs-3g marks new folders ARCHIVE, Windows does not: compare folders without it.
    const DWORD compared = (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kDir) != 0)
                               ? attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE)
                               : attributes;
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included. Without the test for
    // it above, a failed query would lose the archive bit, turn from 0xFFFFFFFF into 0xFFFFFFDF
    // and no longer match its row.
    EXPECT_EQ(compared, row.expected);
    // Rows that succeed expect kStale here, so a successful query must not touch the last error.
    EXPECT_EQ(GetLastError(), row.error);
  }
}

TEST(GetFileAttributesW, SeesJunctionsAsReparsePointFolders) {
  if (RunningUnderWine()) GTEST_SKIP() << kWineIgnoresAttributes << " and reparse points";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"target"));
  ASSERT_TRUE(volume.MakeJunction(L"junction", L"target"));
  const DWORD attributes = GetFileAttributesW(volume.Path(L"junction").c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << GetLastError();
  // Only these two bits are compared, as a junction may carry others. Both are needed: code that
  // looks at the directory bit alone would take a junction for an ordinary folder.
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
}

// The call replaces the settable bits instead of adding to them: a file marked ARCHIVE that is
// given DIRECTORY and HIDDEN ends up as HIDDEN alone. The directory bit can be neither given to a
// file nor taken from a folder. The word belongs to the host, so a call on f.txt:s changes f.txt.
TEST(SetFileAttributesW, ReplacesTheSettableBitsOfTheHost) {
  if (RunningUnderWine()) GTEST_SKIP() << kWineIgnoresAttributes;
  struct Row {
    const char* name;
    const wchar_t* target;  // what the call names
    const wchar_t* host;    // whose word is read back
    DWORD before;
    DWORD set;
    DWORD after;
  };
  constexpr DWORD kRHS = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  constexpr auto kRows = std::to_array<Row>({
      {"zero clears everything", L"f.txt", L"f.txt", kRHS | FILE_ATTRIBUTE_ARCHIVE, 0,
       FILE_ATTRIBUTE_NORMAL},
      {"normal clears everything", L"f.txt", L"f.txt", kRHS, FILE_ATTRIBUTE_NORMAL,
       FILE_ATTRIBUTE_NORMAL},
      {"sets read-only", L"f.txt", L"f.txt", FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY,
       FILE_ATTRIBUTE_READONLY},
      {"ignores the directory bit on a file", L"f.txt", L"f.txt", FILE_ATTRIBUTE_ARCHIVE,
       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
      {"keeps a folder a folder", L"d", L"d", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_HIDDEN,
       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {"a stream path changes its file", L"f.txt:s", L"f.txt", kRHS, 0, FILE_ATTRIBUTE_NORMAL},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"f.txt", "x"));
  ASSERT_TRUE(volume.WriteStream(L"f.txt", L"s", "y"));
  ASSERT_TRUE(volume.MakeDir(L"d"));
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Each row sets its own starting word on the host, so it doesn't depend on what the row before
    // left behind.
    ASSERT_TRUE(volume.SetAttributes(row.host, row.before));
    SetLastError(kStale);
    EXPECT_TRUE(SetFileAttributesW(volume.Path(row.target).c_str(), row.set));
    EXPECT_EQ(GetLastError(), kStale);
    // The whole word is compared without a mask, so a bit that wrongly survived the call fails the
    // row.
    EXPECT_EQ(GetFileAttributesW(volume.Path(row.host).c_str()), row.after);
  }
  SetLastError(kStale);
  // The host exists and only the stream is missing, yet the call fails instead of falling back to
  // the host.
  EXPECT_FALSE(SetFileAttributesW(volume.Path(L"f.txt:missing").c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Covers what one call removes and what it refuses. Deleting a stream leaves its host and the
// other streams, a folder itself is refused although its stream can go, and a read-only file
// protects its streams as well as its own content.
TEST(DeleteFileW, RemovesAFileOrExactlyOneStream) {
  struct Row {
    const char* name;
    const wchar_t* path;
    DWORD error;  // ERROR_SUCCESS: deleted
    const char* wineDiffers;
  };
  const auto rows = std::to_array<Row>({
      {"a stream", L"host.txt:one", ERROR_SUCCESS, nullptr},
      {"a stream named with its type", L"host.txt:two:$DATA", ERROR_SUCCESS,
       "Wine hands the type to ntfs-3g as part of the name"},
      {"a folder's stream", L"dir:s", ERROR_SUCCESS, nullptr},
      {"a file", L"plain.txt", ERROR_SUCCESS, nullptr},
      {"a folder", L"dir", ERROR_ACCESS_DENIED, nullptr},
      {"a read-only file", L"ro.txt", ERROR_ACCESS_DENIED, "Wine deletes read-only files"},
      {"a read-only file's stream", L"ro.txt:s", ERROR_ACCESS_DENIED,
       "Wine deletes read-only files"},
      {"a missing stream", L"host.txt:none", ERROR_FILE_NOT_FOUND, nullptr},
      {"a missing file", L"none.txt", ERROR_FILE_NOT_FOUND, nullptr},
      {"in a missing folder", L"none\\a.txt", ERROR_PATH_NOT_FOUND, nullptr},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"host.txt", "main"));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"one", "1"));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"two", "2"));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"three", "3"));
  ASSERT_TRUE(volume.WriteFile(L"plain.txt", "x"));
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  ASSERT_TRUE(volume.WriteStream(L"dir", L"s", "x"));
  ASSERT_TRUE(volume.WriteFile(L"ro.txt", "x"));
  ASSERT_TRUE(volume.WriteStream(L"ro.txt", L"s", "x"));
  // Set last, once the file and its stream have been written, since a read-only file refuses to be
  // opened for writing.
  ASSERT_TRUE(volume.SetAttributes(L"ro.txt", FILE_ATTRIBUTE_READONLY));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (LeaveOutUnderWine(row.name, row.wineDiffers)) continue;
    const std::wstring path = volume.Path(row.path);
    SetLastError(kStale);
    // DeleteFileW returns a BOOL, so it is compared with FALSE to get a true bool to set against
    // the expected outcome.
    EXPECT_EQ(DeleteFileW(path.c_str()) != FALSE, row.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), row.error == ERROR_SUCCESS ? kStale : row.error);
    if (row.error == ERROR_SUCCESS) {
      // A deleted path must no longer answer, while below a path refused with ERROR_ACCESS_DENIED
      // must still exist. The not-found rows need neither check, as there was nothing to begin
      // with.
      EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    } else if (row.error == ERROR_ACCESS_DENIED) {
      EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
  // The host of the deleted streams and its remaining stream are untouched.
  EXPECT_EQ(volume.ReadStream(L"host.txt", L""), "main");
  // Stream three appears in no row, so it shows that deleting one and two took nothing else along.
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"three"), "3");
  // The row for dir was refused, and deleting its stream s earlier must not have removed the
  // folder either.
  EXPECT_NE(GetFileAttributesW(volume.Path(L"dir").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A deletion asks for DELETE access, so it collides with handles that do not share delete: on
// the same stream, or on any stream when the file itself goes.
TEST(DeleteFileW, RespectsHandlesWithoutDeleteSharing) {
  struct Row {
    const char* name;
    const wchar_t* held;
    DWORD share;
    const wchar_t* deleted;
    DWORD error;
    const char* wineDiffers;
  };
  // Everything but delete sharing, so a collision in these rows can only come from the missing
  // FILE_SHARE_DELETE.
  constexpr DWORD SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const auto rows = std::to_array<Row>({
      {"stream held without delete sharing", L"a.txt:s", SRW, L"a.txt:s", ERROR_SHARING_VIOLATION,
       nullptr},
      {"stream held with delete sharing", L"a.txt:s", SRW | FILE_SHARE_DELETE, L"a.txt:s",
       ERROR_SUCCESS, nullptr},
      {"another stream held", L"a.txt:t", SRW, L"a.txt:s", ERROR_SUCCESS,
       "Wine checks sharing per file"},
      {"file held, stream deleted", L"a.txt", SRW, L"a.txt:s", ERROR_SUCCESS,
       "Wine checks sharing per file"},
      {"stream held, file deleted", L"a.txt:t", SRW, L"a.txt", ERROR_SHARING_VIOLATION, nullptr},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (LeaveOutUnderWine(row.name, row.wineDiffers)) continue;
    // Written anew for each row, because an earlier row may have deleted a.txt:s.
    ASSERT_TRUE(volume.WriteFile(L"a.txt", "main"));
    ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s", "s"));
    ASSERT_TRUE(volume.WriteStream(L"a.txt", L"t", "t"));
    {
      // The inner block closes this handle before the state is checked. A stream deleted while
      // held stays delete-pending until then, and a query inside the block would not yet find it
      // gone.
      ScopedHandle held(volume.Path(row.held), GENERIC_READ, row.share);
      ASSERT_TRUE(held.valid()) << held.error();
      SetLastError(kStale);
      EXPECT_EQ(DeleteFileW(volume.Path(row.deleted).c_str()) != FALSE, row.error == ERROR_SUCCESS);
      EXPECT_EQ(GetLastError(), row.error == ERROR_SUCCESS ? kStale : row.error);
    }
    // Once the handle is gone, what was refused is still there and what was deleted is gone,
    // even a stream deleted while its handle was open.
    SetLastError(kStale);
    // Asks about the path that was to be deleted, not the one that was held; in the rows with
    // a.txt:t or a.txt held and a.txt:s deleted these differ.
    const DWORD attributes = GetFileAttributesW(volume.Path(row.deleted).c_str());
    if (row.error != ERROR_SUCCESS) {
      EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    } else {
      EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
  }
}

// A stream deleted while another handle holds it (sharing delete) is delete-pending until that
// handle closes: it can no longer be opened, for reading or writing, and then it is gone.
TEST(DeleteFileW, ADeletePendingStreamCannotBeOpenedAgain) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "main"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s", "stream"));
  const std::wstring stream = volume.Path(L"a.txt:s");
  // The first handle shares everything, and so do the later attempts. Sharing therefore cannot be
  // what stops them, and the refusal must come from the pending deletion.
  constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  {
    ScopedHandle held(stream, GENERIC_READ, kAll);
    ASSERT_TRUE(held.valid()) << held.error();
    // Succeeds although the stream is still held: the call only marks it for deletion, and the
    // removal happens when the held handle closes.
    ASSERT_TRUE(DeleteFileW(stream.c_str())) << GetLastError();
    if (RunningUnderWine()) {
      LeaveOut("opening the delete-pending stream", "Wine removes the stream at once");
    } else {
      // The braces give both constants the type DWORD. Without them GENERIC_READ and GENERIC_WRITE
      // can differ in type, and the list in the loop would not compile.
      for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
        SCOPED_TRACE(access == GENERIC_READ ? "read" : "write");
        ScopedHandle again(stream, access, kAll);
        EXPECT_FALSE(again.valid());
        // The error is ERROR_ACCESS_DENIED, not ERROR_SHARING_VIOLATION, so a caller cannot tell a
        // pending deletion from a lack of rights by the code alone.
        EXPECT_EQ(again.error(), DWORD{ERROR_ACCESS_DENIED});
      }
      SetLastError(kStale);
      // A second deletion has to open the stream as well, so it is refused in the same way instead
      // of reporting success again.
      EXPECT_FALSE(DeleteFileW(stream.c_str()));
      EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
    }
    EXPECT_EQ(volume.ReadStream(L"a.txt", L""), "main") << "the host is untouched";
  }
  SetLastError(kStale);
  // The handle is closed by now, so the error changes from access denied to not found.
  EXPECT_EQ(GetFileAttributesW(stream.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A null destination with MOVEFILE_DELAY_UNTIL_REBOOT asks for the file to be deleted at the next
// restart. Where that cannot be arranged the call has to fail with ERROR_NOT_SUPPORTED, so that a
// caller doesn't report a deletion that will never come, and it must not delete the file at once
// instead.
TEST(MoveFileExW, DelayedDeletionFailsHonestlyOnLinux) {
  if (RunningUnderWine()) GTEST_SKIP() << "Windows (and Wine) record the request in the registry";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"busy.txt", "x"));
  const std::wstring path = volume.Path(L"busy.txt");
  SetLastError(kStale);
  EXPECT_FALSE(MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was deleted";
}

}  // namespace
}  // namespace tessaline::test
