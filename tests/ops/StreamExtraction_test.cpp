// Extraction on a real NTFS volume: output names, whole copies in pieces, replaced copies, the
// folder made again, and no damaged copy left behind when the volume fills up.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ops/Interruption.h"
#include "ops/StreamExtraction.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "tests/ops/Filler.h"
#include "tests/support/ExactPaths.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline {
namespace {

using test::Filler;
using test::NtfsVolume;

TEST(ExtractOutputName, FileNamePartDashStreamWithForbiddenCharactersReplaced) {
  struct Case {
    std::wstring host;
    std::wstring stream;
    std::wstring expected;
  };
  const std::vector<Case> cases = {
      {L"C:\\Data\\report.txt", L"Zone.Identifier", L"report.txt - Zone.Identifier"},
      {L"C:\\Data\\Folder", L"notes", L"Folder - notes"},
      {L"C:report.txt", L"s", L"report.txt - s"},
      {L"C:\\a/b.txt", L"s", L"a_b.txt - s"},
      {L"C:\\x.txt", L"a\\..\\..\\evil", L"x.txt - a_.._.._evil"},
      {L"C:\\x.txt", L"w*i?l\"d<c>a|r/d:s", L"x.txt - w_i_l_d_c_a_r_d_s"},
      {L"C:\\x.txt", std::wstring(L"tab\tnew\nend\x1F"), L"x.txt - tab_new_end_"},
      {L"C:\\", L"root", L" - root"},
      // Trailing dots and blanks of the stream name, which Windows would drop.
      {L"C:\\h.txt", L"a.", L"h.txt - a_"},
      {L"C:\\h.txt", L" ", L"h.txt - _"},
      {L"\\\\?\\C:\\payload.", L"x. .", L"payload. - x___"},
      // What Windows reads as a device.
      {L"C:\\aux.txt", L"s", L"_aux.txt - s"},
      {L"C:\\CON", L"s", L"CON - s"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ExtractOutputName(cases[i].host, cases[i].stream), cases[i].expected)
        << "i: " << i << ", host: " << test::Narrow(cases[i].host);
  }
}

class Extraction : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(volume.Ok());
    extracts = volume.Path(L"app\\Extracts");
  }
  std::optional<std::wstring> Extract(std::wstring_view host, std::wstring_view stream) {
    return ExtractStream(test::ExactStream(volume, host, stream), extracts);
  }
  NtfsVolume volume;
  std::wstring extracts;
};

// More than one piece of the copy, and not a whole number of them.
std::string LargeContent() {
  std::string bytes(2 * (1 << 20) + 12345, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  return bytes;
}

TEST_F(Extraction, CopiesTheWholeStreamIntoTheExtractsFolderWhichItCreates) {
  const std::string large = LargeContent();
  ASSERT_TRUE(volume.WriteFile(L"big.bin", "host"));
  ASSERT_TRUE(volume.WriteStream(L"big.bin", L"payload", large));
  ASSERT_TRUE(volume.WriteFile(L"empty.txt", ""));
  ASSERT_TRUE(volume.WriteStream(L"empty.txt", L"nothing", ""));
  ASSERT_TRUE(volume.MakeDir(L"docs"));
  ASSERT_TRUE(volume.WriteStream(L"docs", L"notes", "of a folder"));
  ASSERT_FALSE(DirectoryExists(extracts));

  EXPECT_EQ(Extract(L"big.bin", L"payload"), extracts + L"\\big.bin - payload");
  EXPECT_EQ(volume.ReadStream(L"app\\Extracts\\big.bin - payload", L""), large);
  EXPECT_EQ(Extract(L"empty.txt", L"nothing"), extracts + L"\\empty.txt - nothing");
  EXPECT_TRUE(FileExists(extracts + L"\\empty.txt - nothing"));
  EXPECT_EQ(volume.ReadStream(L"app\\Extracts\\empty.txt - nothing", L""), "");
  EXPECT_EQ(Extract(L"docs", L"notes"), extracts + L"\\docs - notes");
  EXPECT_EQ(volume.ReadStream(L"app\\Extracts\\docs - notes", L""), "of a folder");
  // The source is untouched.
  EXPECT_EQ(volume.ReadStream(L"big.bin", L"payload"), large);
}

TEST_F(Extraction, LaterCopiesOfTheSameNameReplaceEarlierOnes) {
  ASSERT_TRUE(volume.MakeDir(L"one"));
  ASSERT_TRUE(volume.MakeDir(L"two"));
  ASSERT_TRUE(volume.WriteFile(L"one\\same.txt", "1"));
  ASSERT_TRUE(volume.WriteStream(L"one\\same.txt", L"s", "first, and longer"));
  ASSERT_TRUE(volume.WriteFile(L"two\\same.txt", "2"));
  ASSERT_TRUE(volume.WriteStream(L"two\\same.txt", L"s", "second"));
  const std::wstring output = extracts + L"\\same.txt - s";

  EXPECT_EQ(Extract(L"one\\same.txt", L"s"), output);
  ASSERT_TRUE(volume.WriteStream(L"one\\same.txt", L"s", "again"));
  EXPECT_EQ(Extract(L"one\\same.txt", L"s"), output);
  EXPECT_EQ(volume.ReadStream(L"app\\Extracts\\same.txt - s", L""), "again");
  EXPECT_EQ(Extract(L"two\\same.txt", L"s"), output);
  EXPECT_EQ(volume.ReadStream(L"app\\Extracts\\same.txt - s", L""), "second");
}

TEST_F(Extraction, MissingStreamGivesNothingButTheFolderIsMadeAgain) {
  // Deleted while the program runs: the next extraction makes it again before anything else.
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "a"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"gone", "x"));
  ASSERT_TRUE(DeleteFileW(volume.Path(L"a.txt:gone").c_str()));
  ASSERT_FALSE(DirectoryExists(extracts));

  EXPECT_EQ(Extract(L"a.txt", L"gone"), std::nullopt);
  EXPECT_EQ(Extract(L"missing.txt", L"s"), std::nullopt);
  EXPECT_TRUE(DirectoryExists(extracts));
  EXPECT_FALSE(FileExists(extracts + L"\\a.txt - gone"));
  EXPECT_FALSE(FileExists(extracts + L"\\missing.txt - s"));
}

