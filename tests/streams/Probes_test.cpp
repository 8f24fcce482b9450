// The volume, mount-point, zone and image probes on a real NTFS volume.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ExactPath.h"
#include "streams/ImageProbe.h"
#include "streams/TextLoader.h"
#include "streams/VolumeProbes.h"
#include "streams/ZoneProbe.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline {
namespace {

using test::Narrow;

// The paths that open a stream: its exact path as every operation builds it (host:name), and
// natively also the typed form with its type, "host:name:$DATA". Wine hands ":$DATA" on to
// ntfs-3g, which takes it for part of the name, so under Wine only the short form opens the stream.
std::vector<std::wstring> StreamPaths(const std::wstring& host, const std::wstring& name) {
  std::vector<std::wstring> paths{ExactPath::Stream(ExactPath::FromTyped(host), name).Win32()};
  if (!test::RunningUnderWine()) paths.push_back(host + L":" + name + L":$DATA");
  return paths;
}

class Probes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(volume.Ok()); }
  test::NtfsVolume volume;
};

TEST_F(Probes, NtfsDriveByTheFileSystemsOwnName) {
  struct Row {
    const char* label;
    std::wstring drive;
    bool ntfs;
    const char* wineDiffers;  // why Wine answers otherwise, or nullptr
  };
  const Row rows[] = {
      {"the test volume's drive", std::wstring(1, volume.Root()[0]), true, nullptr},
      {"a network path's first character makes the root \\:\\", L"\\", false, nullptr},
      {"a drive letter that maps nothing", L"Q", false, nullptr},
      // Natively C: is the machine's own root, which is not NTFS.
      {"a volume of another file system", L"C", false, "Wine calls every drive NTFS"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    if (test::LeaveOutUnderWine(row.label, row.wineDiffers)) continue;
    EXPECT_EQ(row.ntfs, IsNtfsDrive(row.drive));
  }
}

TEST_F(Probes, MountPointAmongRealDirectoryEntries) {
  if (test::RunningUnderWine()) GTEST_SKIP() << "Wine reports every reparse tag as 0";
  ASSERT_TRUE(volume.MakeDir(L"target"));
  ASSERT_TRUE(volume.MakeJunction(L"junction", L"target"));
  ASSERT_TRUE(volume.MakeDirectorySymlink(L"symlink", L"target"));
  struct Row {
    const wchar_t* name;
    bool mountPoint;
  };
  const Row rows[] = {{L"junction", true}, {L"symlink", false}, {L"target", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.name));
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(volume.Path(row.name).c_str(), &entry);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    FindClose(search);
    EXPECT_EQ(row.mountPoint, IsMountPointDir(entry));
  }
}

TEST_F(Probes, ZoneTransferRecordOnlyInAStreamNamedZoneIdentifierThatBeginsWithTheMarker) {
  struct Row {
    const char* label;
    const wchar_t* host;
    const wchar_t* stream;
    std::string bytes;
    bool zoneTransfer;
  };
  const std::string record = "[ZoneTransfer]\r\nZoneId=3\r\n";
  ASSERT_TRUE(volume.MakeDir(L"folder"));
  const Row rows[] = {
      {"browser's record", L"a.txt", L"Zone.Identifier", record, true},
      {"after a UTF-8 mark", L"b.txt", L"Zone.Identifier", "\xEF\xBB\xBF" + record, true},
      {"name in lower case", L"c.txt", L"zone.identifier", record, false},
      {"a blank line first", L"d.txt", L"Zone.Identifier", "\r\n" + record, false},
      {"a space first", L"e.txt", L"Zone.Identifier", " " + record, false},
      {"empty", L"f.txt", L"Zone.Identifier", "", false},
      {"a large stream", L"g.txt", L"Zone.Identifier", record + std::string(4 << 20, 'x'), true},
      {"on a folder", L"folder", L"Zone.Identifier", record, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    if (std::wstring(row.host) != L"folder") {
      ASSERT_TRUE(volume.WriteFile(row.host, "host"));
    }
    ASSERT_TRUE(volume.WriteStream(row.host, row.stream, row.bytes));
    for (const std::wstring& path : StreamPaths(volume.Path(row.host), row.stream)) {
      SCOPED_TRACE(Narrow(path));
      EXPECT_EQ(row.zoneTransfer, IsZoneTransferStream(row.stream, path));
    }
  }
}

TEST_F(Probes, AZoneStreamThatCannotBeOpenedIsNoZoneRecord) {
  ASSERT_TRUE(volume.WriteFile(L"held.txt", "host"));
  ASSERT_TRUE(volume.WriteStream(L"held.txt", L"Zone.Identifier", "[ZoneTransfer]\r\n"));
  const std::wstring path = volume.Path(L"held.txt:Zone.Identifier");
  ASSERT_TRUE(IsZoneTransferStream(L"Zone.Identifier", path)) << "the stream itself qualifies";
  {
    // The probe denies other writers; a writer already there makes its open fail.
    test::ScopedHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.valid()) << writer.error();
    EXPECT_FALSE(IsZoneTransferStream(L"Zone.Identifier", path));
  }
  EXPECT_FALSE(IsZoneTransferStream(L"Zone.Identifier", volume.Path(L"held.txt:missing")));
  EXPECT_FALSE(IsZoneTransferStream(L"Zone.Identifier", volume.Path(L"missing.txt:Zone.Identifier")));
}

