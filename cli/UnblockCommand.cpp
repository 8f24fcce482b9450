// unblock: removes the downloaded-file marker, the Zone.Identifier stream holding a zone record,
// from files and from everything under folders.
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "cli/ConsoleHost.h"
#include "ops/Interruption.h"
#include "ops/StreamRemoval.h"
#include "platform/ExactPath.h"
#include "platform/uFuncUtils.h"
#include "scan/StreamCursor.h"
#include "streams/ZoneProbe.h"

namespace tessaline::cli {
namespace {

// The walker's rule for a file named on the command line too: among the streams the file lists,
// one whose name is exactly `name` (stream names keep their case, and "zone.identifier" is
// another stream).
bool HasStreamNamedExactly(const std::wstring& file, std::wstring_view name) {
  // The cursor names a stream ":name:$DATA"; compared in place, with no string built.
  constexpr std::wstring_view kDataType = L":$DATA";
  const auto isWanted = [&](std::wstring_view listed) {
    return listed.size() == 1 + name.size() + kDataType.size() && listed.front() == L':' &&
           listed.substr(1, name.size()) == name && listed.ends_with(kDataType);
  };
  const std::unique_ptr<StreamCursor> cursor = NewFindStreamCursor();
  bool found = false;
  for (bool more = cursor->First(file, false); more && !found; more = cursor->Next()) {
    found = isWanted(cursor->Name());
  }
  cursor->Close();
  return found;
}

}  // namespace

int Unblock(const UnblockOptions& options) {
  // Usage is judged before anything is removed.
  for (const std::wstring& path : options.paths) {
    const auto refusal = DirectoryExists(path) ? FolderRefusal(path) : StreamListingRefusal(path);
    if (refusal) {
      WriteError(DisplayPath(path) + L": " + *refusal);
      return kBadUsage;
    }
  }
  Problems problems;
  // Gathered first and removed after the walk: the walk holds each entry open while it lists
  // its streams, and a removal then would collide with that open.
  struct Marker {
    ExactPath path;
    std::wstring shown;  // as the list shows it
  };
  std::vector<Marker> markers;
  auto markerOf = [](const ExactPath& host, const std::wstring& shownHost) {
    return Marker{ExactPath::Stream(host, kZoneIdentifierName),
                  shownHost + L":" + std::wstring(kZoneIdentifierName)};
  };
  for (const std::wstring& path : options.paths) {
    if (DirectoryExists(path)) {
      ConsoleHost host(options.recurse, false, problems, [&](const Finding& finding) {
        if (finding.streamName == kZoneIdentifierName) {
          markers.push_back(markerOf(finding.host, finding.shownHost));
        }
      });
      RunScan(host, path, options.mask);
    } else if (FileExists(path)) {
      if (HasStreamNamedExactly(path, kZoneIdentifierName)) {
        markers.push_back(markerOf(ExactPath::FromTyped(path), DisplayPath(path)));
      }
    } else {
      problems.Report(DisplayPath(path), ERROR_FILE_NOT_FOUND);
    }
  }
  std::size_t count = 0;
  for (const Marker& marker : markers) {
    if (InterruptionRequested()) break;
    // Only a zone record is the marker; a Zone.Identifier stream holding anything else stays.
    if (!IsZoneTransferStream(kZoneIdentifierName, marker.path.Win32())) continue;
    if (!options.dryRun && !ForceDeleteFile(marker.path)) {
      problems.Report(marker.shown, GetLastError());
      continue;
    }
    WriteLine(marker.shown);
    ++count;
  }
  // An interrupted command has no total to give: the lines above are what was done.
  if (InterruptionRequested()) return problems.ExitStatus();
  WriteOut((options.dryRun ? L"Would remove " : L"Removed ") + std::to_wstring(count) +
           (count == 1 ? L" zone record\n" : L" zone records\n"));
  return problems.ExitStatus();
}

}  // namespace tessaline::cli
