// The process calls: heap, the ANSI code page, WideCharToMultiByte and MultiByteToWideChar, the
// Windows directory, the running executable's path, and the start-up queries that must answer as
// a system without the privileges and without user32's message filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline::test {
namespace {

// Three kinds of request go to the process heap: an ordinary size, zero, and sizes that no address
// space can hold. Every block handed out is freed again, and each free is expected to report
// success.
TEST(Heap, AllocatesZeroedBlocksAndRefusesImpossibleSizes) {
  const HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 4096));
  ASSERT_NE(block, nullptr);
  // Folding all 4096 comparisons into one flag makes a dirty block show up as one failure instead
  // of thousands.
  bool allZero = true;
  for (int i = 0; i < 4096; ++i) allZero = allZero && block[i] == 0;
  EXPECT_TRUE(allZero);
  EXPECT_TRUE(HeapFree(heap, 0, block));

  void* empty = HeapAlloc(heap, 0, 0);
  EXPECT_NE(empty, nullptr);  // a zero-byte request still gives a block
  EXPECT_TRUE(HeapFree(heap, 0, empty));
  // Freeing null counts as success, so code that relies on this need not test the pointer first.
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));

  // With a 64-bit SIZE_T these are 2^64 - 1 and 2^63 - 1. Adding any bookkeeping bytes to the
  // first wraps round to a small number, which could wrongly succeed; the second does not wrap and
  // must be refused for its size alone.
  for (SIZE_T size : {~SIZE_T{0}, ~SIZE_T{0} / 2}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(HeapAlloc(heap, 0, size), nullptr);
  }
}

TEST(GetACP, IsUtf8) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine 8.0's GetACP follows the locale (1252 for C.UTF-8)";
  // The braces give the constant the same unsigned type that GetACP returns, so the comparison
  // does not mix signed and unsigned.
  EXPECT_EQ(GetACP(), UINT{CP_UTF8});
}

// One conversion: what it returns, the bytes written and the last error on failure.
struct Conversion {
  int result = 0;
  // Stays empty after a failure and after a size query, since neither yields bytes to compare.
  std::string bytes;
  DWORD error = 0;
};

// Makes one WideCharToMultiByte call and captures its outcome. A bufferSize of 0 passes a null
// buffer and so asks for the size; a count of -1 makes the call include the terminator, while a
// positive count converts just that many units.
Conversion Convert(UINT codePage, DWORD flags, const wchar_t* text, int count, int bufferSize,
                   const char* defaultChar = nullptr, BOOL* usedDefault = nullptr) {
  Conversion conversion;
  // The filler 0x7f occurs in none of the expected results, so a byte that the call counts but
  // never writes shows up as a mismatch. A zero terminator in particular cannot appear by
  // accident.
  std::string buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 1, '\x7f');
  SetLastError(0xdeadbeef);
  conversion.result = WideCharToMultiByte(codePage, flags, text, count,
                                          bufferSize > 0 ? buffer.data() : nullptr, bufferSize,
                                          defaultChar, usedDefault);
  // Read straight after the call, because the string work below may allocate and so change the
  // last error.
  conversion.error = GetLastError();
  // A size query also returns a positive count but has written nothing, so copying then would only
  // pick up filler.
  if (conversion.result > 0 && bufferSize > 0) {
    conversion.bytes = buffer.substr(0, static_cast<std::size_t>(conversion.result));
  }
  return conversion;
}

