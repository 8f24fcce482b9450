#include "platform/StreamListing.h"

std::optional<UnlistedStreamsVolume> VolumeWithoutStreamListing(const std::wstring&) {
  return std::nullopt;
}
