#include "cli/ScanOutput.h"

#include "cli/Console.h"
#include "cli/RowFormats.h"
#include "cli/Text.h"
#include "ops/ScanReport.h"
#include "platform/win32.h"
#include "scan/ElapsedTime.h"

namespace tessaline::cli {
namespace {

// The report's header as the window shows it after a completed scan.
ReportHeader CompletedScanHeader(std::chrono::steady_clock::duration took,
                                 std::int32_t streamsFound) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(took).count();
  ReportHeader header;
  header.title = L"Tessaline";
  header.status = L"Scan Status: Completed";
  header.elapsed = L"Elapsed Time: " + FormatElapsedTime(static_cast<std::int32_t>(seconds));
  header.streamsFound = L"Streams Found: " + std::to_wstring(streamsFound);
  return header;
}

// The window's row, each text as standard output shows it (escaped on a terminal).
StreamRow ShownRow(const Finding& finding) {
  StreamRow row = ListRow(finding);
  row.Caption = OutputText(row.Caption);
  for (std::wstring& text : row.SubItems) text = OutputText(text);
  return row;
}

}  // namespace

ScanOutput::ScanOutput(const ScanOptions& options)
    : format_(options.format), columns_{options.hashes, options.csvColumns} {
  if (format_ == ScanFormat::Csv) writing_ = WriteOut(CsvHeader(columns_));
}

bool ScanOutput::Add(const Finding& finding) {
  switch (format_) {
    case ScanFormat::Csv:
      writing_ = writing_ && WriteOut(CsvRecord(finding, columns_));
      break;
    case ScanFormat::Json:
      writing_ = writing_ && WriteOut(JsonLine(finding));
      break;
    case ScanFormat::Table:
    case ScanFormat::Report:
      kept_.push_back(finding);
      break;
  }
  return writing_;
}

void ScanOutput::Finish(std::chrono::steady_clock::duration took, std::int32_t streamsFound) {
  if (format_ == ScanFormat::Table) WriteOut(TableText(kept_));
  if (format_ == ScanFormat::Report) {
    // The window's export, byte for byte: the same rows, lines, code page and mark.
    std::vector<StreamRow> rows;
    rows.reserve(kept_.size());
    for (const Finding& finding : kept_) rows.push_back(ShownRow(finding));
    const auto header = CompletedScanHeader(took, streamsFound);
    WriteOut(EncodeReport(JoinReportLines(ScanReportLines(header, rows)), GetACP()));
  }
}

}  // namespace tessaline::cli
