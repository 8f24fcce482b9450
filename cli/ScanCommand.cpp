// scan: the walker over a folder, its rows written in one of four formats.
#include <chrono>
#include <vector>

#include "cli/Commands.h"
#include "cli/ConsoleHost.h"
#include "cli/RowFormats.h"
#include "ops/Interruption.h"
#include "ops/ScanReport.h"
#include "platform/Console.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "scan/ElapsedTime.h"
#include "scan/ScanFlags.h"
#include "streams/ExactPath.h"
#include "streams/VolumeProbes.h"

namespace tessaline::cli {
namespace {

// The report's header as the window shows it after a completed scan.
ReportHeader CompletedScanHeader(std::chrono::steady_clock::duration took) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(took).count();
  ReportHeader header;
  header.title = L"Tessaline";
  header.status = L"Scan Status: Completed";
  header.elapsed = L"Elapsed Time: " + FormatElapsedTime(static_cast<std::int32_t>(seconds));
  header.streamsFound = L"Streams Found: " + std::to_wstring(StreamsFound);
  return header;
}

}  // namespace

std::optional<std::wstring> StreamListingRefusal(const std::wstring& path) {
  const std::optional<std::wstring> mountPoint = VolumeWithoutStreamListing(path);
  if (!mountPoint) return std::nullopt;
  return L"The named streams of this volume cannot be listed; mount " + *mountPoint +
         L" with -o streams_interface=windows.";
}

std::optional<std::wstring> FolderRefusal(const std::wstring& folder) {
  if (!DirectoryExists(folder)) return L"The folder does not exist.";
  if (auto refusal = StreamListingRefusal(folder)) return refusal;
  // As in the window, the first character is the drive letter whatever the text is.
  if (!IsNtfsDrive(std::wstring_view(DisplayPath(folder)).substr(0, 1))) {
    return L"The drive selected is not NTFS.";
  }
  return std::nullopt;
}

int Scan(const ScanOptions& options) {
  if (const auto refusal = FolderRefusal(options.folder)) {
    WriteError(DisplayPath(options.folder) + L": " + *refusal);
    return kBadUsage;
  }
  Problems problems;
  std::vector<StreamRow> rows;
  // CSV and JSON go out row by row, so memory stays flat however large the tree; the table
  // needs every width first, and the report the final count.
  std::function<void(const StreamRow&)> onRow;
  switch (options.format) {
    case ScanFormat::Csv:
      WriteOut(CsvHeader());
      // Rows nobody receives are not worth finding: a failed output ends the walk.
      onRow = [](const StreamRow& row) {
        if (!WriteOut(CsvRecord(row))) StopRequested = true;
      };
      break;
    case ScanFormat::Json:
      onRow = [](const StreamRow& row) {
        if (!WriteOut(JsonLine(row, ReadZoneRecord(row)))) StopRequested = true;
      };
      break;
    case ScanFormat::Table:
    case ScanFormat::Report:
      onRow = [&rows](const StreamRow& row) { rows.push_back(row); };
      break;
  }
  const auto started = std::chrono::steady_clock::now();
  {
    ConsoleHost host(options.recurse, !options.includeZoneRecords, problems, onRow);
    RunScan(host, options.folder, options.mask);
  }
  // An interrupted walk has no table to align and no completed scan to report.
  if (InterruptionRequested()) return problems.ExitStatus();
  if (options.format == ScanFormat::Table) WriteOut(TableText(rows));
  if (options.format == ScanFormat::Report) {
    // The window's export, byte for byte: the same lines, the same code page and mark.
    const auto header = CompletedScanHeader(std::chrono::steady_clock::now() - started);
    WriteOut(EncodeReport(JoinReportLines(ScanReportLines(header, rows)), GetACP()));
  }
  return problems.ExitStatus();
}

}  // namespace tessaline::cli
