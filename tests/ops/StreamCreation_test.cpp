// Stream creation on a real NTFS volume: whole copies, replaced streams, refused names and
// sources, and an existing stream left alone when the source cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ops/StreamCreation.h"
#include "platform/win32.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline {
namespace {

using test::NtfsVolume;
using test::ScopedHandle;

class Creation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(volume.Ok());
    ASSERT_TRUE(volume.WriteFile(L"host.txt", "host content"));
    ASSERT_TRUE(volume.WriteStream(L"host.txt", L"existing", "old stream"));
    ASSERT_TRUE(volume.WriteFile(L"join.bin", "joined bytes"));
    ASSERT_TRUE(volume.WriteFile(L"empty.bin", ""));
    ASSERT_TRUE(volume.MakeDir(L"folder"));
  }
  bool Create(std::wstring_view host, std::wstring_view join, const std::wstring& name) {
    return CreateStreamFromFile(volume.Path(host), volume.Path(join), name);
  }
  bool StreamExists(const std::wstring& name) {
    return GetFileAttributesW(volume.Path(L"host.txt:" + name).c_str()) !=
           INVALID_FILE_ATTRIBUTES;
  }
  NtfsVolume volume;
};

TEST_F(Creation, CopiesTheWholeFileIntoTheNamedStream) {
  struct Case {
    std::wstring join;
    std::wstring name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {L"join.bin", L"new", "joined bytes"},
      {L"empty.bin", L"empty", ""},
      {L"join.bin", L"existing", "joined bytes"},  // replaced without a question
      {L"join.bin", L" a b", "joined bytes"},       // blanks in front and inside are kept
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(Create(L"host.txt", cases[i].join, cases[i].name)) << "i: " << i;
    EXPECT_EQ(volume.ReadStream(L"host.txt", cases[i].name), cases[i].expected) << "i: " << i;
  }
  EXPECT_EQ(volume.ReadStream(L"host.txt", L""), "host content");
  // The scan lists folders' streams too; the copy itself attaches to them as well.
  EXPECT_TRUE(Create(L"folder", L"join.bin", L"f"));
  EXPECT_EQ(volume.ReadStream(L"folder", L"f"), "joined bytes");
}

TEST_F(Creation, NamesThatAddressAnotherPathOrTheHostsOwnDataAreRefused) {
  // A separator would make host:name another path; an empty name, or one before a type, is the
  // file's own content.
  for (const std::wstring name : {L"", L"a\\b", L"..\\x", L"a/b", L":$DATA"}) {
    EXPECT_FALSE(Create(L"host.txt", L"join.bin", name)) << test::Narrow(name);
  }
  EXPECT_EQ(volume.ReadStream(L"host.txt", L""), "host content");
  // Blanks and dots alone are names like any other: the stream's exact path keeps them, so the
  // copy lands in that stream and the host's content stays.
  for (const std::wstring name : {L"   ", L". .", L"x."}) {
    EXPECT_TRUE(Create(L"host.txt", L"join.bin", name)) << test::Narrow(name);
    EXPECT_EQ(volume.ReadStream(L"host.txt", name), "joined bytes") << test::Narrow(name);
  }
  EXPECT_EQ(volume.ReadStream(L"host.txt", L""), "host content");
  const std::vector<std::string> streams = volume.StreamNames(L"host.txt");
  EXPECT_EQ(std::find(streams.begin(), streams.end(), "x"), streams.end()) << "no stream x";
  for (const std::wstring name : {L" a", L"a:b", L"x:$DATA", L".x"}) {
    EXPECT_TRUE(IsUsableStreamName(name)) << test::Narrow(name);
  }
}

TEST_F(Creation, SourceThatCannotBeReadLeavesTheExistingStream) {
  EXPECT_FALSE(Create(L"host.txt", L"missing.bin", L"existing"));
  {
    // Held open for writing without read sharing: the open for reading is refused.
    ScopedHandle held(volume.Path(L"join.bin"), GENERIC_WRITE, 0);
    ASSERT_TRUE(held.valid()) << held.error();
    EXPECT_FALSE(Create(L"host.txt", L"join.bin", L"existing"));
  }
  EXPECT_FALSE(Create(L"missing.txt\\x", L"join.bin", L"existing"));
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"existing"), "old stream");
}

}  // namespace
}  // namespace tessaline
