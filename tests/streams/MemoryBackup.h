// Backup data in memory, read and skipped the way BackupRead and BackupSeek treat a real object:
// reads deliver what is left, up to the count asked; a skip past the end fails and leaves the
// position at the end. Used by the record-loop tests and the record-loop fuzzer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "streams/StreamRecords.h"

namespace tessaline::test {

struct MemoryBackup {
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

  std::string_view bytes;
  std::size_t position = 0;
  std::size_t skips = 0;             // skip calls seen
  std::size_t failReadAt = kNever;   // a read that starts at this offset fails

  BackupDataSource Source() {
    return BackupDataSource{
        [this](BYTE* buffer, DWORD count, DWORD& delivered) {
          delivered = 0;
          if (position == failReadAt) return false;
          const std::size_t n = std::min<std::size_t>(count, bytes.size() - position);
          if (n > 0) std::memcpy(buffer, bytes.data() + position, n);
          position += n;
          delivered = static_cast<DWORD>(n);
          return true;
        },
        [this](std::uint64_t count) {
          ++skips;
          const std::size_t left = bytes.size() - position;
          if (count > left) {
            position = bytes.size();
            return false;
          }
          position += static_cast<std::size_t>(count);
          return true;
        },
    };
  }
};

}  // namespace tessaline::test
