// Where a scan's findings go, whichever walker made them: CSV and JSON line by line as they come
// (so memory stays flat however large the tree), the table and the report once the scan is over
// (the table needs every width first, the report the final count).
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "cli/Commands.h"
#include "cli/RowFormats.h"
#include "scan/Finding.h"

namespace tessaline::cli {

class ScanOutput {
 public:
  // The format, and for CSV the columns: a digest per --hash algorithm and the --csv-columns
  // groups.
  explicit ScanOutput(const ScanOptions& options);

  // False once a write has failed: the lines after it would reach nobody, so the walk may stop.
  bool Add(const Finding& finding);
  // Writes the table or the report; `took` and `streamsFound` fill the report's header.
  void Finish(std::chrono::steady_clock::duration took, std::int32_t streamsFound);

 private:
  ScanFormat format_;
  CsvColumns columns_;
  std::vector<Finding> kept_;
  bool writing_ = true;
};

}  // namespace tessaline::cli
