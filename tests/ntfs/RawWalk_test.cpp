// The raw walker over the fixture image: what a stop leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/RawWalker.h"
#include "scan/VolumeAddress.h"
#include "tests/ntfs/FixtureImage.h"

namespace tessaline::test {
namespace {

class RawWalk : public FixtureImageSuite {};

// A stop may come between any two questions the walk asks, one of them half-way through hashing
// a stream. Whenever it comes, every row given out is whole: a stream asked to be hashed and
// readable carries its digests, never an empty list.
TEST_F(RawWalk, AStopNeverGivesARowWithoutItsDigests) {
  const Loaded loaded = Load(*image_);
  ASSERT_TRUE(loaded.volume) << loaded.openError;
  // \docs: resident streams and a non-resident one, an executable among them.
  const std::optional<std::uint32_t> docs = FindVolumeFolder(*loaded.volume, L"\\docs");
  ASSERT_TRUE(docs);
  const auto walk = [&](int stopAt, int& asked, int& rows) {
    RawWalkOptions options;
    options.recurse = true;
    options.includeZoneRecords = true;
    options.hashes = {HashAlgorithm::Sha256};
    asked = 0;
    rows = 0;
    options.stopRequested = [&] { return ++asked >= stopAt; };
    RawWalkSink sink;
    sink.found = [&](const Finding& finding) {
      ++rows;
      EXPECT_EQ(finding.hashes.size(), 1u) << "a row without its digest";
      return true;
    };
    sink.unreadable = [](const std::wstring&, const std::string& why) { ADD_FAILURE() << why; };
    sink.mountNotEntered = [](const std::wstring&) {};
    WalkVolume(*loaded.volume, *docs, ExactPath(), L"\\docs", options, sink);
  };
  int questions = 0;
  int all = 0;
  walk(1 << 30, questions, all);
  ASSERT_GT(all, 5);
  for (int stopAt = 1; stopAt <= questions; ++stopAt) {
    SCOPED_TRACE("stopped at question " + std::to_string(stopAt));
    int asked = 0;
    int rows = 0;
    walk(stopAt, asked, rows);
    EXPECT_LE(rows, all);
  }
}

}  // namespace
}  // namespace tessaline::test