TEST(WideCharToMultiByte, ConvertsToUtf8WithWindowsRules) {
  // "Aé中😀": 1 + 2 + 3 + 4 bytes. L"\xD800" is a lone surrogate on both targets.
  const wchar_t* const mixed = L"A\u00E9\u4E2D\U0001F600";
  const std::string mixedUtf8 = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the b would become part of the escape.
  const wchar_t* const lone = L"a\xD800" L"b";
  // Computed rather than written out, because the emoji takes two units where wchar_t is 16 bits
  // and one where it is 32: 5 units or 4 for the same text.
  const int mixedUnits = static_cast<int>(std::wcslen(mixed));
  const char defaultChar[] = "?";
  BOOL usedDefault = FALSE;

  struct Row {
    const char* what;
    UINT codePage;
    DWORD flags;
    const wchar_t* text;
    int count;
    int bufferSize;  // 0: ask for the size
    const char* defaultChar;
    BOOL* usedDefault;
    int result;
    std::string bytes;
    DWORD error;     // checked when result is 0
    const char* wineDiffers;  // why the row is left out under Wine, or nullptr
  };
  const char* const kWineAcp = "Wine's ANSI code page is 1252";
  const char* const kWineUtf8Arguments =
      "Wine 8.0 accepts what Windows refuses with CP_UTF8 (documented; Wine's recorded tests)";
  // Results count bytes: the mixed text is 10, or 11 with its terminator. The lone surrogate row
  // gives 1 for a, 3 for U+FFFD, 1 for b and 1 for the terminator, so 6. Expected terminators are
  // appended as std::string(1, '\0') because a string built from a plain literal stops at the
  // first zero.
  const std::vector<Row> rows = {
      {"size with terminator", CP_UTF8, 0, mixed, -1, 0, nullptr, nullptr, 11, "", 0, nullptr},
      {"whole text and terminator", CP_UTF8, 0, mixed, -1, 64, nullptr, nullptr, 11,
       mixedUtf8 + std::string(1, '\0'), 0, nullptr},
      {"counted, no terminator", CP_UTF8, 0, mixed, mixedUnits, 64, nullptr, nullptr, 10, mixedUtf8,
       0, nullptr},
      {"buffer too small", CP_UTF8, 0, mixed, -1, 5, nullptr, nullptr, 0, "",
       ERROR_INSUFFICIENT_BUFFER, nullptr},
      {"lone surrogate replaced", CP_UTF8, 0, lone, -1, 16, nullptr, nullptr, 6,
       std::string("a\xEF\xBF\xBD" "b", 5) + std::string(1, '\0'), 0, nullptr},
      {"lone surrogate refused", CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, 16, nullptr, nullptr, 0,
       "", ERROR_NO_UNICODE_TRANSLATION, nullptr},
      {"default char with UTF-8", CP_UTF8, 0, mixed, -1, 64, defaultChar, nullptr, 0, "",
       ERROR_INVALID_PARAMETER, kWineUtf8Arguments},
      {"used-default flag with UTF-8", CP_UTF8, 0, mixed, -1, 64, nullptr, &usedDefault, 0, "",
       ERROR_INVALID_PARAMETER, kWineUtf8Arguments},
      {"best-fit flag with UTF-8", CP_UTF8, WC_NO_BEST_FIT_CHARS, mixed, -1, 64, nullptr, nullptr,
       0, "", ERROR_INVALID_FLAGS, kWineUtf8Arguments},
      {"empty input", CP_UTF8, 0, mixed, 0, 64, nullptr, nullptr, 0, "", ERROR_INVALID_PARAMETER,
       nullptr},
      {"ANSI is UTF-8", CP_ACP, 0, mixed, mixedUnits, 64, nullptr, nullptr, 10, mixedUtf8, 0, kWineAcp},
      {"ANSI size", CP_ACP, 0, mixed, -1, 0, nullptr, nullptr, 11, "", 0, kWineAcp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (LeaveOutUnderWine(row.what, row.wineDiffers)) continue;
    const Conversion conversion = Convert(row.codePage, row.flags, row.text, row.count,
                                          row.bufferSize, row.defaultChar, row.usedDefault);
    EXPECT_EQ(conversion.result, row.result);
    // The error is compared just for failures. On success the bytes are compared, but a size query
    // has none, so its result alone decides.
    if (row.result == 0) {
      EXPECT_EQ(conversion.error, row.error);
    } else if (row.bufferSize > 0) {
      EXPECT_EQ(conversion.bytes, row.bytes);
    }
  }
}

// The reverse direction, as the text loader calls it for ANSI text: the size query, the
// terminator counted with -1, a buffer too small, malformed input replaced or refused.
TEST(MultiByteToWideChar, SizesAndInvalidInputFollowWindowsRules) {
  constexpr DWORD kStale = 0xdeadbeef;
  const char* const mixed = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // "Aé中😀"
  const std::wstring wide = L"A\u00E9\u4E2D\U0001F600";
  const int units = static_cast<int>(wide.size());  // 5 in UTF-16, 4 in UTF-32
  const int length = static_cast<int>(std::strlen(mixed));
  WCHAR buffer[16];

  SetLastError(kStale);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, mixed, length, nullptr, 0), units);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, mixed, -1, nullptr, 0), units + 1) << "-1 counts the terminator";
  // Both successful size queries must leave the last error as it was; the table below relies on
  // the same rule for its kStale rows.
  EXPECT_EQ(GetLastError(), kStale);
  // The marker fill makes a write beyond the terminator visible: with 5 units the call fills
  // indexes 0 to 5, and index 6 must still hold the star.
  std::fill(std::begin(buffer), std::end(buffer), L'*');
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, mixed, -1, buffer, 16), units + 1);
  EXPECT_EQ(std::wstring(buffer), wide);
  EXPECT_EQ(buffer[units + 1], L'*') << "nothing written past the result";

  struct Row {
    const char* name;
    UINT codePage;
    DWORD flags;
    const char* bytes;
    int count;
    int room;       // output size in units; 0 asks for the size
    int result;
    DWORD error;    // kStale: the last error is left alone
    const char* wineDiffers;
  };
  // Apart from the two rows about a small buffer, these are size queries. In a, FF, C3, z the FF
  // can never start a character and the C3 lacks its continuation byte, so each becomes one unit
  // and z survives: 4 in all. The overlong C0 AF likewise counts as two bad bytes, not one.
  const Row rows[] = {
      {"too small", CP_UTF8, 0, mixed, length, 2, 0, ERROR_INSUFFICIENT_BUFFER, nullptr},
      // In UTF-16 the last unit missing is the second half of the emoji's surrogate pair.
      {"too small by one", CP_UTF8, 0, mixed, length, units - 1, 0, ERROR_INSUFFICIENT_BUFFER,
       "Wine 8.0 returns the units that fit when the buffer ends inside a surrogate pair"},
      {"malformed bytes become U+FFFD, one each", CP_UTF8, 0, "a\xFF\xC3z", 4, 0, 4, kStale, nullptr},
      {"an overlong form is malformed", CP_UTF8, 0, "\xC0\xAF", 2, 0, 2, kStale, nullptr},
      {"malformed bytes refused when asked", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFFz", 3, 0, 0,
       ERROR_NO_UNICODE_TRANSLATION, nullptr},
      {"an encoded surrogate refused when asked", CP_UTF8, MB_ERR_INVALID_CHARS, "\xED\xA0\x80", 3, 0, 0,
       ERROR_NO_UNICODE_TRANSLATION, nullptr},
      {"valid text passes the strict check", CP_UTF8, MB_ERR_INVALID_CHARS, mixed, length, 0, units, kStale,
       nullptr},
      {"no input", CP_UTF8, 0, nullptr, 3, 0, 0, ERROR_INVALID_PARAMETER, nullptr},
      {"an empty count", CP_UTF8, 0, "abc", 0, 0, 0, ERROR_INVALID_PARAMETER, nullptr},
      {"an unknown flag with UTF-8", CP_UTF8, 0x100, "abc", 3, 0, 0, ERROR_INVALID_FLAGS, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (LeaveOutUnderWine(row.name, row.wineDiffers)) continue;
    SetLastError(kStale);
    WCHAR* const out = row.room > 0 ? buffer : nullptr;
    EXPECT_EQ(MultiByteToWideChar(row.codePage, row.flags, row.bytes, row.count, out, row.room), row.result);
    // Checked on success too, unlike in the table for the other direction, because here each row
    // states whether the last error changes.
    EXPECT_EQ(GetLastError(), row.error);
  }
  // Without the strict flag each bad byte is one U+FFFD.
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF\xC3z", 4, buffer, 16), 4);
  // The length is given explicitly because a counted conversion writes no terminator, and the
  // buffer still holds text from earlier calls.
  EXPECT_EQ(std::wstring(buffer, 4), L"a\uFFFD\uFFFDz");
}

