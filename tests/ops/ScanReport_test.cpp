// The scan report: its bytes in each code page, the file it replaces, and the desktop folder the
// save dialog starts in. Its whole text is read back from the window's Export and the companion.
#include <gtest/gtest.h>

#include <string>

#include "ops/ScanReport.h"
#include "ops/SpecialFolder.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "tests/ops/Filler.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline {
namespace {

using test::NtfsVolume;
using test::RunningUnderWine;

// "A", e acute, a CJK ideograph and a character outside the BMP.
const std::wstring kMixed = L"A\u00e9\u4e2d\U0001F600";

// The report's text in a given code page, whatever the machine's own: only UTF-8 gets the mark.
// (The window and the companion write the whole report in the machine's page; their tests read
// it back byte for byte.)
TEST(ScanReport, EachCodePageGivesItsOwnBytesAndOnlyUtf8TheMark) {
  struct Case {
    const char* what;
    unsigned codePage;
    std::wstring text;
    std::string bytes;
    const char* linuxLacks;  // why the Linux port cannot run the row
  };
  const Case cases[] = {
      {"UTF-8", CP_UTF8, kMixed, "\xEF\xBB\xBF" "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", nullptr},
      {"UTF-8, no text", CP_UTF8, L"", "\xEF\xBB\xBF", nullptr},
      // The page's own default character stands in for what it lacks; the pair of surrogates
      // counts as two such characters.
      {"Windows-1252", 1252, L"Tessaline\r\n" + kMixed, "Tessaline\r\nA\xE9???",
       "its only ANSI code page is UTF-8"},
      {"a code page that does not exist", 12345, kMixed, "", nullptr},
  };
  for (const Case& c : cases) {
    if (c.linuxLacks != nullptr && !RunningUnderWine()) {
      test::LeaveOut(c.what, std::string("natively: ") + c.linuxLacks);
      continue;
    }
    EXPECT_EQ(EncodeReport(c.text, c.codePage), c.bytes) << c.what;
  }
}

TEST(ScanReport, WritesTheFileAnewAndRefusesAReadOnlyOne) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"report.log", "an older and longer report"));
  EXPECT_TRUE(WriteReportFile(volume.Path(L"report.log"), "new\r\n\r\n"));
  EXPECT_EQ(volume.ReadStream(L"report.log", L""), "new\r\n\r\n");
  EXPECT_FALSE(WriteReportFile(volume.Path(L"missing\\report.log"), "x"));
  // A conversion that failed gives no bytes, and nothing is written.
  EXPECT_FALSE(WriteReportFile(volume.Path(L"report.log"), ""));
  EXPECT_EQ(volume.ReadStream(L"report.log", L""), "new\r\n\r\n");
  {
    // A full volume: the earlier report stays whole and no temporary file is left.
    test::Filler filler(volume.Path(L"filler"));
    ASSERT_TRUE(filler.Full());
    EXPECT_FALSE(WriteReportFile(volume.Path(L"report.log"), std::string(4 << 20, 'r')));
    EXPECT_EQ(volume.ReadStream(L"report.log", L""), "new\r\n\r\n");
    EXPECT_EQ(volume.FolderNames(L""), (std::vector<std::string>{"filler", "report.log"}));
  }
  if (test::LeaveOutUnderWine("a read-only report file", "Wine keeps no NTFS attributes")) return;
  ASSERT_TRUE(volume.SetAttributes(L"report.log", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteReportFile(volume.Path(L"report.log"), "lost"));
  EXPECT_EQ(volume.ReadStream(L"report.log", L""), "new\r\n\r\n");
}

TEST(SpecialFolder, DesktopDirectoryIsAFolderAndUnknownNumbersGiveNothing) {
  EXPECT_EQ(GetSpecialFolderPath(0x7FFF), L"");
  const std::wstring desktop = GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
  if (!RunningUnderWine() && desktop.empty()) {
    GTEST_SKIP() << "this account has no desktop folder; ops_linux_test makes one";
  }
  EXPECT_TRUE(DirectoryExists(desktop)) << test::Narrow(desktop);
}

}  // namespace
}  // namespace tessaline
