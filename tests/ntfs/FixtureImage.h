// NTFS images for the raw reader's tests, made at test time with mkntfs and filled through
// ntfs-3g: the kinds of entries a scan meets (streams on files and folders, a hard link, a
// mount point), hostile names, a 4 GiB sparse stream, a compressed stream, a file with enough
// streams to need an attribute list, and a deep tree. Natively only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// Depth first from the root, each folder once: `visit` sees each name's path ("\docs\a.txt",
// UTF-8) and its link.
void Walk(const ntfs::Volume& volume,
          const std::function<void(const std::string&, const ntfs::Link&)>& visit);
// Every (host, stream, size) the reader lists under the root, each name of a file once, walked
// with a guard against folder cycles. Names go to UTF-8 as WTF-8 does.
std::set<HostStreamSize> ListAll(const ntfs::Volume& volume);
// Every file and folder path the reader lists under the root ("\docs\a.txt"), the same walk.
std::set<std::string> ListNames(const ntfs::Volume& volume);

std::string Wtf8(std::u16string_view units);

// Byte edits of an image in memory.
// `width` bytes of `value`, little-endian, at `at`.
void Put(std::span<std::byte> bytes, std::size_t at, std::uint64_t value, int width);
// Where an attribute of a record lies in `image`: the record's offset plus the attribute's
// offset inside it (fixups change only the last two bytes of every 512, so offsets hold).
struct AttributePlace {
  std::uint64_t record = 0;
  std::size_t attribute = 0;
  std::size_t value = 0;  // resident: where the value starts, from the attribute
};
// The first attribute of `type` (named `name`, when given) in record `number` of the image that
// `volume` was loaded from.
std::optional<AttributePlace> FindAttribute(std::span<const std::byte> image,
                                            const ntfs::Volume& volume, std::uint32_t number,
                                            std::uint32_t type, const char16_t* name = nullptr);
// The record of the file or folder at `path` ("\docs\sub"), by the reader's own folders; 0
// when there is none.
std::uint32_t RecordOf(const ntfs::Volume& volume, const std::string& path);
// Changes record `number` as its bytes read after their fixups, then protects it again, so an
// edit may touch the last two bytes of any 512 and the record still reads whole.
void EditRecord(std::span<std::byte> image, const ntfs::Volume& volume, std::uint32_t number,
                const std::function<void(std::span<std::byte> record)>& edit);

// The Sleuth Kit on an image held in memory: the bytes are written to a temporary file for the
// peers to read, removed with this object.
class ImageFile {
 public:
  explicit ImageFile(std::span<const std::byte> bytes);
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
// One name fls -r -p lists: its path from the root with "/" ("d/f:stream"), and whether fls
// marks it deleted ("*").
using FlsEntry = std::pair<std::string, bool>;
// fls -r -p on the image, or fls -r -p -d (deleted entries alone).
std::vector<FlsEntry> Fls(const std::string& image, bool deletedOnly);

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
