// tessaline-cli under what goes wrong around it, driven as a process on real NTFS volumes: an
// output that cannot be written, a second process writing the same stream, and interrupts sent
// at points the test chooses. Every case checks the bytes on the volume afterwards.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/cli/CliProcess.h"
#include "tests/ops/Filler.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

std::string Path(const NtfsVolume& volume, std::wstring_view relative) {
  return Narrow(volume.Path(relative));
}

// The scratch files of a copy in a folder ("Tessaline-….tmp"): none may outlive the copy.
std::vector<std::string> ScratchFiles(NtfsVolume& volume, std::wstring_view folder) {
  std::vector<std::string> found;
  for (const std::string& name : volume.FolderNames(folder)) {
    if (name.starts_with("Tessaline-")) found.push_back(name);
  }
  return found;
}

// The size of the largest scratch file in the volume's root, as ntfs-3g reports it.
std::uintmax_t LargestScratchFile(NtfsVolume& volume) {
  std::uintmax_t largest = 0;
  for (const std::string& name : ScratchFiles(volume, L"")) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(volume.PosixPath(Widen(name)), ec);
    if (!ec && size > largest) largest = size;
  }
  return largest;
}

TEST(CliOutput, AnOutputThatCannotBeWrittenIsAFailure) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"d"));
  ASSERT_TRUE(volume.WriteFile(L"d\\h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"d\\h.txt", L"small", "tiny"));
  const std::string folder = Path(volume, L"d");
  struct Case {
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {{"scan", folder}},
      {{"scan", folder, "--format", "report"}},
      {{"scan", folder, "--format", "csv"}},
      {{"scan", folder, "--format", "json"}},
      // The raw engine writes through the same output.
      {{"scan", folder, "--raw"}},
      {{"scan", folder, "--raw", "--format", "csv"}},
      {{"extract", Path(volume, L"d\\h.txt:small"), "-o", "-"}},
      {{"unblock", folder, "--dry-run"}},
      {{"--help"}},
  };
  const struct {
    CliOutput output;
    const char* error;
  } outputs[] = {
      {CliOutput::DevFull, "(standard output): error 112: There is not enough space on the disk."},
      {CliOutput::ClosedPipe, "(standard output): error 232: The pipe is being closed."},
  };
  for (const auto& output : outputs) {
    for (const Case& c : cases) {
      CliChild child(c.arguments, output.output);
      ASSERT_TRUE(child.Started());
      const CliRun run = child.Wait();
      EXPECT_EQ(1, run.status) << c.arguments[0] << " " << output.error << "\n" << run.err;
      EXPECT_EQ("tessaline-cli: " + std::string(output.error) + "\n", run.err)
          << c.arguments[0];
    }
    // The removal itself is done; only its result line is lost, and that is a failure too.
    ASSERT_TRUE(volume.WriteStream(L"d\\h.txt", L"gone", "g"));
    CliChild remove({"delete", Path(volume, L"d\\h.txt:gone")}, output.output);
    const CliRun run = remove.Wait();
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_EQ("tessaline-cli: " + std::string(output.error) + "\n", run.err);
    EXPECT_EQ(volume.StreamNames(L"d\\h.txt"), std::vector<std::string>{"small"});
  }
}

TEST(CliSharing, ASecondProcessMeetsTheShareModesOfTheFirst) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"s", "old content"));
  ASSERT_TRUE(volume.WriteFile(L"src.bin", "new content"));
  const std::string refused =
      ": error 32: The process cannot access the file because it is being used by another "
      "process.\n";
  // This process holds the stream; the companion is another process.
  const struct {
    const char* what;
    DWORD access;
    DWORD share;
    bool extracts;
  } holders[] = {
      {"a writer sharing reading", GENERIC_WRITE, FILE_SHARE_READ, false},
      {"a reader sharing reading", GENERIC_READ, FILE_SHARE_READ, true},
      {"a reader sharing nothing", GENERIC_READ, 0, false},
  };
  for (const auto& holder : holders) {
    ScopedHandle held(volume.Path(L"h.txt:s"), holder.access, holder.share);
    ASSERT_TRUE(held.valid()) << held.error();
    const CliRun add = RunCli({"add", Path(volume, L"h.txt:s"), Path(volume, L"src.bin")});
    EXPECT_EQ(1, add.status) << holder.what;
    EXPECT_EQ("tessaline-cli: " + Path(volume, L"h.txt:s") + refused, add.err) << holder.what;
    const CliRun extract = RunCli({"extract", Path(volume, L"h.txt:s"), "-o", "-"});
    if (holder.extracts) {
      EXPECT_EQ(0, extract.status) << holder.what << extract.err;
      EXPECT_EQ("old content", extract.out) << holder.what;
    } else {
      EXPECT_EQ(1, extract.status) << holder.what;
      EXPECT_EQ("tessaline-cli: " + Path(volume, L"h.txt:s") + refused, extract.err)
          << holder.what;
    }
  }
  EXPECT_EQ("old content", volume.ReadStream(L"h.txt", L"s"));
  EXPECT_EQ(volume.StreamNames(L"h.txt"), std::vector<std::string>{"s"});
}

