// Removal of streams and files on a real NTFS volume: what goes, what stays, and the host's
// attributes afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/StreamRemoval.h"
#include "platform/win32.h"
#include "tests/support/ExactPaths.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"

namespace tessaline {
namespace {

using test::NtfsVolume;
using test::ScopedHandle;

// Runs ForceDeleteFile and RemoveListedStream on files, a folder and their streams, then queries
// the volume to see what went and what stayed. The Removal fixture writes the same starting files
// before each test, so a test may delete them without preparing anything for the next. Outcomes
// are checked through return values, the last error, the remaining content and ExpectAttributes,
// which leaves its comparison out under Wine. kKept holds the four attribute bits that the tests
// set and look for afterwards.
constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_ARCHIVE;

// A failed query counts as absent, whatever the reason. It also takes a stream path: host.txt:s1
// fails once the stream is gone, although host.txt is still there.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Removal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs on a
    // half-prepared volume.
    ASSERT_TRUE(volume.Ok());
    ASSERT_TRUE(volume.WriteFile(L"host.txt", "content"));
    ASSERT_TRUE(volume.WriteStream(L"host.txt", L"s1", "one"));
    ASSERT_TRUE(volume.WriteStream(L"host.txt", L"s2", "two"));
    ASSERT_TRUE(volume.MakeDir(L"folder"));
    ASSERT_TRUE(volume.WriteStream(L"folder", L"f", "folder stream"));
  }
  void ExpectAttributes(const std::wstring& path, DWORD expected) {
    if (test::LeaveOutUnderWine("attributes of " + test::Narrow(path),
                                "Wine keeps no NTFS attributes on ntfs-3g")) {
      return;
    }
    // The mask drops bits the tests don't control, such as compression. FILE_ATTRIBUTE_NORMAL is
    // dropped too, so a file with none of the masked bits compares as 0.
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & (kKept | FILE_ATTRIBUTE_DIRECTORY), expected)
        << test::Narrow(path);
  }
  NtfsVolume volume;
};

TEST_F(Removal, StreamGoesAndTheHostKeepsItsContentOtherStreamsAndAttributes) {
  const std::wstring host = volume.Path(L"host.txt");
  // kKept includes read-only, for which a plain DeleteFileW is refused. ForceDeleteFile has to get
  // past that bit and still leave it set.
  ASSERT_TRUE(volume.SetAttributes(L"host.txt", kKept));
  EXPECT_TRUE(ForceDeleteFile(test::ExactStream(volume, L"host.txt", L"s1")));
  EXPECT_FALSE(Exists(host + L":s1"));
  EXPECT_EQ(volume.ReadStream(L"host.txt", L""), "content");
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"s2"), "two");
  ExpectAttributes(host, kKept);

  // Twice the same stream: the second time there is nothing to remove.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ForceDeleteFile(test::ExactStream(volume, L"host.txt", L"s1")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The failed second call must not leave the host without its read-only bit either.
  ExpectAttributes(host, kKept);
}

TEST_F(Removal, FolderStreamGoesAndTheFolderKeepsItsAttributes) {
  const std::wstring folder = volume.Path(L"folder");
  ASSERT_TRUE(volume.SetAttributes(L"folder", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(ForceDeleteFile(test::ExactStream(volume, L"folder", L"f")));
  EXPECT_FALSE(Exists(folder + L":f"));
  ExpectAttributes(folder, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(Removal, ReadOnlyFileIsDeleted) {
  ASSERT_TRUE(volume.SetAttributes(L"host.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(ForceDeleteFile(test::Exact(volume, L"host.txt")));
  EXPECT_FALSE(Exists(volume.Path(L"host.txt")));
}

TEST_F(Removal, WhatIsHeldOpenWithoutDeleteSharingStaysWithItsAttributes) {
  const std::wstring host = volume.Path(L"host.txt");
  ASSERT_TRUE(volume.SetAttributes(L"host.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  {
    // Sharing only read makes the deletion collide with this handle, while the ReadStream below
    // can still open the stream.
    ScopedHandle held(host + L":s1", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(held.valid()) << held.error();
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ForceDeleteFile(test::ExactStream(volume, L"host.txt", L"s1")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(volume.ReadStream(L"host.txt", L"s1"), "one");
    ExpectAttributes(host, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  }
  {
    // This handle is on the file's main content rather than on a stream, and the whole file is
    // what gets deleted.
    ScopedHandle held(host, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(held.valid()) << held.error();
    EXPECT_FALSE(ForceDeleteFile(test::Exact(volume, L"host.txt")));
    EXPECT_TRUE(Exists(host));
    ExpectAttributes(host, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  }
}

TEST_F(Removal, ListedStreamOutcomes) {
  const std::wstring host = volume.Path(L"host.txt");
  // On a file of its own: Wine checks sharing per file, not per stream as NTFS does.
  ASSERT_TRUE(volume.WriteFile(L"held.txt", "held"));
  ASSERT_TRUE(volume.WriteStream(L"held.txt", L"h", "held stream"));
  // Declared outside the loop so that the handle is still open when the held.txt:h row is reached.
  ScopedHandle held(volume.Path(L"held.txt:h"), GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(held.valid()) << held.error();
  struct Case {
    ExactPath stream;
    StreamRemoval expected;
  };
  // The order matters: a Gone row for s1 or f holds only because the row before it deleted that
  // stream.
  const std::vector<Case> cases = {
      {test::ExactStream(volume, L"host.txt", L"s1"), StreamRemoval::Deleted},
      {test::ExactStream(volume, L"host.txt", L"s1"), StreamRemoval::Gone},  // the same row twice
      {test::ExactStream(volume, L"held.txt", L"h"), StreamRemoval::Failed},
      {test::ExactStream(volume, L"folder", L"f"), StreamRemoval::Deleted},
      {test::ExactStream(volume, L"folder", L"f"), StreamRemoval::Gone},
      {test::ExactStream(volume, L"missing.txt", L"s"), StreamRemoval::Gone},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(RemoveListedStream(cases[i].stream), cases[i].expected)
        << "i: " << i << ", path: " << test::Narrow(cases[i].stream.Win32());
  }
}

}  // namespace
}  // namespace tessaline
