#include "tests/support/Skips.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "tests/support/NtfsVolume.h"

namespace tessaline::test {

void LeaveOut(std::string_view what, std::string_view why) {
  // Numbered per test, so that each row keeps a property of its own in the report.
  static const ::testing::TestInfo* lastTest = nullptr;
  static int number = 0;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test != lastTest) {
    lastTest = test;
    number = 0;
  }
  const std::string text = std::string(what) + ": " + std::string(why);
  std::cout << "[ LEFT OUT ] " << text << std::endl;
  ::testing::Test::RecordProperty("skipped_row_" + std::to_string(++number), text);
}

bool LeaveOutUnderWine(std::string_view what, const char* wineDiffers) {
  if (wineDiffers == nullptr || !RunningUnderWine()) return false;
  LeaveOut(what, std::string("under Wine: ") + wineDiffers);
  return true;
}

}  // namespace tessaline::test