TEST(CliSharing, TwoConcurrentAddsGiveOneContentAndOneClearError) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"s", "old"));
  const std::string first(4 << 20, '1');
  CliChild running({"add", Path(volume, L"h.txt:s"), "-"});
  ASSERT_TRUE(running.Started());
  // More than a pipe holds: once written, the first run is reading, so it holds the target.
  ASSERT_TRUE(running.Write(first.substr(0, 1 << 20)));

  const CliRun second = RunCli({"add", Path(volume, L"h.txt:s"), "-"}, std::string(4 << 20, '2'));
  EXPECT_EQ(1, second.status);
  EXPECT_NE(std::string::npos, second.err.find("h.txt:s: error 32: ")) << second.err;

  ASSERT_TRUE(running.Write(first.substr(1 << 20)));
  const CliRun done = running.Wait();
  EXPECT_EQ(0, done.status) << done.err;
  EXPECT_EQ(first, volume.ReadStream(L"h.txt", L"s"));
  EXPECT_EQ(volume.StreamNames(L"h.txt"), std::vector<std::string>{"s"});
  EXPECT_EQ(ScratchFiles(volume, L""), std::vector<std::string>{});
}

TEST(CliAdd, ANearlyFullVolumeLeavesTheStreamItWouldReplace) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"s", std::string(1 << 20, 'o')));
  ASSERT_TRUE(volume.WriteFile(L"spare", std::string(2 << 20, 's')));
  Filler filler(volume.Path(L"filler"));
  ASSERT_TRUE(filler.Full());
  ASSERT_TRUE(DeleteFileW(volume.Path(L"spare").c_str()));

  const CliRun run = RunCli({"add", Path(volume, L"h.txt:s"), "-"}, std::string(4 << 20, 'n'));
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("tessaline-cli: " + Path(volume, L"h.txt:s") +
                ": error 112: There is not enough space on the disk.\n",
            run.err);
  EXPECT_EQ(std::string(1 << 20, 'o'), volume.ReadStream(L"h.txt", L"s"));
  EXPECT_EQ(volume.StreamNames(L"h.txt"), std::vector<std::string>{"s"});
  EXPECT_EQ(ScratchFiles(volume, L""), std::vector<std::string>{});
}

TEST(CliInterrupt, AnInterruptedAddLeavesTheStreamAndNoSpool) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  const struct {
    int signal;
    int status;
    bool existing;
  } cases[] = {{SIGINT, 130, true}, {SIGTERM, 143, true}, {SIGINT, 130, false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(volume.WriteStream(L"h.txt", L"s", "the old content"));
    if (!c.existing) {
      ASSERT_TRUE(DeleteFileW(volume.Path(L"h.txt:s").c_str()));
    }
    CliChild add({"add", Path(volume, L"h.txt:s"), "-"});
    ASSERT_TRUE(add.Started());
    ASSERT_TRUE(add.Write(std::string(3 << 20, 'n')));
    // The copy has gathered more than 2 MiB and waits for more input: the signal lands there.
    ASSERT_TRUE(CliChild::WaitFor(
        [&] { return LargestScratchFile(volume) >= (2u << 20); }, "a growing spool"));
    add.Signal(c.signal);
    int signal = 0;
    const CliRun run = add.Wait(&signal);
    EXPECT_EQ(0, signal) << "it ends itself";
    EXPECT_EQ(c.status, run.status) << run.err;
    EXPECT_EQ("", run.out);
    if (c.existing) {
      EXPECT_EQ("the old content", volume.ReadStream(L"h.txt", L"s")) << c.signal;
      EXPECT_EQ(volume.StreamNames(L"h.txt"), std::vector<std::string>{"s"}) << c.signal;
    } else {
      EXPECT_EQ(volume.StreamNames(L"h.txt"), std::vector<std::string>{}) << c.signal;
    }
    EXPECT_EQ(ScratchFiles(volume, L""), std::vector<std::string>{}) << c.signal;
  }
}

