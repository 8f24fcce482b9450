// scan: the walker over a folder, its rows written in one of four formats.
#include <chrono>

#include "cli/Commands.h"
#include "cli/ConsoleHost.h"
#include "cli/ScanOutput.h"
#include "ops/Interruption.h"
#include "platform/Console.h"
#include "platform/ExactPath.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "scan/ScanFlags.h"
#include "streams/VolumeProbes.h"

namespace tessaline::cli {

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
  if (options.image || options.raw) return RawScan(options);
  if (const auto refusal = FolderRefusal(options.folder)) {
    WriteError(DisplayPath(options.folder) + L": " + *refusal);
    return kBadUsage;
  }
  Problems problems;
  ScanOutput output(options.format);
  const auto started = std::chrono::steady_clock::now();
  {
    // Rows nobody receives are not worth finding: a failed output ends the walk.
    ConsoleHost host(options.recurse, !options.includeZoneRecords, problems,
                     [&output](const Finding& finding) {
                       if (!output.Add(finding)) StopRequested = true;
                     });
    RunScan(host, options.folder, options.mask);
  }
  // An interrupted walk has no table to align and no completed scan to report.
  if (InterruptionRequested()) return problems.ExitStatus();
  output.Finish(std::chrono::steady_clock::now() - started, StreamsFound);
  return problems.ExitStatus();
}

}  // namespace tessaline::cli
