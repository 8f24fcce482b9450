// Stream creation on a real NTFS volume: whole copies, replaced streams, refused names and
// sources, and an existing stream left byte for byte as it was whenever the copy fails: a source
// that fails part-way, a full volume, an interruption, a second writer. No stream but the target
// is ever changed, and the copy's own scratch files never stay behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ops/Interruption.h"
#include "ops/PrivateFile.h"
#include "ops/StreamCreation.h"
#include "platform/win32.h"
#include "platform/ExactPath.h"
#include "tests/ops/Filler.h"
#include "tests/support/ExactPaths.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline {
namespace {

using test::Filler;
using test::NtfsVolume;
using test::ScopedHandle;

// A source that delivers `pieces` pieces of `piece` bytes each, then fails with ERROR_READ_FAULT
// (or, with `failAfter` negative, ends) and that can request an interruption at a given piece.
struct TestSource {
  int pieces = 0;
  DWORD piece = 1 << 20;
  bool failAtEnd = true;
  int interruptAt = -1;
  int delivered = 0;
  ByteReader Reader() {
    return [this](BYTE* buffer, DWORD count, DWORD& got) {
      got = 0;
      if (delivered == interruptAt) RequestInterruption();
      if (delivered == pieces) {
        if (failAtEnd) SetLastError(ERROR_READ_FAULT);
        return !failAtEnd;
      }
      got = std::min(count, piece);
      std::fill(buffer, buffer + got, static_cast<BYTE>('a' + delivered % 26));
      ++delivered;
      return true;
    };
  }
};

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
    return CreateStreamFromFile(test::ExactStream(volume, host, name), test::Exact(volume, join));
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
      {L"empty.bin", L"existing", ""},             // and cut to a shorter content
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

TEST_F(Creation, FailuresLeaveTheTargetAndEveryOtherStreamByteForByte) {
  // A user's own streams named like a spool, in any case, are none of the copy's business.
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"Tessaline.partial", "mine"));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"tessaline.PARTIAL", "mine too"));
  const std::vector<std::string> streams = volume.StreamNames(L"host.txt");
  const std::vector<std::string> files = volume.FolderNames(L"");
  struct Case {
    const char* what;
    std::wstring name;
    TestSource source;
    CopyFault fault;
    DWORD error;
  };
  std::vector<Case> cases = {
      {"source fails part-way", L"existing", {.pieces = 3}, CopyFault::Source, ERROR_READ_FAULT},
      {"source fails part-way, new stream", L"new", {.pieces = 2}, CopyFault::Source,
       ERROR_READ_FAULT},
      {"interrupted while gathering", L"existing",
       {.pieces = 4, .failAtEnd = false, .interruptAt = 2}, CopyFault::Interrupted,
       ERROR_OPERATION_ABORTED},
      {"interrupted, new stream", L"new", {.pieces = 4, .failAtEnd = false, .interruptAt = 1},
       CopyFault::Interrupted, ERROR_OPERATION_ABORTED},
  };
  for (Case& c : cases) {
    ClearInterruption();
    CopyFault fault = CopyFault::None;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CreateStreamFromReader(test::ExactStream(volume, L"host.txt", c.name), c.source.Reader(), fault))
        << c.what;
    EXPECT_EQ(fault, c.fault) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(volume.ReadStream(L"host.txt", L"existing"), "old stream") << c.what;
    EXPECT_EQ(volume.StreamNames(L"host.txt"), streams) << c.what;
    EXPECT_EQ(volume.FolderNames(L""), files) << c.what;
  }
  ClearInterruption();
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"Tessaline.partial"), "mine");
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"tessaline.PARTIAL"), "mine too");

  // A second writer of the stream is refused until the first is done, and changes nothing.
  {
    ScopedHandle writer(volume.Path(L"host.txt:existing"), GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_TRUE(writer.valid()) << writer.error();
    TestSource source{.pieces = 1, .failAtEnd = false};
    CopyFault fault = CopyFault::None;
    EXPECT_FALSE(CreateStreamFromReader(test::ExactStream(volume, L"host.txt", L"existing"), source.Reader(),
                                        fault));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(source.delivered, 0) << "refused before the source is read";
  }
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"existing"), "old stream");
  EXPECT_EQ(volume.StreamNames(L"host.txt"), streams);

  TestSource whole{.pieces = 3, .piece = 1000, .failAtEnd = false};
  CopyFault fault = CopyFault::None;
  EXPECT_TRUE(CreateStreamFromReader(test::ExactStream(volume, L"host.txt", L"existing"), whole.Reader(), fault));
  EXPECT_EQ(fault, CopyFault::None);
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"existing"),
            std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));
  EXPECT_EQ(volume.StreamNames(L"host.txt"), streams);
  EXPECT_EQ(volume.FolderNames(L""), files);
}