// Fills the volume's free space with one file, in pieces until a write fails; the file stays
// until the object goes. Under Wine the volume is shared with the next tests, so it must go.
TEST_F(Extraction, FailedWriteKeepsTheEarlierFileAndLeavesNoTemporary) {
  ASSERT_TRUE(volume.WriteFile(L"big.bin", "host"));
  ASSERT_TRUE(volume.WriteStream(L"big.bin", L"payload", LargeContent()));
  ForceDirectories(extracts);
  ASSERT_TRUE(volume.WriteFile(L"app\\Extracts\\big.bin - payload", "an earlier copy"));
  // A little room is left, so the output is made and the copy fails part-way.
  ASSERT_TRUE(volume.WriteFile(L"spare", std::string(1 << 17, 's')));
  Filler filler(volume.Path(L"filler"));
  ASSERT_TRUE(filler.Full());
  ASSERT_TRUE(DeleteFileW(volume.Path(L"spare").c_str()));

  EXPECT_EQ(Extract(L"big.bin", L"payload"), std::nullopt);
  EXPECT_EQ(volume.ReadStream(L"app\\Extracts\\big.bin - payload", L""), "an earlier copy");
  EXPECT_EQ(volume.FolderNames(L"app\\Extracts"), std::vector<std::string>{"big.bin - payload"});
}

TEST_F(Extraction, AnInterruptedCopyKeepsTheEarlierFileAndLeavesNoTemporary) {
  ASSERT_TRUE(volume.WriteFile(L"big.bin", "host"));
  ASSERT_TRUE(volume.WriteStream(L"big.bin", L"payload", LargeContent()));
  ForceDirectories(extracts);
  ASSERT_TRUE(volume.WriteFile(L"app\\Extracts\\out.bin", "an earlier copy"));
  // The writer is the hook: the interruption comes after the first piece is written.
  int pieces = 0;
  ByteWriter interrupting = [&](const BYTE*, DWORD) {
    if (++pieces == 1) RequestInterruption();
    return true;
  };
  CopyFault fault = CopyFault::None;
  EXPECT_FALSE(CopyStreamToWriter(test::ExactStream(volume, L"big.bin", L"payload"), interrupting, fault));
  EXPECT_EQ(fault, CopyFault::Interrupted);
  EXPECT_EQ(pieces, 1);
  EXPECT_FALSE(CopyStreamToFile(test::ExactStream(volume, L"big.bin", L"payload"),
                                volume.Path(L"app\\Extracts\\out.bin"), &fault));
  EXPECT_EQ(fault, CopyFault::Interrupted);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  ClearInterruption();
  EXPECT_EQ(volume.ReadStream(L"app\\Extracts\\out.bin", L""), "an earlier copy");
  EXPECT_EQ(volume.FolderNames(L"app\\Extracts"), std::vector<std::string>{"out.bin"});
}

}  // namespace
}  // namespace tessaline
