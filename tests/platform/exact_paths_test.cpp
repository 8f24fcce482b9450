// Exact ("\\?\") and plain paths over the volume: the exact form reaches a name as it is, a plain
// one as Windows reads it (trimmed, collapsed, split at "/", taken for a device); GetFullPathNameW
// normalises typed text that way (and, alone among the calls, what follows "\\?\" too); names convert losslessly, unpaired surrogates included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline::test {
namespace {

constexpr DWORD kStale = 0xdeadbeef;

std::wstring Exact(const std::wstring& path) { return L"\\\\?\\" + path; }

TEST(FullPathName, NormalisesTypedTextAsWindowsDoesAndLeavesExactPathsAlone) {
  struct Row {
    const wchar_t* typed;
    const wchar_t* full;
  };
  const auto rows = std::to_array<Row>({
      {L"N:\\a\\b.\\c", L"N:\\a\\b\\c"},         // a folder loses one trailing dot
      {L"N:\\a\\x. . ", L"N:\\a\\x"},            // the last name all its dots and blanks
      {L"N:\\a\\h.txt:x.", L"N:\\a\\h.txt:x"},   // stream part included
      {L"N:\\a\\..\\b", L"N:\\b"},
      {L"N:\\a\\.\\b\\", L"N:\\a\\b\\"},
      {L"N:\\a/b", L"N:\\a\\b"},
      {L"N:\\d\\CON", L"\\\\.\\CON"},
      {L"N:\\d\\aux.txt", L"\\\\.\\aux"},
      {L"N:\\d\\Nul.tar.gz", L"\\\\.\\Nul"},
      {L"N:\\d\\COM9.log", L"\\\\.\\COM9"},
      {L"N:\\d\\CONSOLE", L"N:\\d\\CONSOLE"},
      {L"N:\\d\\LPT0", L"N:\\d\\LPT0"},
      // The one call that normalises what follows "\\?\": typed exact paths never reach it.
      {L"\\\\?\\N:\\a\\..\\x. ", L"\\\\?\\N:\\x"},
      {L"\\\\?\\N:\\d\\CON", L"\\\\?\\N:\\d\\CON"},
  });
  for (const Row& row : rows) {
    wchar_t buffer[MAX_PATH] = {};
    SetLastError(kStale);
    const DWORD length = GetFullPathNameW(row.typed, MAX_PATH, buffer, nullptr);
    EXPECT_EQ(std::wstring(row.full), std::wstring(buffer, length)) << Narrow(row.typed);
  }
}

// A drive-relative path ("N:", "N:x") starts at that drive's current folder: the process's
// current folder when it lies on that drive, else the drive's root.
TEST(FullPathName, ADriveRelativePathStartsAtTheDrivesCurrentFolder) {
  if (RunningUnderWine()) GTEST_SKIP() << "the layer's own rule; Wine's drives are not ours";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.RootIsDriveRoot());
  ASSERT_TRUE(volume.MakeDir(L"d"));
  char previous[4096] = {};
  ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
  ASSERT_EQ(0, chdir(volume.PosixPath(L"d").c_str()));
  const std::wstring drive = volume.Root().substr(0, 2);
  std::wstring lower = drive;
  lower[0] = static_cast<wchar_t>(lower[0] - L'A' + L'a');
  const std::wstring other = drive[0] == L'Y' ? L"X:" : L"Y:";
  struct Row {
    std::wstring typed;
    std::wstring full;
  };
  const Row rows[] = {
      {drive, volume.Path(L"d")},
      {lower, volume.Path(L"d")},
      {drive + L"x.txt", volume.Path(L"d\\x.txt")},
      {drive + L"..", volume.Root()},
      {drive + L"\\", volume.Root()},
      {other, other + L"\\"},
      {other + L"x", other + L"\\x"},
  };
  for (const Row& row : rows) {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(row.typed.c_str(), MAX_PATH, buffer, nullptr);
    EXPECT_EQ(row.full, std::wstring(buffer, length)) << Narrow(row.typed);
  }
  EXPECT_EQ(0, chdir(previous));
}