TEST_F(Creation, AFullVolumeLeavesTheStreamItReplaces) {
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"existing", std::string(3 << 20, 'o')));
  ASSERT_TRUE(volume.WriteFile(L"source.bin", std::string(6 << 20, 'n')));
  const std::vector<std::string> streams = volume.StreamNames(L"host.txt");
  // Room for the new content once, but not for it and the old content's copy beside it; then
  // room for nothing at all.
  for (const int spareMiB : {8, 0}) {
    ASSERT_TRUE(volume.WriteFile(L"spare", std::string(static_cast<std::size_t>(spareMiB) << 20, 's')));
    Filler filler(volume.Path(L"filler"));
    ASSERT_TRUE(filler.Full());
    ASSERT_TRUE(DeleteFileW(volume.Path(L"spare").c_str()));

    EXPECT_FALSE(Create(L"host.txt", L"source.bin", L"existing")) << spareMiB;
    TestSource source{.pieces = 6, .failAtEnd = false};
    CopyFault fault = CopyFault::None;
    EXPECT_FALSE(CreateStreamFromReader(test::ExactStream(volume, L"host.txt", L"existing"), source.Reader(),
                                        fault))
        << spareMiB;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL)) << spareMiB;
    EXPECT_EQ(volume.ReadStream(L"host.txt", L"existing"), std::string(3 << 20, 'o')) << spareMiB;
    EXPECT_EQ(volume.StreamNames(L"host.txt"), streams) << spareMiB;
    EXPECT_EQ(volume.FolderNames(L""),
              (std::vector<std::string>{"empty.bin", "filler", "folder", "host.txt", "join.bin",
                                        "source.bin"}))
        << spareMiB;
  }
}

// Makes the target writers (counted from 1: the new content, then the old content put back)
// fail with ERROR_WRITE_FAULT once as many bytes as `failAfter` gives for their number went
// through; a fault that reaches the target, not one stopped by a check before it.
class WriteFaults {
 public:
  explicit WriteFaults(std::vector<DWORD> failAfter) : failAfter_(std::move(failAfter)) {
    WrapTargetWritesForTesting([this](ByteWriter plain) -> ByteWriter {
      const std::size_t number = writers_++;
      if (number >= failAfter_.size()) return plain;
      return [plain, after = failAfter_[number], passed = DWORD{0}](const BYTE* bytes,
                                                                   DWORD count) mutable {
        if (passed + count > after) {
          // The bytes up to the fault land, as a write cut short by the disk does.
          plain(bytes, after - passed);
          SetLastError(ERROR_WRITE_FAULT);
          return false;
        }
        passed += count;
        return plain(bytes, count);
      };
    });
  }
  ~WriteFaults() { WrapTargetWritesForTesting(nullptr); }
  int Writers() const { return static_cast<int>(writers_); }

 private:
  std::vector<DWORD> failAfter_;
  std::size_t writers_ = 0;
};

