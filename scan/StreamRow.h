// One row of the result list: the host path as caption and five sub-items in column order, and
// the exact path of the host that the row's actions use. Made from a finding (scan/Finding.h).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/ExactPath.h"

namespace tessaline {

struct StreamRow {
  // Sub-item indexes, in the list's column order after the "Filename" caption.
  static constexpr std::size_t kStreamName = 0;   // "Zone.Identifier"
  static constexpr std::size_t kStreamType = 1;   // "$DATA"
  static constexpr std::size_t kContentType = 2;  // "Executable" or "Unknown"
  static constexpr std::size_t kBaseType = 3;     // "File" or "Folder"
  static constexpr std::size_t kSize = 4;         // decimal bytes, no separators

  std::wstring Caption;  // the host's full path, as the list shows it
  std::array<std::wstring, 5> SubItems;
  ExactPath Host = {};  // the host's exact path, by which every action reaches it
};

}  // namespace tessaline
