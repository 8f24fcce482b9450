// Where a scan's rows go, whichever engine found them: CSV and JSON row by row as they come (so
// memory stays flat however large the tree), the table and the report once the scan is over
// (the table needs every width first, the report the final count).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "cli/Commands.h"
#include "cli/RowFormats.h"
#include "scan/StreamRow.h"

namespace tessaline::cli {

class ScanOutput {
 public:
  // `zoneOf` gives a row's zone record for JSON; each engine reads it its own way.
  using ZoneReader = std::function<std::optional<ZoneRecord>(const StreamRow&)>;
  ScanOutput(ScanFormat format, ZoneReader zoneOf);

  // False once a write has failed: the rows after it would reach nobody, so the walk may stop.
  bool Add(const StreamRow& row);
  // Writes the table or the report; `took` and `streamsFound` fill the report's header.
  void Finish(std::chrono::steady_clock::duration took, std::int32_t streamsFound);

 private:
  ScanFormat format_;
  ZoneReader zoneOf_;
  std::vector<StreamRow> rows_;
  bool writing_ = true;
};

// The raw engine: the same rows from the volume's structures, read directly. Selected by
// ScanOptions::image or ::raw.
int RawScan(const ScanOptions& options);

}  // namespace tessaline::cli
