// The reader of a $REPARSE_POINT value, on buffers made here: what it makes of a volume mount
// point, a junction and other tags, and of buffers whose lengths and offsets lie. Every field is
// the volume's to set; a buffer that does not add up is never a volume mount point, and no
// answer reads a byte outside the value (the sanitizers would stop the test).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ntfs/Record.h"

namespace tessaline::test {
namespace {

using ntfs::MountPoint;

void PutLe(std::vector<std::byte>& b, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::byte>(value >> (8 * i));
}

// A mount-point buffer as Windows writes one: the substitute name, then the print name, each
// followed by a NUL, after the 16-byte header.
std::vector<std::byte> Buffer(const std::u16string& substitute, const std::u16string& print,
                              std::uint32_t tag = ntfs::kMountPointTag) {
  const std::size_t names = 2 * (substitute.size() + 1 + print.size() + 1);
  std::vector<std::byte> b(16 + names);
  PutLe(b, 0, tag, 4);
  PutLe(b, 4, 8 + names, 2);
  PutLe(b, 8, 0, 2);
  PutLe(b, 10, 2 * substitute.size(), 2);
  PutLe(b, 12, 2 * (substitute.size() + 1), 2);
  PutLe(b, 14, 2 * print.size(), 2);
  std::size_t at = 16;
  for (const std::u16string* name : {&substitute, &print}) {
    for (const char16_t c : *name) {
      PutLe(b, at, c, 2);
      at += 2;
    }
    at += 2;
  }
  return b;
}

TEST(NtfsMountPoints, OnlyAReadableVolumeNameMakesAVolumeMountPoint) {
  const std::u16string volumeName = u"\\??\\Volume{5e1f0a2c-0000-0000-0000-100000000000}\\";
  const std::vector<std::byte> volume = Buffer(volumeName, u"");
  const auto changed = [&volume](std::size_t at, std::uint64_t value, int width) {
    std::vector<std::byte> b = volume;
    PutLe(b, at, value, width);
    return b;
  };
  const auto cut = [&volume](std::size_t size) {
    return std::vector<std::byte>(volume.begin(), volume.begin() + static_cast<std::ptrdiff_t>(size));
  };
  const struct {
    const char* name;
    std::vector<std::byte> value;
    MountPoint expected;
  } cases[] = {
      {"a volume mount point", volume, MountPoint::kVolume},
      {"a junction", Buffer(u"\\??\\C:\\docs", u"C:\\docs"), MountPoint::kFolder},
      {"a volume named only by the print name", Buffer(u"\\??\\C:\\docs", volumeName), MountPoint::kFolder},
      {"a volume name cut before its brace", Buffer(u"\\??\\Volume", u""), MountPoint::kFolder},
      {"a symbolic link's tag", Buffer(volumeName, u"", 0xA000000C), MountPoint::kNone},
      {"no bytes", {}, MountPoint::kNone},
      {"three bytes of the tag", cut(3), MountPoint::kNone},
      {"the tag alone", cut(4), MountPoint::kFolder},
      {"a header cut short", cut(15), MountPoint::kFolder},
      {"the names cut short", cut(30), MountPoint::kFolder},
      {"a length past the value", changed(4, 0xFFFF, 2), MountPoint::kFolder},
      {"a length that ends before the name", changed(4, 8 + 10, 2), MountPoint::kFolder},
      {"an offset past the value", changed(8, 0xFFF0, 2), MountPoint::kFolder},
      {"a name length past the value", changed(10, 0xFFFF, 2), MountPoint::kFolder},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, ntfs::ReadMountPoint(c.value)) << c.name;
  }
}

}  // namespace
}  // namespace tessaline::test
