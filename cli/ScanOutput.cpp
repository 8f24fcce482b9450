#include "cli/ScanOutput.h"

#include "cli/Console.h"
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

}  // namespace

ScanOutput::ScanOutput(ScanFormat format, ZoneReader zoneOf)
    : format_(format), zoneOf_(std::move(zoneOf)) {
  if (format_ == ScanFormat::Csv) writing_ = WriteOut(CsvHeader());
}

bool ScanOutput::Add(const StreamRow& row) {
  switch (format_) {
    case ScanFormat::Csv:
      writing_ = writing_ && WriteOut(CsvRecord(row));
      break;
    case ScanFormat::Json:
      writing_ = writing_ && WriteOut(JsonLine(row, zoneOf_(row)));
      break;
    case ScanFormat::Table:
    case ScanFormat::Report:
      rows_.push_back(row);
      break;
  }
  return writing_;
}

void ScanOutput::Finish(std::chrono::steady_clock::duration took, std::int32_t streamsFound) {
  if (format_ == ScanFormat::Table) WriteOut(TableText(rows_));
  if (format_ == ScanFormat::Report) {
    // The window's export, byte for byte: the same lines, the same code page and mark.
    const auto header = CompletedScanHeader(took, streamsFound);
    WriteOut(EncodeReport(JoinReportLines(ScanReportLines(header, rows_)), GetACP()));
  }
}

}  // namespace tessaline::cli