TEST_F(Creation, AWriteThatFailsPutsTheOldContentBackOrKeepsAndNamesIt) {
  const std::string old = std::string(3 << 20, 'o') + "end";
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"existing", old));
  const std::vector<std::string> files = volume.FolderNames(L"");
  constexpr DWORD kPartWay = (2 << 20) + 5;
  struct Case {
    const char* what;
    std::wstring name;
    std::vector<DWORD> failAfter;  // per target writer: the new content, then the restore
    int writers;                   // target writers opened
    int delivered;                 // pieces the source delivered
    bool restored;                 // the old content is back in the stream
    std::size_t kept;              // scratch files left, named by the copy
  };
  const std::vector<Case> cases = {
      {"replacement fails, old content put back", L"existing", {kPartWay}, 2, 5, true, 0},
      {"and putting it back fails too", L"existing", {kPartWay, 1 << 20}, 2, 5, false, 1},
      // A new stream is made only once the whole source is at hand.
      {"new stream fails, and goes", L"new", {kPartWay}, 1, 5, false, 0},
  };
  for (const Case& c : cases) {
    TestSource source{.pieces = 5, .failAtEnd = false};
    CopyFault fault = CopyFault::None;
    std::wstring keptCopy = L"stale";
    {
      WriteFaults faults(c.failAfter);
      SetLastError(0xdeadbeef);
      EXPECT_FALSE(CreateStreamFromReader(test::ExactStream(volume, L"host.txt", c.name), source.Reader(),
                                          fault, &keptCopy))
          << c.what;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT)) << c.what;
      EXPECT_EQ(faults.Writers(), c.writers) << c.what;
    }
    EXPECT_EQ(fault, CopyFault::Target) << c.what;
    EXPECT_EQ(source.delivered, c.delivered) << c.what;
    std::vector<std::string> now = volume.FolderNames(L"");
    EXPECT_EQ(now.size(), files.size() + c.kept) << c.what;
    if (c.name == L"new") {
      EXPECT_FALSE(StreamExists(L"new")) << c.what;
    } else if (c.restored) {
      EXPECT_TRUE(volume.ReadStream(L"host.txt", L"existing") == old) << c.what;
    }
    if (c.kept == 0) {
      EXPECT_EQ(now, files) << c.what;
      EXPECT_TRUE(keptCopy.empty()) << c.what;
      continue;
    }
    // The only copy of the old content stays, under the name the copy gave.
    const std::wstring shown = DisplayPath(keptCopy);
    ASSERT_EQ(FolderOf(shown), volume.Root()) << test::Narrow(keptCopy);
    EXPECT_TRUE(volume.ReadStream(shown.substr(volume.Root().size()), L"") == old) << c.what;
    EXPECT_FALSE(volume.ReadStream(L"host.txt", L"existing") == old) << c.what << ": damaged";
    ASSERT_TRUE(DeleteFileW(keptCopy.c_str()));
    ASSERT_TRUE(volume.WriteStream(L"host.txt", L"existing", old));
  }
}

TEST_F(Creation, ANewStreamNeedsRoomOnlyForItself) {
  // A full volume: no scratch file can be made and no room is left beyond what a small stream
  // takes inside its host's record.
  Filler filler(volume.Path(L"filler"));
  ASSERT_TRUE(filler.Full());
  const std::vector<std::string> files = volume.FolderNames(L"");
  TestSource tiny{.pieces = 1, .piece = 100, .failAtEnd = false};
  CopyFault fault = CopyFault::None;
  EXPECT_TRUE(CreateStreamFromReader(test::ExactStream(volume, L"host.txt", L"tiny"), tiny.Reader(), fault))
      << GetLastError();
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"tiny"), std::string(100, 'a'));
  // One that does not fit fails on the write itself, and goes again.
  TestSource large{.pieces = 2, .failAtEnd = false};
  EXPECT_FALSE(CreateStreamFromReader(test::ExactStream(volume, L"host.txt", L"large"), large.Reader(), fault));
  EXPECT_EQ(fault, CopyFault::Target);
  EXPECT_FALSE(StreamExists(L"large"));
  EXPECT_EQ(volume.FolderNames(L""), files);
}

}  // namespace
}  // namespace tessaline