TEST(GetWindowsDirectory, FollowsTheDocumentedBufferRules) {
  // Set up before the query because the expected folder outside Wine lies on this volume's drive.
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  WCHAR buffer[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
  // More than three characters means more than a bare drive root, and it keeps the substr below
  // within the string.
  ASSERT_GT(length, 3u);
  EXPECT_EQ(length, std::wcslen(buffer));
  EXPECT_EQ(std::wstring(buffer).substr(1, 2), L":\\");
  if (RunningUnderWine()) {
    LeaveOut("the Windows folder's drive", "under Wine it is Wine's own C:\\windows");
  } else {
    // The first mapped NTFS drive: the test volume, N:, since C: is "/".
    EXPECT_EQ(std::wstring(buffer), L"N:\\Windows");
  }

  // Too small for the terminator: nothing is written and the size needed is returned.
  WCHAR small[MAX_PATH + 1];
  // The array has full size although the call is told less, so a wrong write would hit the marker
  // and not run past the array. For N:\Windows, length is 10: passing 10 leaves no room for the
  // terminator, and 11 comes back.
  small[0] = L'*';
  EXPECT_EQ(GetWindowsDirectoryW(small, length), length + 1);
  EXPECT_EQ(small[0], L'*');
  EXPECT_EQ(GetWindowsDirectoryW(nullptr, 0), length + 1);
}

TEST(GetModuleFileName, GivesTheExecutablesWindowsPathAndTruncatesAsDocumented) {
  WCHAR path[MAX_PATH + 1] = {};
  SetLastError(0xdeadbeef);
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  ASSERT_GT(length, 3u) << GetLastError();
  // Success here is expected to clear the stale value, whereas a successful MultiByteToWideChar
  // leaves it alone.
  EXPECT_EQ(GetLastError(), DWORD{ERROR_SUCCESS});
  EXPECT_EQ(length, std::wcslen(path));
  EXPECT_EQ(std::wstring(path).substr(1, 2), L":\\") << Narrow(path);
  SetLastError(0xdeadbeef);
  // Feeding the path back into a file call shows that it names something that exists, not merely
  // that it looks like a Windows path.
  const DWORD attributes = GetFileAttributesW(path);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << Narrow(path) << ": " << GetLastError();
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

  // Too small: nSize - 1 characters and a terminator, nSize returned.
  WCHAR half[MAX_PATH + 1];
  // Half the length is sure to truncate. A path of 40 characters gives a size of 20: the call
  // returns 20, and the buffer holds 19 characters and the terminator.
  const DWORD size = length / 2;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetModuleFileNameW(nullptr, half, size), size);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
  if (RunningUnderWine()) {
    LeaveOut("the truncated text", "Wine 8.0 fills all nSize characters, as Windows XP did");
  } else {
    EXPECT_EQ(std::wstring(half), std::wstring(path, size - 1));
  }

  // A value that is no module: nothing written.
  WCHAR untouched[4] = {L'*'};
  SetLastError(0xdeadbeef);
  // The value passes through ULONG_PTR so that it is widened with zeros, not sign bits, before it
  // becomes a handle.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0xffffffff)),
                               untouched, 4),
            0u);
  EXPECT_EQ(untouched[0], L'*');
}

