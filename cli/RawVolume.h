// The volume the raw engine reads, opened as scan and extract take it: a disk image or device
// (its volume at the start, its first NTFS partition, or the one at --offset), or a bare $MFT.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ntfs/Volume.h"
#include "platform/RawVolume.h"

namespace tessaline::cli {

struct RawVolume {
  std::unique_ptr<platform::RawDevice> device;  // read by `volume`: it lives as long
  std::unique_ptr<ntfs::Volume> volume;
};

// Opens `devicePath` and its volume, not yet loaded. What cannot be opened is told on standard
// error, and nothing is returned (bad usage). `elevation`: a refused device is a volume read
// directly, which needs an elevated prompt.
std::optional<RawVolume> OpenRawVolume(const std::wstring& devicePath, std::optional<std::uint64_t> offset,
                                       bool mft, bool elevation);

}  // namespace tessaline::cli
