// CreateFileW and the handle calls on a real NTFS volume: dispositions on files and named
// streams, directories, per-stream sharing, read-only enforcement, sizes and handle misuse.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline::test {
namespace {

// Checks that file and handle calls give the results, last errors and side effects of Windows,
// both on Windows and on hosts where the volume has a POSIX path. Each test builds its own
// NtfsVolume, fills it through the volume's helpers, makes the calls under test and then often
// reads the data back through the volume, so a call is not judged by its own answer alone. Most
// tests walk a table of rows. The order within a row matters: plant a stale last error, make one
// call, then look at the last error before another call can replace it. Rows that Wine answers
// differently are left out there with a reason.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Planted in the last error and in output parameters before a call, so the value found afterwards
// shows whether the call wrote to it. A row expecting ERROR_SUCCESS requires the call to reset the
// error, while a row expecting kStale requires it to leave the error alone.
constexpr DWORD kStale = 0xdeadbeef;

// Reads from the handle's current position in chunks of up to 64 bytes and leaves the position at
// the end. "payload" takes two reads: one of 7 bytes, then one of 0 that stops the loop. A failed
// read stops it too, so a caller sees an error only as missing bytes.
std::string ReadAll(HANDLE file) {
  std::string bytes;
  char buffer[64];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

// The path a host-side tool (std::filesystem) uses for a file on the test volume.
std::filesystem::path HostPath(const NtfsVolume& volume, std::wstring_view relative) {
#ifdef _WIN32
  return std::filesystem::path(volume.Path(relative));
#else
  // Off Windows, std::filesystem goes to the host system directly and needs the POSIX form, not
  // the Windows path that CreateFileW is given.
  return std::filesystem::path(volume.PosixPath(relative));
#endif
}

TEST(CreateFileW, DispositionsOnFilesAndStreams) {
  struct Row {
    const char* name;
    bool exists;
    DWORD disposition;
    DWORD access;
    bool opens;
    DWORD error;  // last error after the call
    // nullptr skips the content check, for the row after which there is nothing to read; ""
    // demands empty data.
    const char* contentAfter;
  };
  // A successful open may still leave a nonzero error: CREATE_ALWAYS and OPEN_ALWAYS report
  // ERROR_ALREADY_EXISTS when they found something, and that is how a caller learns it was there.
  // CREATE_NEW in the same situation fails, with the different code ERROR_FILE_EXISTS. Success
  // therefore has its own column and is not derived from the error.
  constexpr auto kRows = std::to_array<Row>({
      {"open existing", true, OPEN_EXISTING, GENERIC_READ, true, ERROR_SUCCESS, "old"},
      {"open missing", false, OPEN_EXISTING, GENERIC_READ, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"create new over existing", true, CREATE_NEW, GENERIC_WRITE, false, ERROR_FILE_EXISTS,
       "old"},
      {"create new", false, CREATE_NEW, GENERIC_WRITE, true, ERROR_SUCCESS, ""},
      {"create always replaces", true, CREATE_ALWAYS, GENERIC_WRITE, true, ERROR_ALREADY_EXISTS,
       ""},
      {"create always", false, CREATE_ALWAYS, GENERIC_WRITE, true, ERROR_SUCCESS, ""},
      {"open always existing", true, OPEN_ALWAYS, GENERIC_READ, true, ERROR_ALREADY_EXISTS, "old"},
      {"open always missing", false, OPEN_ALWAYS, GENERIC_READ, true, ERROR_SUCCESS, ""},
      {"truncate existing", true, TRUNCATE_EXISTING, GENERIC_WRITE, true, ERROR_SUCCESS, ""},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  int index = 0;
  for (const Row& row : kRows) {
    for (const bool stream : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (stream ? " (named stream)" : " (file)"));
      // The index runs on across both loops, so 9 rows times 2 variants use f0.txt to f17.txt and
      // no run meets what an earlier one left behind.
      const std::wstring host = L"f" + std::to_wstring(index++) + L".txt";
      // The host file is made for every stream run, even when the row says the target is missing.
      // "open missing" then tests an absent stream on a present file, which must give the same
      // ERROR_FILE_NOT_FOUND as an absent file.
      if (stream) {
        ASSERT_TRUE(volume.WriteFile(host, "host"));
      }
      if (row.exists) {
        ASSERT_TRUE(stream ? volume.WriteStream(host, L"s", "old") : volume.WriteFile(host, "old"));
      }
      const std::wstring path = volume.Path(host) + (stream ? L":s" : L"");

      SetLastError(kStale);
      HANDLE file = CreateFileW(path.c_str(), row.access, 0, nullptr, row.disposition, 0, nullptr);
      // Saved at once, because the checks and CloseHandle below may change the last error.
      const DWORD error = GetLastError();
      EXPECT_EQ(file != INVALID_HANDLE_VALUE, row.opens);
      EXPECT_EQ(error, row.error);
      // The handle was opened with share mode 0, which shuts out other opens for data, so it has
      // to be closed before the content is read back.
      if (file != INVALID_HANDLE_VALUE) {
        EXPECT_TRUE(CloseHandle(file));
      }
      if (row.contentAfter != nullptr) {
        EXPECT_EQ(volume.ReadStream(host, stream ? L"s" : L""), row.contentAfter);
      }
      // Whatever happened to a stream, its host's own data stays.
      if (stream) {
        EXPECT_EQ(volume.ReadStream(host, L""), "host");
      }
    }
  }
}

TEST(CreateFileW, WritesAndReadsNamedStreamsOfFilesFoldersAndMissingHosts) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  // Only the first two hosts are made here. new.txt must stay missing, or the last row would no
  // longer show that opening a stream can create its file.
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "main"));
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  struct Row {
    const wchar_t* host;
    const wchar_t* stream;
  };
  constexpr auto kRows = std::to_array<Row>({
      {L"a.txt", L"Zone.Identifier"},
      {L"dir", L"notes"},
      {L"new.txt", L"born-with-stream"},  // creating the stream creates its file
  });
  for (const Row& row : kRows) {
    SCOPED_TRACE(Narrow(row.host) + ":" + Narrow(row.stream));
    const std::wstring path = volume.Path(row.host) + L":" + row.stream;
    // The flags are 0 for the folder's stream as well. A named stream on a folder is ordinary
    // data, so it opens without the FILE_FLAG_BACKUP_SEMANTICS that the folder itself needs.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    SetLastError(kStale);
    EXPECT_TRUE(WriteFile(file, "payload", 7, &written, nullptr));
    EXPECT_EQ(written, 7u);
    EXPECT_TRUE(CloseHandle(file));

    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    // Starts as a nonzero value so that the 0 expected below proves GetFileSize filled in the high
    // half.
    DWORD high = kStale;
    EXPECT_EQ(GetFileSize(file, &high), 7u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(ReadAll(file), "payload");
    // ReadAll has left the position at the end of the stream. A read there succeeds with a count
    // of 0, and the stale start value shows that the count was really written.
    DWORD got = kStale;
    char byte = 0;
    EXPECT_TRUE(ReadFile(file, &byte, 1, &got, nullptr)) << "reading at the end is no error";
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(volume.ReadStream(row.host, row.stream), "payload");
  }
  // Writing a.txt's named stream with CREATE_ALWAYS must replace that stream only, not the file's
  // unnamed data.
  EXPECT_EQ(volume.ReadStream(L"a.txt", L""), "main");
}

// A backup program's read handle reads the object it opened, as any handle does: its data
// after the file was renamed, and its size and identity before any data was read.
TEST(CreateFileW, BackupReadHandlesReadTheFileTheyOpened) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "main data"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s", "stream"));
  // The FILE_SHARE_DELETE in kShareAll is what lets Windows rename the file further down while
  // this handle is still open.
  ScopedHandle file(volume.Path(L"a.txt"), GENERIC_READ, kShareAll, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_TRUE(file.valid()) << file.error();
  DWORD high = kStale;
  // "main data" is 9 bytes. The size and identity queries come before the first read on purpose,
  // to cover a handle that has delivered no data yet.
  EXPECT_EQ(GetFileSize(file.get(), &high), 9u);
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(file.get(), &info)) << GetLastError();
  // The backup flag opens folders as well as files, so the attributes have to say which of the two
  // this handle is.
  EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

