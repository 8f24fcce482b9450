/*
 * Opens the device, settles where the volume starts in it and builds the NTFS reader on top; the
 * first step that fails writes one line on standard error and ends with an empty result.
 */
#include "cli/RawVolume.h"

#include "cli/Console.h"
#include "cli/Text.h"
#include "ntfs/Partitions.h"
#include "platform/Console.h"
#include "platform/ExactPath.h"

namespace tessaline::cli {

std::optional<RawVolume> OpenRawVolume(const std::wstring& devicePath, std::optional<std::uint64_t> offset,
                                       bool mft, bool elevation) {
  RawVolume opened;
  DWORD error = 0;
  opened.device = platform::OpenRawDevice(devicePath, error);
  if (!opened.device) {
    if (error == ERROR_ACCESS_DENIED && elevation) {
      WriteError(DisplayPath(devicePath) + L": reading a volume directly needs an elevated prompt (Run as "
                              L"administrator) or the backup privilege");
    } else {
      WriteError(DisplayPath(devicePath) + L": cannot be opened: error " + std::to_wstring(error) + L": " +
                 SystemErrorMessage(error));
    }
    return std::nullopt;
  }
  // The reader's callback captures the device's heap address, not `opened`, so it stays valid when
  // `opened` is moved into the returned optional.
  platform::RawDevice* device = opened.device.get();
  const ntfs::ReadAt read = [device](std::uint64_t at, std::span<std::byte> out) {
    return device->ReadAt(at, out);
  };
  std::string why;
  std::uint64_t start = 0;
  // A given offset is taken as it stands, without a partition search. A bare $MFT skips the search
  // too, and `start` then plays no part in opening it.
  if (offset) {
    start = *offset;
  } else if (!mft && !ntfs::FindNtfsStart(read, start, why)) {
    WriteError(DisplayPath(devicePath) + L": " + FromUtf8(why));
    return std::nullopt;
  }
  opened.volume = mft ? ntfs::Volume::OpenMftFile(read, why) : ntfs::Volume::Open(read, start, why);
  if (!opened.volume) {
    WriteError(DisplayPath(devicePath) + (mft ? L": not a readable $MFT: " : L": not a readable NTFS volume: ") +
               FromUtf8(why));
    return std::nullopt;
  }
  return opened;
}

}  // namespace tessaline::cli
