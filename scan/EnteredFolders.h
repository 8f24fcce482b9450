// The folders a scan has entered, by volume and file identity rather than by path: a directory
// link that leads back into the walked tree reaches a folder under a new path, and only its
// identity tells that the walk has been there.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace tessaline {

class EnteredFolders {
 public:
  // Records the folder at `path` (links followed) and answers true when the scan has not entered
  // it before. A folder whose identity cannot be read is entered: a missing record must not hide
  // a folder, and the platform's path length limit still ends any chain of links.
  bool Enter(const std::wstring& path);

 private:
  std::set<std::pair<std::uint32_t, std::uint64_t>> entered_;  // volume serial, file index
};

}  // namespace tessaline