// GetModuleBase: the main module's handle is its image base, which VirtualQuery confirms.
TEST(Modules, MainModuleHandleIsTheBaseOfItsImage) {
  const HMODULE self = GetModuleHandleW(nullptr);
  ASSERT_NE(self, nullptr);
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_EQ(VirtualQuery(self, &info, sizeof info), sizeof info);
  // Equal allocation base and region base mean the handle points at the very start of the mapping,
  // not somewhere inside it.
  EXPECT_EQ(info.AllocationBase, static_cast<void*>(self));
  EXPECT_EQ(info.BaseAddress, static_cast<void*>(self));
  EXPECT_EQ(info.State, DWORD{MEM_COMMIT});
  EXPECT_EQ(info.Type, DWORD{MEM_IMAGE});

  // A stack variable serves as the contrast: committed, private, writable memory instead of an
  // image.
  int local = 0;
  ASSERT_EQ(VirtualQuery(&local, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.State, DWORD{MEM_COMMIT});
  EXPECT_EQ(info.Type, DWORD{MEM_PRIVATE});
  EXPECT_EQ(info.Protect, DWORD{PAGE_READWRITE});
  const auto base = reinterpret_cast<ULONG_PTR>(info.BaseAddress);
  // The reported base is rounded down to a page, so it seldom equals the variable's address. The
  // check is that the address lies from the base up to, but not including, base plus region size.
  EXPECT_LE(base, reinterpret_cast<ULONG_PTR>(&local));
  EXPECT_GT(base + info.RegionSize, reinterpret_cast<ULONG_PTR>(&local));

  SetLastError(0xdeadbeef);
  // One byte less than the structure needs must be refused outright, with 0 returned, rather than
  // filled in part.
  EXPECT_EQ(VirtualQuery(self, &info, sizeof info - 1), 0u);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_BAD_LENGTH});
}

