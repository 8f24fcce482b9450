// The scan report: the list as labelled text lines, and the bytes that go to the file.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "generated/Version.h"
#include "scan/StreamRow.h"

namespace tessaline {

// What the report's header says besides the rows: the application title, the web address and
// the three status texts of the scan ("Scan Status: Completed", "Elapsed Time: 00 hrs 00 mins
// 05 secs", "Streams Found: 3").
struct ReportHeader {
  std::wstring title;
  std::wstring webAddress{L"" TESSALINE_HOME_PAGE};  // the second line
  std::wstring status;
  std::wstring elapsed;
  std::wstring streamsFound;
};

// Ten header lines, then seven per row ("Filename: …" to "Size: …" and an empty line): 10 + 7 × R
// lines, the column texts as they are.
std::vector<std::wstring> ScanReportLines(const ReportHeader& header,
                                          std::span<const StreamRow> rows);

// Every line followed by CR LF, the last one included.
std::wstring JoinReportLines(const std::vector<std::wstring>& lines);

// The text in `codePage` (the ANSI code page, GetACP), each character it cannot represent
// replaced by its own default character; the UTF-8 byte-order mark first when the code page is
// UTF-8, and no mark otherwise. Empty when the conversion itself fails.
std::string EncodeReport(const std::wstring& text, unsigned codePage);

// Writes `bytes` with one write to a temporary file beside `path` and renames it over `path`.
// False, with `path` as it was, when nothing is to be written (a failed conversion), the file
// cannot be created, the write fails or the rename is refused (a read-only file there).
bool WriteReportFile(const std::wstring& path, const std::string& bytes);

}  // namespace tessaline