  std::error_code error;
  // The rename goes through the host's file system, not through the calls under test, so the open
  // handle gets no notice of it through them.
  std::filesystem::rename(HostPath(volume, L"a.txt"), HostPath(volume, L"b.txt"), error);
  ASSERT_FALSE(error) << error.message();
  // The size and information queries do not move the file position, so this reads from the first
  // byte, although a.txt no longer names the file.
  EXPECT_EQ(ReadAll(file.get()), "main data");
  EXPECT_EQ(volume.ReadStream(L"b.txt", L"s"), "stream");
}

TEST(CreateFileW, DirectoriesOpenOnlyWithBackupSemantics) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  struct Row {
    const char* name;
    DWORD access;
    DWORD disposition;
    DWORD flags;
    bool opens;
    DWORD error;
  };
  // The backup flag decides whether a folder opens, and even an open with no access rights passes
  // it here. OPEN_ALWAYS on the existing folder succeeds but reports ERROR_ALREADY_EXISTS, just as
  // it does for files.
  constexpr auto kRows = std::to_array<Row>({
      {"plain open", GENERIC_READ, OPEN_EXISTING, 0, false, ERROR_ACCESS_DENIED},
      {"backup semantics", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true, 0},
      {"attributes only", 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true, 0},
      {"open always", GENERIC_READ, OPEN_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS, true,
       ERROR_ALREADY_EXISTS},
  });
  const std::wstring path = volume.Path(L"dir");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    SetLastError(kStale);
    HANDLE dir = CreateFileW(path.c_str(), row.access, kShareAll, nullptr, row.disposition,
                             row.flags, nullptr);
    EXPECT_EQ(dir != INVALID_HANDLE_VALUE, row.opens);
    EXPECT_EQ(GetLastError(), row.error);
    if (dir == INVALID_HANDLE_VALUE) continue;
    DWORD high = kStale;
    EXPECT_EQ(GetFileSize(dir, &high), 0u) << "a directory has no data of its own";
    EXPECT_TRUE(CloseHandle(dir));
  }
}

