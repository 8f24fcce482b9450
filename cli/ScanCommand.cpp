// scan: the walker over a folder, its rows written in one of four formats.
#include <algorithm>
#include <chrono>

#include "cli/Commands.h"
#include "cli/ConsoleHost.h"
#include "cli/ScanOutput.h"
#include "ops/Interruption.h"
#include "platform/Console.h"
#include "platform/ExactPath.h"
#include "platform/StreamListing.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "scan/ScanFlags.h"
#include "streams/StreamListingRemedy.h"
#include "streams/VolumeProbes.h"

namespace tessaline::cli {

std::optional<std::wstring> StreamListingRefusal(const std::wstring& path) {
  const std::optional<UnlistedStreamsVolume> volume = VolumeWithoutStreamListing(path);
  if (!volume) return std::nullopt;
  // One line, the commands last, joined so that they can be copied whole.
  std::wstring refusal = UnlistedStreamsReason(*volume) +
                         L" List them as it is mounted, read-only, with scan --raw, or mount it again: ";
  const std::vector<std::wstring> commands = RemountCommands(*volume);
  for (std::size_t i = 0; i < commands.size(); ++i) refusal += (i == 0 ? L"" : L" && ") + commands[i];
  return refusal;
}

std::optional<std::wstring> FolderRefusal(const std::wstring& folder) {
  if (!DirectoryExists(folder)) {
    return FileExists(folder) ? L"Not a folder: it is a file." : L"The folder does not exist.";
  }
  if (auto refusal = StreamListingRefusal(folder)) return refusal;
  // As in the window, the first character is the drive letter whatever the text is.
  if (!IsNtfsDrive(std::wstring_view(DisplayPath(folder)).substr(0, 1))) {
    return L"The drive selected is not NTFS.";
  }
  return std::nullopt;
}

namespace {

// Whether the rows show the host's identity and times: JSON always, CSV when asked. The table and
// the report do not, and then the walk does not read them.
bool HostEvidenceShown(const ScanOptions& options) {
  if (options.format == ScanFormat::Json) return true;
  if (options.format != ScanFormat::Csv) return false;
  return std::any_of(options.csvColumns.begin(), options.csvColumns.end(),
                     [](CsvGroup group) { return group == CsvGroup::Id || group == CsvGroup::Times; });
}

}  // namespace

int Scan(const ScanOptions& options) {
  if (options.image || options.raw) return RawScan(options);
  if (const auto refusal = FolderRefusal(options.folder)) {
    WriteError(DisplayPath(options.folder) + L": " + *refusal);
    return kBadUsage;
  }
  Problems problems;
  ScanOutput output(options);
  const auto started = std::chrono::steady_clock::now();
  {
    // Rows nobody receives are not worth finding: a failed output ends the walk.
    ConsoleHost host(options.recurse, !options.includeZoneRecords, problems,
                     [&output](const Finding& finding) {
                       if (!output.Add(finding)) StopRequested = true;
                     });
    host.WantEvidence(options.hashes, HostEvidenceShown(options));
    RunScan(host, options.folder, options.mask);
  }
  // An interrupted walk has no table to align and no completed scan to report.
  if (InterruptionRequested()) return problems.ExitStatus();
  output.Finish(std::chrono::steady_clock::now() - started, StreamsFound);
  return problems.ExitStatus();
}

}  // namespace tessaline::cli
