// The PE validator on its own: which check each broken copy of a real file fails, that it reads
// only headers and the section table, and that hostile sizes cannot make it overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>

#include "platform/rules/PeImage.h"
#include "tests/platform/pe_samples.h"

namespace {

using tessaline::platform::CheckImage;
using tessaline::platform::ImageCheck;
using tessaline::platform::ImageCheckName;
using tessaline::platform::ImageReader;

std::span<const std::byte> AsBytes(const std::string& bytes) {
  return std::as_bytes(std::span(bytes.data(), bytes.size()));
}

TEST(PeValidatorTest, EachBrokenCopyFailsTheCheckItBreaks) {
  for (const auto& row : tessaline::test::ImageCases()) {
    SCOPED_TRACE(row.name);
    const auto bytes = tessaline::test::MakeCase(row);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(ImageCheckName(CheckImage(AsBytes(*bytes))), ImageCheckName(row.expected));
  }
}

// A 140 KB DLL is judged from its first kilobyte: the validator asks for the DOS header, the PE
// and optional headers and the section table, nothing else, so a 100 MB file costs the same.
TEST(PeValidatorTest, ReadsOnlyHeadersAndSectionTable) {
  const std::string bytes = tessaline::test::LoadSample(tessaline::test::PeSample::kDll32);
  ASSERT_FALSE(bytes.empty());
  const tessaline::test::PeLayout layout(bytes);
  std::uint64_t requested = 0;
  std::uint64_t furthest = 0;
  const ImageReader read = [&](std::uint64_t offset, std::span<std::byte> out) {
    requested += out.size();
    furthest = std::max<std::uint64_t>(furthest, offset + out.size());
    if (offset + out.size() > bytes.size()) return false;
    std::memcpy(out.data(), bytes.data() + offset, out.size());
    return true;
  };
  EXPECT_EQ(ImageCheckName(CheckImage(read, bytes.size())), ImageCheckName(ImageCheck::kLoadable));
  EXPECT_EQ(furthest, layout.Section(layout.sections));
  EXPECT_LT(requested, 2 * furthest);
}

// Sizes at the edges of their types: a file size of 2^64 - 1 behind a reader that serves a real
// header, and a reader that fails every call.
TEST(PeValidatorTest, HostileSizesAreRefusedWithoutOverflow) {
  const std::string bytes = tessaline::test::LoadSample(tessaline::test::PeSample::kExe64);
  ASSERT_FALSE(bytes.empty());
  const ImageReader serveHeaders = [&](std::uint64_t offset, std::span<std::byte> out) {
    if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
    std::memcpy(out.data(), bytes.data() + offset, out.size());
    return true;
  };
  const ImageReader failAll = [](std::uint64_t, std::span<std::byte>) { return false; };
  constexpr auto kHuge = std::numeric_limits<std::uint64_t>::max();

  struct Row {
    const char* name;
    const ImageReader* read;
    std::uint64_t fileSize;
    ImageCheck expected;
  };
  const Row rows[] = {
      // Every section's raw data lies far inside such a file, so only the real bytes decide.
      {"real headers, file size 2^64 - 1", &serveHeaders, kHuge, ImageCheck::kLoadable},
      {"nothing readable, file size 2^64 - 1", &failAll, kHuge, ImageCheck::kNotMz},
      {"nothing readable, 100 MB", &failAll, 100u << 20, ImageCheck::kNotMz},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ImageCheckName(CheckImage(*row.read, row.fileSize)), ImageCheckName(row.expected));
  }
}

}  // namespace