TEST(CliInterrupt, AnInterruptedDeleteKeepsEveryHostsAttributes) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  constexpr int kHosts = 40;
  std::vector<std::string> arguments{"delete"};
  for (int i = 0; i < kHosts; ++i) {
    const std::wstring host = L"h" + std::to_wstring(i) + L".txt";
    ASSERT_TRUE(volume.WriteFile(host, "h"));
    ASSERT_TRUE(volume.WriteStream(host, L"s", "s"));
    ASSERT_TRUE(volume.SetAttributes(host, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    arguments.push_back(Path(volume, host + L":s"));
  }
  CliChild remove(arguments);
  ASSERT_TRUE(remove.Started());
  // Once the first stream is gone the command is inside its loop; wherever the signal lands
  // from there, the item in hand is finished with its host's attributes back.
  ASSERT_TRUE(CliChild::WaitFor([&] { return volume.StreamNames(L"h0.txt").empty(); },
                                "the first removal"));
  remove.Signal(SIGINT);
  const CliRun run = remove.Wait();
  EXPECT_TRUE(run.status == 130 || run.status == 0) << run.status << run.err;
  for (int i = 0; i < kHosts; ++i) {
    const std::wstring host = L"h" + std::to_wstring(i) + L".txt";
    const DWORD attributes = GetFileAttributesW(volume.Path(host).c_str());
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
              attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) << i;
    EXPECT_EQ("h", volume.ReadStream(host, L"")) << i;
  }
}

TEST(CliTerminal, ControlCharactersInNamesReachATerminalEscapedAndJsonExact) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"d"));
  ASSERT_TRUE(volume.WriteFile(L"d\\h.txt", "h"));
  // Retitles and clears a terminal that obeys it.
  const std::string evil = "\x1b]0;pwned\x07\x1b[2J";
  ASSERT_TRUE(volume.WriteStream(L"d\\h.txt", Widen(evil), "x"));
  // A host name with a newline, as only another system writes it.
  std::ofstream(volume.PosixPath(L"d") + "/two\nlines.txt:s") << "t";
  ASSERT_EQ(volume.FolderNames(L"d"), (std::vector<std::string>{"h.txt", "two\nlines.txt"}));

  CliChild table({"scan", Path(volume, L"d"), "--format", "table"}, CliOutput::Terminal);
  ASSERT_TRUE(table.Started());
  const CliRun shown = table.Wait();
  EXPECT_EQ(std::string::npos, shown.out.find('\x1b')) << shown.out;
  EXPECT_EQ(std::string::npos, shown.out.find('\x07')) << shown.out;
  EXPECT_NE(std::string::npos, shown.out.find("\\033]0;pwned\\a\\033[2J")) << shown.out;
  EXPECT_EQ(std::string::npos, shown.out.find("two\nlines")) << shown.out;
  EXPECT_NE(std::string::npos, shown.out.find("two\\nlines.txt")) << shown.out;

  const CliRun json = RunCli({"scan", Path(volume, L"d"), "--format", "json"});
  std::vector<std::string> streams;
  for (std::size_t start = 0; start < json.out.size();) {
    const std::size_t end = json.out.find('\n', start);
    streams.push_back(nlohmann::json::parse(json.out.substr(start, end - start))["stream"]);
    start = end + 1;
  }
  EXPECT_NE(std::find(streams.begin(), streams.end(), evil), streams.end()) << json.out;
  EXPECT_EQ(volume.ReadStream(L"d\\h.txt", Widen(evil)), "x");
}

TEST(CliUnblock, OneRuleForFilesAndFoldersTheNameExactlyThenTheRecord) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"u"));
  ASSERT_TRUE(volume.WriteFile(L"u\\lower.txt", "x"));
  ASSERT_TRUE(volume.WriteStream(L"u\\lower.txt", L"zone.identifier", "[ZoneTransfer]\r\nZoneId=3\r\n"));
  for (const std::string& path : {Path(volume, L"u"), Path(volume, L"u\\lower.txt")}) {
    const CliRun run = RunCli({"unblock", path});
    EXPECT_EQ(0, run.status) << path << run.err;
    EXPECT_EQ("Removed 0 zone records\n", run.out) << path;
  }
  EXPECT_EQ(volume.StreamNames(L"u\\lower.txt"), std::vector<std::string>{"zone.identifier"});
}

}  // namespace
}  // namespace tessaline::test
