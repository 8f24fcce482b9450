// The backup record walk, over any source of backup bytes.
//
// The enumerator runs it over BackupRead/BackupSeek; tests and the fuzzer run the very same loop
// over bytes in memory, so a malformed record found on a user's disk can be replayed exactly.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win32.h"
#include "streams/StreamEnumerator.h"

namespace tessaline {

// Size of the record header as stored: the platform's WIN32_STREAM_ID up to, not including, the
// first name character. Never sizeof(WIN32_STREAM_ID), which counts padding and one name unit.
inline constexpr DWORD kStreamHeaderBytes = 20;
// A backup stream name is UTF-16 and at most 32,767 code units less its terminator.
inline constexpr DWORD kMaxStreamNameBytes = 65534;

struct BackupDataSource {
  // Reads up to `count` bytes into `buffer` and reports how many came; false on failure.
  // Zero bytes with true means the backup data is exhausted.
  std::function<bool(BYTE* buffer, DWORD count, DWORD& delivered)> Read;
  // Skips `count` bytes of the current record's data; false unless all of them were skipped.
  std::function<bool(std::uint64_t count)> Skip;
};

// Reads records from `source` until one passes data.Internal.StreamIds; stores its fields in
// `data` and leaves the source at the next header. False with the last error set otherwise:
// ERROR_NO_MORE_FILES at the end of the data, ERROR_READ_FAULT for a failed, short or malformed
// read or a failed skip, ERROR_OUTOFMEMORY when the name buffer cannot be had.
bool ReadStreamRecord(const BackupDataSource& source, TFindStreamData& data);

}  // namespace tessaline
