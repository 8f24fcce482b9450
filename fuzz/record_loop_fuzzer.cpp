// libFuzzer target: the backup record loop over arbitrary bytes, as a damaged or hostile disk
// could hand them to BackupRead. The first byte picks the filter; the rest is the backup data.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "streams/StreamRecords.h"
#include "tests/streams/MemoryBackup.h"

namespace {

tessaline::TStreamIds Filter(std::uint8_t choice) {
  using namespace tessaline;
  switch (choice % 4) {
    case 0: return {};
    case 1: return {siAlternate};
    case 2: return {siStandard, siSecurity};
    default: return {siInvalid, siReparsePoints, siSparseFile};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  tessaline::test::MemoryBackup backup{
      .bytes = std::string_view(reinterpret_cast<const char*>(bytes) + 1, size - 1)};
  const tessaline::BackupDataSource source = backup.Source();
  tessaline::TFindStreamData data;
  data.Internal.StreamIds = Filter(bytes[0]);
  std::size_t before = backup.position;
  while (tessaline::ReadStreamRecord(source, data)) {
    // Every record handed out consumed at least its header, so the walk ends; no name can be
    // longer than a backup stream name.
    if (backup.position < before + tessaline::kStreamHeaderBytes) __builtin_trap();
    if (data.Name.size() > tessaline::kMaxStreamNameBytes / 2) __builtin_trap();
    before = backup.position;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES && error != ERROR_READ_FAULT && error != ERROR_OUTOFMEMORY) {
    __builtin_trap();
  }
  return 0;
}
