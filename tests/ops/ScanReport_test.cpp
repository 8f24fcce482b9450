// The scan report: its exact text, its bytes in the ANSI code page, the file it replaces, and
// the desktop folder the save dialog starts in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

ReportHeader StoppedScan() {
  ReportHeader header;
  header.title = L"Tessaline";
  header.status = L"Scan Status: Stopped";
  header.elapsed = L"Elapsed Time: 00 hrs 01 mins 05 secs";
  header.streamsFound = L"Streams Found: 2";
  return header;
}

TEST(ScanReport, HeaderThenSevenLinesPerRowEachEndingInCrLf) {
  const std::vector<StreamRow> rows = {
      {L"C:\\Data\\report.txt", {L"Zone.Identifier", L"$DATA", L"Unknown", L"File", L"26"}},
      {L"C:\\Data\\Folder", {L"hidden.exe", L"$DATA", L"Executable", L"Folder", L"4096"}},
  };
  const std::vector<std::wstring> one = ScanReportLines(StoppedScan(), {rows.data(), 1});
  EXPECT_EQ(one.size(), 17u);
  EXPECT_EQ(JoinReportLines(ScanReportLines(StoppedScan(), rows)),
            L"Tessaline\r\n"
            L"https://www.example.com/tessaline/\r\n"
            L"\r\n"
            L"Scan Status: Stopped\r\n"
            L"Elapsed Time: 00 hrs 01 mins 05 secs\r\n"
            L"Streams Found: 2\r\n"
            L"\r\n"
            L"List of NTFS Alternate Data Streams (ADS):\r\n"
            L"\r\n"
            L"\r\n"
            L"Filename: C:\\Data\\report.txt\r\n"
            L"Stream Name: Zone.Identifier\r\n"
            L"Stream Type: $DATA\r\n"
            L"Content Type: Unknown\r\n"
            L"Base Type: File\r\n"
            L"Size: 26\r\n"
            L"\r\n"
            L"Filename: C:\\Data\\Folder\r\n"
            L"Stream Name: hidden.exe\r\n"
            L"Stream Type: $DATA\r\n"
            L"Content Type: Executable\r\n"
            L"Base Type: Folder\r\n"
            L"Size: 4096\r\n"
            L"\r\n");
}

// "A", e acute, a CJK ideograph and a character outside the BMP.
const std::wstring kMixed = L"A\u00e9\u4e2d\U0001F600";

TEST(ScanReport, Utf8CodePageGetsTheByteOrderMark) {
  EXPECT_EQ(EncodeReport(kMixed, CP_UTF8), "\xEF\xBB\xBF" "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(EncodeReport(L"", CP_UTF8), "\xEF\xBB\xBF");
}

TEST(ScanReport, AnsiCodePageUsesItsDefaultCharacterAndNoMark) {
  const UINT acp = GetACP();
  if (acp == CP_UTF8) {
    ASSERT_FALSE(RunningUnderWine()) << "Wine's ANSI code page follows the locale, never UTF-8";
    GTEST_SKIP() << "the ANSI code page here is UTF-8; the legacy pages are Wine's to test";
  }
  const std::string bytes = EncodeReport(L"Tessaline\r\n" + kMixed, acp);
  EXPECT_TRUE(bytes.starts_with("Tessaline\r\nA")) << bytes;
  if (acp == 1252) {
    // The pair of surrogates counts as two characters the page lacks.
    EXPECT_EQ(bytes, "Tessaline\r\nA\xE9???");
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
