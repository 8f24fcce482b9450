// scan --image, --raw and --mft: the raw walker (scan/RawWalker.h) over a disk image, a device,
// the volume beneath a mounted folder, or a bare $MFT, its findings written as the folder
// walker's are.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/RawVolume.h"
#include "cli/ScanOutput.h"
#include "cli/Text.h"
#include "ntfs/Volume.h"
#include "ops/Interruption.h"
#include "platform/Console.h"
#include "platform/ExactPath.h"
#include "platform/RawVolume.h"
#include "scan/RawWalker.h"
#include "scan/VolumeAddress.h"

namespace tessaline::cli {

int RawScan(const ScanOptions& options) {
  std::wstring devicePath;
  std::wstring inside;
  DWORD error = 0;
  if (options.image) {
    devicePath = *options.image;
    inside = options.folder;
  } else {
    platform::VolumeBeneath beneath;
    if (!platform::FindVolumeBeneath(options.folder, beneath, error)) {
      WriteError(DisplayPath(options.folder) + L": the volume beneath this folder cannot be read directly: " +
                 L"error " + std::to_wstring(error) + L": " + SystemErrorMessage(error));
      return kBadUsage;
    }
    devicePath = beneath.device;
    inside = beneath.inside;
  }
  const auto started = std::chrono::steady_clock::now();
  const std::optional<RawVolume> opened =
      OpenRawVolume(devicePath, options.offset, options.mft, !options.image);
  if (!opened) return kBadUsage;
  ntfs::Volume* const volume = opened->volume.get();
  int problems = 0;
  volume->Load(
      [&problems, &devicePath](const std::string& problem) {
        ++problems;
        WriteError(DisplayPath(devicePath) + L": " + FromUtf8(problem));
      },
      [] { return InterruptionRequested(); },
      ntfs::LoadOptions{.deleted = options.deleted, .everyName = false,
                        .everyValue = !options.hashes.empty()});
  if (volume->Interrupted()) return problems > 0 ? kSomeFailed : kAllDone;
  // Without its root the volume has no tree to walk; what the records hold is still told above.
  if (!volume->IsDirectory(ntfs::Volume::kRootRecord)) {
    WriteError(DisplayPath(devicePath) +
               L": the root folder (MFT record 5) is missing or damaged; no folder can be walked");
    return kSomeFailed;
  }
  const std::optional<std::uint32_t> folder = FindVolumeFolder(*volume, inside);
  if (!folder) {
    WriteError(DisplayPath(options.folder) + L": The folder does not exist.");
    return kBadUsage;
  }

  ScanOutput output(options);
  RawWalkOptions walkOptions;
  walkOptions.mask = options.mask;
  walkOptions.recurse = options.recurse;
  walkOptions.includeZoneRecords = options.includeZoneRecords;
  walkOptions.hashes = options.hashes;
  walkOptions.stopRequested = InterruptionRequested;
  Problems mounts;
  const RawWalkSink sink{
      [&output](const Finding& finding) { return output.Add(finding); },
      [](const std::wstring& where, const std::string& reason) {
        WriteError(DisplayPath(where) + L": cannot be read: " + FromUtf8(reason));
      },
      [&mounts](const std::wstring& mount) { mounts.MountNotEntered(DisplayPath(mount)); }};
  // An image's findings name their hosts from the volume's root and carry no exact path; a
  // mounted folder's carry their exact hosts and show them as typed.
  ExactPath top;
  std::wstring shownTop = options.folder;
  if (options.image) {
    for (wchar_t& c : shownTop) {
      if (c == L'/') c = L'\\';
    }
    if (!shownTop.starts_with(L'\\')) shownTop.insert(shownTop.begin(), L'\\');
  } else {
    top = ExactPath::FromTyped(options.folder);
    shownTop = DisplayPath(options.folder);
  }
  const RawWalkResult walk = WalkVolume(*volume, *folder, top, shownTop, walkOptions, sink);
  // What deletion left unreadable is counted once, and is no failure of the scan.
  if (const std::uint64_t free = volume->UnreadableFreeRecords(); free > 0 && !InterruptionRequested()) {
    WriteError(DisplayPath(devicePath) + L": MFT: " + std::to_wstring(free) +
               (free == 1 ? L" free record holds" : L" free records hold") + L" nothing readable");
  }
  const int status = problems + walk.problems > 0 || mounts.Any() ? kSomeFailed : kAllDone;
  // An interrupted walk has no table to align and no completed scan to report.
  if (InterruptionRequested()) return status;
  output.Finish(std::chrono::steady_clock::now() - started, walk.streamsFound);
  return status;
}

}  // namespace tessaline::cli