TEST(ExactPaths, ReachNamesAsTheyAreWherePlainPathsReachWhatWindowsReads) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"d"));
  ASSERT_TRUE(volume.WriteFile(L"d\\in", "in"));
  for (const auto& [name, content] : std::to_array<std::pair<const wchar_t*, const char*>>(
           {{L"x.", "dot"}, {L"x", "plain"}, {L"a ", "blank"}, {L"a", "a"},
            {L"CON", "con"}, {L"aux.txt", "aux"}, {L"host.txt", "host"}})) {
    ASSERT_TRUE(volume.WriteFile(name, content));
  }
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L" ", "s-blank"));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"x.", "s-dot"));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"x", "s-x"));
  constexpr const char* kWineDevices = "Wine opens its own devices for these names";
  constexpr const char* kWineKeepsType = "Wine hands the :$DATA type to ntfs-3g as part of the name";
  struct Row {
    const wchar_t* relative;
    bool exact;
    const char* expected;
    const char* wineDiffers;
  };
  const auto rows = std::to_array<Row>({
      {L"x.", true, "dot", nullptr},
      {L"x.", false, "plain", nullptr},
      {L"a ", true, "blank", nullptr},
      {L"a ", false, "a", nullptr},
      {L"CON", true, "con", nullptr},
      {L"CON", false, "error 2", kWineDevices},
      {L"aux.txt", true, "aux", nullptr},
      {L"aux.txt", false, "error 2", kWineDevices},
      {L"d\\..\\x", true, "error 123", nullptr},
      {L"d\\..\\x", false, "plain", nullptr},
      {L".\\x", true, "error 123", nullptr},
      {L"d\\\\in", true, "error 123", nullptr},
      {L"d/in", true, "error 123", nullptr},
      {L"d/in", false, "in", nullptr},
      {L"host.txt: :$DATA", true, "s-blank", kWineKeepsType},
      {L"host.txt: ", true, "s-blank", nullptr},
      {L"host.txt: ", false, "host", nullptr},
      {L"host.txt:x.:$DATA", true, "s-dot", kWineKeepsType},
      {L"host.txt:x.", true, "s-dot", nullptr},
      {L"host.txt:x.", false, "s-x", nullptr},
  });
  for (const Row& row : rows) {
    const std::string label = (row.exact ? "\\\\?\\ " : "plain ") + Narrow(row.relative);
    if (LeaveOutUnderWine(label, row.wineDiffers)) continue;
    const std::wstring path = volume.Path(row.relative);
    EXPECT_EQ(row.expected, ReadThroughPlatform(row.exact ? Exact(path) : path)) << label;
  }
}

TEST(ExactPaths, ReachPathsPastMaxPathThatPlainOnesCannot) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"deep"));
  std::wstring folder = volume.Path(L"deep");
  while (folder.size() < 1100) {
    folder += L"\\" + std::wstring(99, L'd');
    ASSERT_TRUE(CreateDirectoryW(Exact(folder).c_str(), nullptr)) << GetLastError();
  }
  const std::wstring file = folder + L"\\f.txt:s";
  const HANDLE created = CreateFileW(Exact(file + L":$DATA").c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, 0, nullptr);
  if (!RunningUnderWine()) {  // Wine keeps the type as part of the name
    ASSERT_NE(INVALID_HANDLE_VALUE, created) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(created, "far", 3, &written, nullptr));
    CloseHandle(created);
    EXPECT_EQ("far", ReadThroughPlatform(Exact(file)));
  } else if (created != INVALID_HANDLE_VALUE) {
    CloseHandle(created);
  }
  if (!LeaveOutUnderWine("a plain path past MAX_PATH", "Wine has no MAX_PATH limit")) {
    EXPECT_EQ("error 206", ReadThroughPlatform(file));
  }
}

