// NTFS images for the raw reader's tests, made at test time with mkntfs and filled through
// ntfs-3g: the kinds of entries a scan meets (streams on files and folders, a hard link, a
// mount point), hostile names, a 4 GiB sparse stream, a compressed stream, a file with enough
// streams to need an attribute list, and a deep tree. Natively only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ntfs/Volume.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {

// (host path from the volume root, "\docs\a.txt"; stream name; size): a listing row as the raw
// reader, fls and libfsntfs can all give it. Text is UTF-8 (unpaired surrogates as WTF-8).
using HostStreamSize = std::tuple<std::string, std::string, std::uint64_t>;

// The fixture's folders and what each holds, built on `volume` (natively mounted).
struct Fixture {
  // Every named stream the fixture made, with its host path and size.
  std::set<HostStreamSize> streams;
  // Bytes written to a few streams, to check what the reader reads back.
  std::string compressedText;  // \comp\c.txt:packed
  std::string image;           // \docs\sub\inner.txt:exe
};
// False (after ADD_FAILURE) when something could not be made. Two of the hostile hosts hold
// unpaired surrogates, which some readers cannot print at all; `surrogates` leaves them out.
bool BuildFixture(NtfsVolume& volume, Fixture& fixture, bool surrogates = true);

// The image's bytes, read whole (the volume is remounted read-only first, so everything written
// has reached the image).
std::vector<std::byte> ReadImage(NtfsVolume& volume);

// A ReadAt over bytes in memory.
ntfs::ReadAt MemoryReader(std::span<const std::byte> bytes);
// A ReadAt over an image file, read with pread (for images too large to hold in memory).
ntfs::ReadAt FileReader(const std::string& path);

// Every (host, stream, size) the reader lists under the root, each name of a file once, walked
// with a guard against folder cycles. Names go to UTF-8 as WTF-8 does.
std::set<HostStreamSize> ListAll(const ntfs::Volume& volume);
// Every file and folder path the reader lists under the root ("\docs\a.txt"), the same walk.
std::set<std::string> ListNames(const ntfs::Volume& volume);

std::string Wtf8(std::u16string_view units);

// A suite over one fixture image, built once for all its tests: the volume, what was made on it,
// and the image's bytes, which each test loads (or changes, then loads) through the reader.
class FixtureImageSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    volume_ = new NtfsVolume();
    fixture_ = new Fixture();
    if (!volume_->Ok() || !BuildFixture(*volume_, *fixture_)) return;
    image_ = new std::vector<std::byte>(ReadImage(*volume_));
  }
  static void TearDownTestSuite() {
    delete image_;
    delete fixture_;
    delete volume_;
    image_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(image_ != nullptr && !image_->empty()); }

  // A volume opened and loaded from bytes, with what opening and loading said.
  struct Loaded {
    std::unique_ptr<ntfs::Volume> volume;
    std::string openError;
    std::vector<std::string> problems;
  };
  static Loaded Load(std::span<const std::byte> bytes) {
    Loaded loaded;
    loaded.volume = ntfs::Volume::Open(MemoryReader(bytes), 0, loaded.openError);
    if (loaded.volume) {
      loaded.volume->Load([&loaded](const std::string& p) { loaded.problems.push_back(p); });
    }
    return loaded;
  }

  static inline NtfsVolume* volume_ = nullptr;
  static inline Fixture* fixture_ = nullptr;
  static inline std::vector<std::byte>* image_ = nullptr;
};

}  // namespace tessaline::test
