// One row of the result list: the host path as caption and five sub-items in column order.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace tessaline {

struct StreamRow {
  // Sub-item indexes, in the list's column order after the "Filename" caption.
  static constexpr std::size_t kStreamName = 0;   // "Zone.Identifier"
  static constexpr std::size_t kStreamType = 1;   // "$DATA"
  static constexpr std::size_t kContentType = 2;  // "Executable" or "Unknown"
  static constexpr std::size_t kBaseType = 3;     // "File" or "Folder"
  static constexpr std::size_t kSize = 4;         // decimal bytes, no separators

  std::wstring Caption;  // the host's full path
  std::array<std::wstring, 5> SubItems;
};

}  // namespace tessaline