// The layer converts names losslessly: an unpaired surrogate is written as ntfs-3g spells it
// (three bytes, as WTF-8 does), listed back as the same unit, and two names that differ only
// there stay two.
TEST(ExactPaths, NamesWithUnpairedSurrogatesRoundTripAndStayApart) {
  if (RunningUnderWine()) {
    GTEST_SKIP() << "Wine converts names to Unix itself; this is the Linux layer's conversion";
  }
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"u"));
  struct Row {
    std::wstring name;
    std::string onDisk;
  };
  const std::vector<Row> rows = {
      {std::wstring{L'a', wchar_t(0xD800)}, "a\xED\xA0\x80"},
      {std::wstring{L'a', wchar_t(0xDBFF)}, "a\xED\xAF\xBF"},
      {std::wstring{L'a', wchar_t(0xDC00)}, "a\xED\xB0\x80"},
      {std::wstring{wchar_t(0xDFFF), L'b'}, "\xED\xBF\xBF" "b"},
      {std::wstring{L'a', wchar_t(0x1F600)}, "a\xF0\x9F\x98\x80"},
  };
  for (const Row& row : rows) {
    const std::wstring path = Exact(volume.Path(L"u\\" + row.name));
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << row.onDisk << ": " << GetLastError();
    DWORD written = 0;
    WriteFile(file, row.onDisk.data(), static_cast<DWORD>(row.onDisk.size()), &written, nullptr);
    CloseHandle(file);
    EXPECT_TRUE(volume.PosixExists("u/" + row.onDisk)) << row.onDisk;
  }
  // Listed back unit for unit, and each name opens its own file, plain or exact.
  std::vector<std::wstring> listed;
  WIN32_FIND_DATAW data{};
  const HANDLE search = FindFirstFileW(Exact(volume.Path(L"u\\*")).c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  do {
    if (data.cFileName[0] != L'.') listed.emplace_back(data.cFileName);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  EXPECT_EQ(rows.size(), listed.size());
  for (const Row& row : rows) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), row.name), listed.end()) << row.onDisk;
    EXPECT_EQ(row.onDisk, ReadThroughPlatform(volume.Path(L"u\\" + row.name))) << row.onDisk;
    EXPECT_EQ(row.onDisk, ReadThroughPlatform(Exact(volume.Path(L"u\\" + row.name)))) << row.onDisk;
  }
}

#ifndef _WIN32  // the Linux layer's own rule; Wine has its own
// "\\?\unix\…" names a local file by its POSIX path, whatever the drive map holds (Wine's form,
// which the layer takes too): created, written, renamed over another and removed there, its
// components POSIX names taken as they are.
TEST(LocalPaths, ReachAFileByItsPosixPathWhereverItLies) {
  char folder[] = "/tmp/tessaline-local-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  std::wstring local = L"\\\\?\\unix" + Widen(folder);
  for (wchar_t& c : local) c = c == L'/' ? L'\\' : c;
  const std::wstring file = local + L"\\new.", other = local + L"\\Other";

  const HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, created) << GetLastError();
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(created, "local", 5, &written, nullptr));
  CloseHandle(created);
  EXPECT_EQ("local", ReadThroughPlatform(file)) << "a trailing dot is kept";
  EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(local.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(MoveFileExW(file.c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
  EXPECT_EQ("local", ReadThroughPlatform(other));

  struct Row {
    std::wstring path;
    const char* expected;
  };
  const auto rows = std::to_array<Row>({
      {local + L"\\other", "error 2"},             // POSIX names: no case folding
      {local + L"\\none\\x", "error 3"},
      {local + L"\\..\\" + local.substr(local.rfind(L'\\') + 1) + L"\\Other", "error 123"},
      {local + L"\\a/b", "error 123"},             // "/" would be a separator to the kernel
      {local + L"\\Other:s", "error 123"},         // never a stream, nor a file named so
  });
  for (const Row& row : rows) EXPECT_EQ(row.expected, ReadThroughPlatform(row.path)) << Narrow(row.path);
  wchar_t full[MAX_PATH] = {};
  EXPECT_EQ(other, std::wstring(full, GetFullPathNameW(other.c_str(), MAX_PATH, full, nullptr)));

  EXPECT_TRUE(DeleteFileW(other.c_str())) << GetLastError();
  EXPECT_EQ(0, rmdir(folder)) << "nothing else was left there";
}
#endif

}  // namespace
}  // namespace tessaline::test