// Start-up's message-filter lookup, step by step: GetModuleBase("user32.dll") then
// GetProcAddress(…, "ChangeWindowMessageFilter").
TEST(Modules, MessageFilterLookupFindsNothing) {
  MEMORY_BASIC_INFORMATION info{};
  // Querying address zero succeeds and describes free memory, whose allocation base is null. A
  // lookup that takes that base as its module ends up with a null handle, the case tried next.
  ASSERT_EQ(VirtualQuery(nullptr, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.State, DWORD{MEM_FREE});
  EXPECT_EQ(info.AllocationBase, nullptr);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetProcAddress(nullptr, "ChangeWindowMessageFilter"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_PROC_NOT_FOUND});
  SetLastError(0xdeadbeef);
  // A handle that is not null but matches no module gives a different error from the null handle
  // above.
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0xdeadbeef)),
                           "ChangeWindowMessageFilter"),
            nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});

  // The skip comes this late so that the checks above still run under Wine.
  if (RunningUnderWine()) GTEST_SKIP() << "user32 exists under Wine, as on Windows";
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetModuleHandleW(L"user32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
}

TEST(RtlAdjustPrivilege, AnswersAsATokenWithoutPrivileges) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine's token holds the privileges";
  // NT statuses (ntstatus.h is not part of the contract header on Windows).
  constexpr LONG kPrivilegeNotHeld = static_cast<LONG>(0xC0000061UL);
  constexpr LONG kNoSuchPrivilege = static_cast<LONG>(0xC0000060UL);
  constexpr LONG kNoToken = static_cast<LONG>(0xC000007CUL);
  constexpr ULONG kBackup = 17;  // SeBackupPrivilege
  struct Row {
    ULONG privilege;
    BOOLEAN currentThread;
    LONG status;
  };
  // The rows sit on both sides of each limit: 1 and 2 at the bottom, 36 and 37 at the top. A
  // number inside the range is known but not held; one outside it does not exist.
  const std::vector<Row> rows = {
      {kBackup, FALSE, kPrivilegeNotHeld},
      {2, FALSE, kPrivilegeNotHeld},   // the lowest privilege number
      {36, FALSE, kPrivilegeNotHeld},  // the highest
      {0, FALSE, kNoSuchPrivilege},
      {1, FALSE, kNoSuchPrivilege},
      {37, FALSE, kNoSuchPrivilege},
      {255, FALSE, kNoSuchPrivilege},
      {kBackup, TRUE, kNoToken},  // no thread impersonates
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.privilege);
    // Starts as neither TRUE nor FALSE, so the check below passes only if the call really wrote
    // FALSE.
    BOOLEAN enabled = 0x55;
    EXPECT_EQ(RtlAdjustPrivilege(row.privilege, TRUE, row.currentThread, &enabled), row.status);
    // The output is left unchecked for the row that asks for the thread's token, where only the
    // status is stated.
    if (!row.currentThread) {
      EXPECT_EQ(enabled, FALSE);
    }
  }
}

}  // namespace
}  // namespace tessaline::test
