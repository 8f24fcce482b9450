// Paths on a test volume as the operations under test are handed them: what a person picked,
// taken as typed text is, and what the walk listed, a host and a stream name.
#pragma once

#include <string_view>

#include "platform/ExactPath.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {

inline ExactPath Exact(const NtfsVolume& volume, std::wstring_view relative) {
  return ExactPath::FromTyped(volume.Path(relative));
}

inline ExactPath ExactStream(const NtfsVolume& volume, std::wstring_view relative,
                             std::wstring_view name) {
  return ExactPath::Stream(Exact(volume, relative), name);
}

}  // namespace tessaline::test