// Sharing is decided per stream and only between opens that ask for data (MS-FSA 2.1.5.1.2.2).
TEST(CreateFileW, ShareModesCollidePerStreamAndOnlyForDataAccess) {
  struct Row {
    const char* name;
    const wchar_t* first;
    DWORD firstAccess;
    DWORD firstShare;
    const wchar_t* second;
    DWORD secondAccess;
    DWORD secondShare;
    // Applied to both opens, so the rows that open the folder itself can do so.
    DWORD flags;
    DWORD error;              // ERROR_SUCCESS: the second open succeeds
    const char* wineDiffers;  // why Wine answers otherwise, or nullptr
  };
  constexpr const char* kWinePerFile = "Wine checks sharing per file, not per stream";
  constexpr DWORD R = GENERIC_READ;
  constexpr DWORD W = GENERIC_WRITE;
  constexpr DWORD SR = FILE_SHARE_READ;
  constexpr DWORD SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
  constexpr DWORD kBackup = FILE_FLAG_BACKUP_SEMANTICS;
  // Sharing is checked in both directions: the first open's share mode must allow the second's
  // access, and the second's share mode must allow the first's access. In the third row the writer
  // shares reads and writes, so the reader's access is fine, but the reader shares only reads
  // while a writer is open, and it fails. An open with access 0 asks for no data and collides with
  // nothing, even when both share modes are 0.
  const auto kRows = std::to_array<Row>({
      {"readers sharing reads", L"a.txt", R, SR, L"a.txt", R, SR, 0, 0, nullptr},
      {"writer after reader sharing reads", L"a.txt", R, SR, L"a.txt", W, SRW, 0,
       ERROR_SHARING_VIOLATION, nullptr},
      {"reader not sharing an open writer", L"a.txt", W, SRW, L"a.txt", R, SR, 0,
       ERROR_SHARING_VIOLATION, nullptr},
      {"exclusive then attribute query", L"a.txt", R, 0, L"a.txt", 0, 0, 0, 0, nullptr},
      {"attribute query then exclusive", L"a.txt", 0, 0, L"a.txt", R, 0, 0, 0, nullptr},
      {"execute counts as read", L"a.txt", GENERIC_EXECUTE, 0, L"a.txt", R, SRW, 0,
       ERROR_SHARING_VIOLATION, nullptr},
      {"exclusive stream, then the file", L"a.txt:s1", R, 0, L"a.txt", R, 0, 0, 0, kWinePerFile},
      {"exclusive stream, then another stream", L"a.txt:s1", W, 0, L"a.txt:s2", W, 0, 0, 0,
       kWinePerFile},
      {"stream names ignore case", L"a.txt:s1", R, 0, L"a.txt:S1", R, SRW, 0,
       ERROR_SHARING_VIOLATION, "Wine hands stream names to ntfs-3g, which matches case"},
      {"exclusive folder", L"dir", R, 0, L"dir", R, SRW, kBackup, ERROR_SHARING_VIOLATION, nullptr},
      {"exclusive folder, then its stream", L"dir", R, 0, L"dir:s", R, 0, kBackup, 0, kWinePerFile},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  // One volume serves all the rows, since they only open existing objects and write nothing.
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "main"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s1", "one"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s2", "two"));
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  ASSERT_TRUE(volume.WriteStream(L"dir", L"s", "dir stream"));
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    if (LeaveOutUnderWine(row.name, row.wineDiffers)) continue;
    // Must stay open across the second call, as its claim is what the row tests, and must be gone
    // by the next row, which may want the same file exclusively.
    ScopedHandle first(volume.Path(row.first), row.firstAccess, row.firstShare, OPEN_EXISTING,
                       row.flags);
    ASSERT_TRUE(first.valid()) << first.error();
    // Built before the stale error is planted, so that nothing runs between SetLastError and the
    // call under test.
    const std::wstring second = volume.Path(row.second);
    SetLastError(kStale);
    HANDLE handle = CreateFileW(second.c_str(), row.secondAccess, row.secondShare, nullptr,
                                OPEN_EXISTING, row.flags, nullptr);
    const DWORD error = GetLastError();
    EXPECT_EQ(handle == INVALID_HANDLE_VALUE, row.error != ERROR_SUCCESS);
    EXPECT_EQ(error, row.error);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
}