std::string RealExecutable() {
  std::ifstream in(TESSALINE_TEST_DATA "/tiny.exe", std::ios::binary);
  EXPECT_TRUE(in.good()) << "test data " TESSALINE_TEST_DATA "/tiny.exe is missing";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Patched(std::string bytes, std::size_t offset, std::string_view with) {
  bytes.replace(offset, with.size(), with);
  return bytes;
}

TEST_F(Probes, ExecutableImageOnlyForBytesTheLoaderAccepts) {
  const std::string exe = RealExecutable();
  ASSERT_GT(exe.size(), 0x800u);
  ASSERT_EQ("PE", exe.substr(0x80, 2)) << "the offsets below assume tiny.exe's layout";
  struct Row {
    const char* label;
    std::string bytes;
    bool image;
    const char* wineDiffers;  // why Wine answers otherwise, or nullptr
  };
  const Row rows[] = {
      {"a copy of a real executable", exe, true, nullptr},
      {"text", "MZ is how this line starts, and it is still only text.\r\n", false, nullptr},
      {"empty", "", false, nullptr},
      {"cut inside the DOS header", exe.substr(0, 63), false, nullptr},
      {"cut inside the PE header", exe.substr(0, 0x90), false, nullptr},
      {"cut before the last section's data", exe.substr(0, 0x700), false,
       "Wine checks raw section data only when a view is mapped"},
      {"signature broken", Patched(exe, 0x80, "PX"), false, nullptr},
      {"optional header magic broken", Patched(exe, 0x98, "\x0c\x02"), false, nullptr},
      {"machine ARM64", Patched(exe, 0x84, "\x64\xaa"), false, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    if (test::LeaveOutUnderWine(row.label, row.wineDiffers)) continue;
    ASSERT_TRUE(volume.WriteFile(L"host.txt", "plain host"));
    ASSERT_TRUE(volume.WriteStream(L"host.txt", L"bin", row.bytes));
    for (const std::wstring& path : StreamPaths(volume.Path(L"host.txt"), L"bin")) {
      SCOPED_TRACE(Narrow(path));
      EXPECT_EQ(row.image, IsExecutableImage(path));
    }
  }
  ASSERT_TRUE(volume.WriteFile(L"tiny.exe", exe));
  EXPECT_TRUE(IsExecutableImage(volume.Path(L"tiny.exe"))) << "a file, not a stream";
}

TEST_F(Probes, AnImageThatCannotBeOpenedIsNoImage) {
  ASSERT_TRUE(volume.WriteFile(L"host.txt", "plain host"));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"bin", RealExecutable()));
  const std::wstring path = volume.Path(L"host.txt:bin");
  {
    test::ScopedHandle writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.valid()) << writer.error();
    EXPECT_FALSE(IsExecutableImage(path));
  }
  EXPECT_TRUE(IsExecutableImage(path)) << "the writer's handle is gone";
  EXPECT_FALSE(IsExecutableImage(volume.Path(L"host.txt:missing")));
}

}  // namespace
}  // namespace tessaline
