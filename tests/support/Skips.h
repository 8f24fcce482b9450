// Parts of a test that one target leaves out on purpose (a table row where Wine is known to answer
// otherwise, the rest of a test that needs what Wine lacks). Each is said at run time the way
// GTEST_SKIP says a skipped test, and recorded in the test's XML report as a property
// "skipped_row_<n>", which tools/test lists: nothing is left out silently.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/NtfsVolume.h"

// Skips the rest of a test that needs the streams of an object listed: under Wine there are
// none to list.
#define SKIP_WITHOUT_BACKUP_READ()                                                            \
  if (::tessaline::test::RunningUnderWine())                                                  \
  GTEST_SKIP() << "Wine's BackupRead is a stub that fails with ERROR_NOT_SUPPORTED, so no " \
                  "stream can be listed there"

namespace tessaline::test {

// Records that `what` (a row's label) was left out, and why.
void LeaveOut(std::string_view what, std::string_view why);

// True under Wine when `wineDiffers` (why Wine answers otherwise) is set; then the row has been
// recorded as left out. Use as: if (LeaveOutUnderWine(row.name, row.wineDiffers)) continue;
bool LeaveOutUnderWine(std::string_view what, const char* wineDiffers);

}  // namespace tessaline::test