TEST(CreateFileW, ClosingAHandleEndsItsSharingClaim) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "main"));
  const std::wstring path = volume.Path(L"a.txt");
  // A raw handle, because the test has to choose the moment of closing: the same open is tried
  // once before it and once after.
  HANDLE exclusive = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  // This open shares everything, so the refusal can only come from the share mode 0 of the
  // exclusive handle.
  ScopedHandle blocked(path, GENERIC_READ, kShareAll);
  EXPECT_EQ(blocked.error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ASSERT_TRUE(CloseHandle(exclusive));
  ScopedHandle allowed(path, GENERIC_READ, kShareAll);
  EXPECT_TRUE(allowed.valid()) << allowed.error();
}

TEST(CreateFileW, ReadOnlyFilesRefuseWritesToEveryStream) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine ignores NTFS attributes (read-only, hidden)";
  struct Row {
    const char* name;
    const wchar_t* path;
    DWORD access;
    DWORD disposition;
    DWORD attributes;
    DWORD error;  // ERROR_SUCCESS: opens
  };
  // Read-only belongs to the whole file, so it also blocks writing or adding a stream. On a folder
  // it does not stop a new stream. "overwrite" asks only for GENERIC_READ, so its refusal comes
  // from CREATE_ALWAYS, which would replace the data. Replacing a hidden file works only if the
  // call passes the hidden attribute too; with FILE_ATTRIBUTE_NORMAL it is denied.
  constexpr auto kRows = std::to_array<Row>({
      {"read", L"ro.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {"write", L"ro.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"overwrite", L"ro.txt", GENERIC_READ, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"write a stream", L"ro.txt:s", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"create a stream", L"ro.txt:new", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"read a stream", L"ro.txt:s", GENERIC_READ, OPEN_EXISTING, 0, ERROR_SUCCESS},
      {"stream of a read-only folder", L"rodir:s", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_SUCCESS},
      {"overwrite hidden as normal", L"hidden.txt", GENERIC_WRITE, CREATE_ALWAYS,
       FILE_ATTRIBUTE_NORMAL, ERROR_ACCESS_DENIED},
      {"overwrite hidden as hidden", L"hidden.txt", GENERIC_WRITE, CREATE_ALWAYS,
       FILE_ATTRIBUTE_HIDDEN, ERROR_ALREADY_EXISTS},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"ro.txt", "kept"));
  ASSERT_TRUE(volume.WriteStream(L"ro.txt", L"s", "kept"));
  // Set after the content and the stream are in place, because the attribute would refuse those
  // writes.
  ASSERT_TRUE(volume.SetAttributes(L"ro.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(volume.MakeDir(L"rodir"));
  ASSERT_TRUE(volume.SetAttributes(L"rodir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(volume.WriteFile(L"hidden.txt", "x"));
  ASSERT_TRUE(volume.SetAttributes(L"hidden.txt", FILE_ATTRIBUTE_HIDDEN));
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::wstring path = volume.Path(row.path);
    SetLastError(kStale);
    HANDLE file = CreateFileW(path.c_str(), row.access, kShareAll, nullptr, row.disposition,
                              row.attributes, nullptr);
    EXPECT_EQ(GetLastError(), row.error);
    // Compared with the one failing code and not with ERROR_SUCCESS, because the hidden-as-hidden
    // row opens and still reports ERROR_ALREADY_EXISTS.
    EXPECT_EQ(file == INVALID_HANDLE_VALUE, row.error == ERROR_ACCESS_DENIED);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // A refused CREATE_ALWAYS must fail before it empties anything, so both the file's data and its
  // stream are still whole.
  EXPECT_EQ(volume.ReadStream(L"ro.txt", L""), "kept");
  EXPECT_EQ(volume.ReadStream(L"ro.txt", L"s"), "kept");
}

// What identifies an object: a stream reports its host's file index (and its own size), the
// serial is the one GetVolumeInformationW gives for the drive, and a folder link opens its
// target.
TEST(GetFileInformationByHandle, IdentifiesTheObjectBehindFilesStreamsAndLinks) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "main"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s", "a longer stream"));
  // Same content and size as a.txt, so the two files can be told apart only by their index.
  ASSERT_TRUE(volume.WriteFile(L"b.txt", "main"));
  // Opens with access 0, which is enough to query information, and with the backup flag, so files,
  // streams, folders and folder links all take the same route. A failed open is recorded here and
  // returned as false, which makes the caller's ASSERT_TRUE end the test before it compares an
  // unfilled structure.
  auto query = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    ScopedHandle handle(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle.valid()) {
      ADD_FAILURE() << Narrow(path) << ": " << handle.error();
      return false;
    }
    SetLastError(kStale);
    const bool ok = GetFileInformationByHandle(handle.get(), &info) != FALSE;
    EXPECT_TRUE(ok) << Narrow(path) << ": " << GetLastError();
    return ok;
  };
  // Joins the two 32-bit halves into one index: high 1 and low 5 give 0x100000005. The cast has to
  // come before the shift, since shifting a 32-bit value by 32 bits is undefined.
  auto index = [](const BY_HANDLE_FILE_INFORMATION& info) {
    return static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  };
  BY_HANDLE_FILE_INFORMATION file{}, stream{}, other{}, folder{};
  ASSERT_TRUE(query(volume.Path(L"a.txt"), file));
  ASSERT_TRUE(query(volume.Path(L"a.txt:s"), stream));
  ASSERT_TRUE(query(volume.Path(L"b.txt"), other));
  ASSERT_TRUE(query(volume.Path(L"dir"), folder));
  EXPECT_EQ(file.nFileSizeLow, 4u);
  EXPECT_EQ(file.nFileSizeHigh, 0u);
  EXPECT_NE(file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_NE(folder.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(index(file), index(other));
  EXPECT_NE(index(file), index(folder));
  EXPECT_EQ(file.dwVolumeSerialNumber, other.dwVolumeSerialNumber);
  EXPECT_EQ(index(stream), index(file));
  EXPECT_EQ(stream.dwVolumeSerialNumber, file.dwVolumeSerialNumber);
  // "a longer stream" is 15 bytes, against 4 for the host's "main": the index is shared but the
  // size is the stream's own.
  EXPECT_EQ(stream.nFileSizeLow, 15u);
  if (!RunningUnderWine()) {
    DWORD serial = 0;
    // GetVolumeInformationW wants a drive root with its trailing backslash, which is three
    // characters, as in C:\.
    const std::wstring root = volume.Root().substr(0, 3);
    ASSERT_TRUE(GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(file.dwVolumeSerialNumber, serial);
    // A folder link, opened without FILE_FLAG_OPEN_REPARSE_POINT, is its target.
    ASSERT_TRUE(volume.MakeDirectorySymlink(L"link", L"dir"));
    BY_HANDLE_FILE_INFORMATION linked{};
    ASSERT_TRUE(query(volume.Path(L"link"), linked));
    EXPECT_EQ(index(linked), index(folder));
  } else {
    LeaveOut("the serial and links", "under Wine the volume is a folder of Z: and keeps no reparse points");
  }
  SetLastError(kStale);
  EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &file));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

TEST(GetFileSize, SplitsSizesAndKeepsTheInvalidFileSizeRule) {
  struct Row {
    const char* name;
    std::uint64_t size;
    // Whether the call gets a pointer for the high half. Without one, the high column is not
    // checked.
    bool wantHigh;
    DWORD low;
    DWORD high;
    DWORD error;  // last error after the call
  };
  // The size 0x100000005 splits into high 1 and low 5. An ordinary success leaves the last error
  // as it was. Only a low half equal to INVALID_FILE_SIZE makes the call set NO_ERROR, with or
  // without a pointer for the high half.
  constexpr auto kRows = std::to_array<Row>({
      {"empty", 0, true, 0, 0, kStale},
      {"small", 5, false, 5, 0, kStale},
      {"4 GiB + 5", 0x100000005ULL, true, 5, 1, kStale},
      // A low half of 0xFFFFFFFF reads like a failure: NO_ERROR tells them apart.
      {"low half all ones", 0xFFFFFFFFULL, false, INVALID_FILE_SIZE, 0, NO_ERROR},
      {"low half all ones with high", 0xFFFFFFFFULL, true, INVALID_FILE_SIZE, 0, NO_ERROR},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Every row writes the file anew as empty and then resizes it, so no size carries over from
    // the row before.
    ASSERT_TRUE(volume.WriteFile(L"sized.bin", ""));
    std::error_code ec;
    std::filesystem::resize_file(HostPath(volume, L"sized.bin"), row.size, ec);  // sparse
    ASSERT_FALSE(ec) << "resizing to " << row.size << ": " << ec.value() << " " << ec.message();
    ScopedHandle file(volume.Path(L"sized.bin"), GENERIC_READ, kShareAll);
    ASSERT_TRUE(file.valid()) << file.error();
    DWORD high = kStale;
    SetLastError(kStale);
    EXPECT_EQ(GetFileSize(file.get(), row.wantHigh ? &high : nullptr), row.low);
    EXPECT_EQ(GetLastError(), row.error);
    if (row.wantHigh) {
      EXPECT_EQ(high, row.high);
    }
  }
}

TEST(HandleCalls, RefuseMisuseWithWindowsErrors) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "main"));
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  ScopedHandle reader(volume.Path(L"a.txt"), GENERIC_READ, kShareAll);
  ScopedHandle writer(volume.Path(L"a.txt"), GENERIC_WRITE, kShareAll);
  ScopedHandle folder(volume.Path(L"dir"), GENERIC_READ, kShareAll, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_TRUE(reader.valid() && writer.valid() && folder.valid());
  // Opened and closed after the three live handles on purpose. Windows can hand out a closed
  // handle's value again, so a later open could make this one valid and spoil the rows that use
  // it.
  HANDLE closed = CreateFileW(volume.Path(L"a.txt").c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(closed));

  char buffer[8] = {};
  DWORD count = 0;
  struct Row {
    const char* name;
    // A plain function pointer, which lambdas without captures convert to, so reads, writes and
    // closes fit in one table.
    bool (*call)(HANDLE handle, char* buffer, DWORD* count);
    HANDLE handle;
    DWORD error;
  };
  auto read = [](HANDLE handle, char* bytes, DWORD* got) {
    return ReadFile(handle, bytes, 4, got, nullptr) != FALSE;
  };
  auto write = [](HANDLE handle, char* bytes, DWORD* put) {
    return WriteFile(handle, bytes, 4, put, nullptr) != FALSE;
  };
  auto close = [](HANDLE handle, char*, DWORD*) { return CloseHandle(handle) != FALSE; };
  // Misuse of a live handle is told apart from a dead one: the wrong access right gives
  // ERROR_ACCESS_DENIED, a closed or null handle gives ERROR_INVALID_HANDLE, and a folder, though
  // opened for reading, gives ERROR_INVALID_FUNCTION.
  const auto rows = std::to_array<Row>({
      {"read from a write-only handle", read, writer.get(), ERROR_ACCESS_DENIED},
      {"write to a read-only handle", write, reader.get(), ERROR_ACCESS_DENIED},
      {"read from a closed handle", read, closed, ERROR_INVALID_HANDLE},
      {"close a closed handle", close, closed, ERROR_INVALID_HANDLE},
      {"close NULL", close, nullptr, ERROR_INVALID_HANDLE},
      {"read from a folder", read, folder.get(), ERROR_INVALID_FUNCTION},
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Picks out the folder row by its handle, as it is the only one Wine answers differently.
    const char* wineDiffers = row.handle == folder.get() ? "Wine reads folders as EOF" : nullptr;
    if (LeaveOutUnderWine(row.name, wineDiffers)) continue;
    SetLastError(kStale);
    EXPECT_FALSE(row.call(row.handle, buffer, &count));
    EXPECT_EQ(GetLastError(), row.error);
  }
  SetLastError(kStale);
  // The same return value as for a file of 0xFFFFFFFF bytes. Here the last error is not NO_ERROR,
  // which marks it as a real failure.
  EXPECT_EQ(GetFileSize(closed, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(CreateDirectoryW, CreatesOneLevelAndReportsWhatIsInTheWay) {
  struct Row {
    const wchar_t* path;
    bool created;
    DWORD error;
  };
  // Creating a folder leaves the last error untouched, so those rows expect kStale. A file in the
  // way gives the same code as a folder. A missing parent is not created along the way but
  // reported as ERROR_PATH_NOT_FOUND.
  constexpr auto kRows = std::to_array<Row>({
      {L"new", true, kStale},
      {L"new2\\", true, kStale},
      {L"existing", false, ERROR_ALREADY_EXISTS},
      {L"file.txt", false, ERROR_ALREADY_EXISTS},
      {L"missing\\child", false, ERROR_PATH_NOT_FOUND},
      {L"bad|name", false, ERROR_INVALID_NAME},
  });
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"existing"));
  ASSERT_TRUE(volume.WriteFile(L"file.txt", "x"));
  for (const Row& row : kRows) {
    SCOPED_TRACE(Narrow(row.path));
    const std::wstring path = volume.Path(row.path);
    SetLastError(kStale);
    EXPECT_EQ(CreateDirectoryW(path.c_str(), nullptr) != FALSE, row.created);
    EXPECT_EQ(GetLastError(), row.error);
    if (row.created) {
      const DWORD attributes = GetFileAttributesW(path.c_str());
      // Needed before the directory check: INVALID_FILE_ATTRIBUTES has all bits set, so a failed
      // query would pass as a directory.
      EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
      EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
  }
}

}  // namespace
}  // namespace tessaline::test
