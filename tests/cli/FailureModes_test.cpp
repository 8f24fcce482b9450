// tessaline-cli under what goes wrong around it, driven as a process on real NTFS volumes: an
// output that cannot be written, a second process writing the same stream, and interrupts sent
// at points the test chooses. Every case checks the bytes on the volume afterwards.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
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

// The lines of `out`, each without its LF; a last line without one is kept as it is, so a
// caller sees that it was cut.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(out.substr(start) + "<cut>");
      break;
    }
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Every command, sent its signal while it waits on the test in the middle of its work: writing
// a result to a standard output nobody reads yet, or reading a standard input that has more to
// come. It finishes the item in hand, reports only finished items, each line whole, writes no
// summary, leaves nothing half-done, and ends with the signal's status.
TEST(CliInterrupt, EveryCommandStopsMidWayWithTheItemInHandFinished) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  // Long names make long lines: a page of output is a few dozen of them.
  const std::wstring folder = L"d" + std::wstring(150, L'x');
  ASSERT_TRUE(volume.MakeDir(folder));
  constexpr int kHosts = 120;
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
  std::vector<std::wstring> hosts;
  std::vector<std::string> deleteArguments{"delete"};
  for (int i = 0; i < kHosts; ++i) {
    hosts.push_back(folder + L"\\h" + std::to_wstring(i) + L".txt");
    ASSERT_TRUE(volume.WriteFile(hosts.back(), "h"));
    ASSERT_TRUE(volume.WriteStream(hosts.back(), L"s", "s"));
    ASSERT_TRUE(volume.WriteStream(hosts.back(), L"Zone.Identifier", zone));
    ASSERT_TRUE(volume.SetAttributes(hosts.back(), kKept));
    deleteArguments.push_back(Path(volume, hosts.back() + L":s"));
  }
  const std::string content(3 << 20, 'e');
  ASSERT_TRUE(volume.WriteFile(L"big.txt", "b"));
  ASSERT_TRUE(volume.WriteStream(L"big.txt", L"s", content));

  // The hosts that no longer have `stream`, as the command's lines name them.
  const auto without = [&](const std::wstring& stream) {
    std::set<std::string> gone;
    for (const std::wstring& host : hosts) {
      const std::vector<std::string> names = volume.StreamNames(host);
      if (std::find(names.begin(), names.end(), Narrow(stream)) == names.end()) {
        gone.insert(Path(volume, host + L":" + stream));
      }
      EXPECT_EQ(kKept, GetFileAttributesW(volume.Path(host).c_str()) & kKept) << Narrow(host);
      EXPECT_EQ("h", volume.ReadStream(host, L"")) << Narrow(host);
    }
    return gone;
  };
  const std::string scanFolder = Path(volume, folder);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    Waiting waiting;
    int signal;
    int status;
    std::size_t input = 1 << 20;  // bytes written to standard input before the wait
  };
  const std::vector<Case> cases = {
      {"scan", {"scan", scanFolder, "--format", "csv"}, Waiting::WritingOutput, SIGINT, 130},
      {"raw scan", {"scan", scanFolder, "--raw", "--format", "csv"}, Waiting::WritingOutput,
       SIGTERM, 143},
      {"unblock", {"unblock", scanFolder}, Waiting::WritingOutput, SIGINT, 130},
      {"delete", deleteArguments, Waiting::WritingOutput, SIGTERM, 143},
      {"extract", {"extract", Path(volume, L"big.txt:s"), "-o", "-"}, Waiting::WritingOutput,
       SIGINT, 130},
      {"add over a stream", {"add", Path(volume, L"big.txt:s"), "-"}, Waiting::ReadingInput,
       SIGTERM, 143},
      {"add a new stream", {"add", Path(volume, L"big.txt:new"), "-"}, Waiting::ReadingInput,
       SIGINT, 130},
      // Past what is held in memory: the input is gathered in a scratch file beside the host.
      {"add a large new stream", {"add", Path(volume, L"big.txt:new"), "-"},
       Waiting::ReadingInput, SIGTERM, 143, 6 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliChild child(c.arguments, CliOutput::HeldPipe);
    ASSERT_TRUE(child.Started());
    if (c.waiting == Waiting::ReadingInput) {
      ASSERT_TRUE(child.Write(std::string(c.input, 'n')));
    }
    ASSERT_TRUE(CliChild::WaitFor([&] { return child.IsWaiting(c.waiting); }, "a waiting child"));
    // A new stream is made only once its input has ended: never seen empty or part-filled.
    EXPECT_EQ(volume.StreamNames(L"big.txt"), std::vector<std::string>{"s"});
    child.Signal(c.signal);
    int signal = 0;
    const CliRun run = child.Wait(&signal);
    EXPECT_EQ(0, signal) << "it ends itself";
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ("", run.err) << "no problem, and no failed output, is reported";
    EXPECT_EQ(volume.FolderNames(L""), (std::vector<std::string>{"big.txt", Narrow(folder)}))
        << "no scratch file stays";
    EXPECT_EQ(content, volume.ReadStream(L"big.txt", L"s"));
    EXPECT_EQ(volume.StreamNames(L"big.txt"), std::vector<std::string>{"s"});
    const std::string what = c.what;
    if (what == "extract") {
      EXPECT_LT(run.out.size(), content.size()) << "stopped mid-way";
      EXPECT_EQ(content.substr(0, run.out.size()), run.out);
      continue;
    }
    const std::vector<std::string> lines = Lines(run.out);
    if (what == "scan" || what == "raw scan") {
      // A header and whole rows, fewer than the streams there are.
      ASSERT_FALSE(lines.empty());
      EXPECT_LT(lines.size(), static_cast<std::size_t>(kHosts) + 1) << "stopped mid-way";
      for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_FALSE(lines[i].ends_with("<cut>")) << lines[i];
      }
      // The signal broke into a write: no row was lost on the way or written twice, so what
      // arrived starts the whole run's output.
      const CliRun whole = RunCli(c.arguments);
      EXPECT_TRUE(whole.out.starts_with(run.out)) << run.out;
      EXPECT_EQ(without(L"s"), std::set<std::string>{});
      EXPECT_EQ(without(L"Zone.Identifier"), std::set<std::string>{});
    } else if (what == "unblock" || what == "delete") {
      // Exactly the items done are reported, each whole, and the command stopped mid-way.
      const std::set<std::string> gone = without(what == "unblock" ? L"Zone.Identifier" : L"s");
      const std::set<std::string> reported(lines.begin(), lines.end());
      EXPECT_EQ(gone.size(), reported.size());
      for (const std::string& line : reported) EXPECT_TRUE(gone.contains(line)) << "reported: " << line;
      for (const std::string& path : gone) EXPECT_TRUE(reported.contains(path)) << "not reported: " << path;
      EXPECT_GT(gone.size(), 0u);
      EXPECT_LT(gone.size(), static_cast<std::size_t>(kHosts)) << "stopped mid-way";
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{});
    }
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

// On a terminal every format escapes what would reorder, break or fake what is shown, and the
// backslash itself, so a name typed with a literal "\033" never reads as one holding ESC.
TEST(CliTerminal, EveryFormatEscapesLayoutControlsAndBackslashes) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"d"));
  ASSERT_TRUE(volume.WriteFile(L"d\\gpj\u202Eexe", "h"));
  ASSERT_TRUE(volume.WriteStream(L"d\\gpj\u202Eexe", L"line\u2028break", "x"));
  ASSERT_TRUE(volume.WriteStream(L"d\\gpj\u202Eexe", L"a\x1b[31mRED", "x"));
  ASSERT_TRUE(volume.WriteStream(L"d\\gpj\u202Eexe", L"a\\033[31mRED", "x"));
  for (const char* format : {"table", "csv", "json", "report"}) {
    SCOPED_TRACE(format);
    CliChild child({"scan", Path(volume, L"d"), "--format", format}, CliOutput::Terminal);
    ASSERT_TRUE(child.Started());
    const CliRun shown = child.Wait();
    EXPECT_EQ(0, shown.status) << shown.out;
    EXPECT_EQ(std::string::npos, shown.out.find('\x1b')) << shown.out;
    EXPECT_EQ(std::string::npos, shown.out.find("\u202E")) << shown.out;
    EXPECT_EQ(std::string::npos, shown.out.find("\u2028")) << shown.out;
    // JSON carries the escaped text as a string, its backslashes escaped once more.
    const auto in = [format](std::string text) {
      if (std::string(format) != "json") return text;
      std::string doubled;
      for (const char c : text) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
      return doubled;
    };
    EXPECT_NE(std::string::npos, shown.out.find(in("gpj\\342\\200\\256exe"))) << shown.out;
    // The real escape and the typed one print apart.
    EXPECT_NE(std::string::npos, shown.out.find(in("a\\033[31mRED"))) << shown.out;
    EXPECT_NE(std::string::npos, shown.out.find(in("a\\\\033[31mRED"))) << shown.out;
  }
  // A result line and a problem line on a terminal follow the same rule.
  CliChild removal({"delete", Path(volume, L"d\\gpj\u202Eexe") + ":gone"}, CliOutput::Terminal);
  ASSERT_TRUE(removal.Started());
  const CliRun problem = removal.Wait();
  EXPECT_EQ(1, problem.status);
  EXPECT_EQ(std::string::npos, problem.out.find("\u202E")) << problem.out;
  EXPECT_NE(std::string::npos, problem.out.find("gpj\\342\\200\\256exe:gone")) << problem.out;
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

// A stream of many gigabytes being hashed does not hold Ctrl+C back: the scan stops inside the
// stream, lists no row for it (its digests are not whole), and ends with the interrupt's status.
TEST(CliInterrupt, AScanStopsWhileHashingAStreamOfManyGigabytes) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"big.txt", "b"));
  ASSERT_TRUE(volume.WriteStream(L"big.txt", L"s", "x"));
  ASSERT_TRUE(volume.SetStreamSize(L"big.txt", L"s", std::uint64_t{16} << 30));
  CliChild child({"scan", Path(volume, L""), "--hash", "sha256", "--format", "csv"});
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(CliChild::WaitFor([&] { return child.BytesRead() > (std::uint64_t{64} << 20); },
                                "a child hashing the stream"));
  child.Signal(SIGINT);
  int signal = 0;
  const CliRun run = child.Wait(&signal);
  EXPECT_EQ(0, signal) << "it ends itself";
  EXPECT_EQ(130, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(std::string::npos, run.out.find("big.txt")) << run.out;
}

// Killed outright (SIGKILL, which no program can catch) while gathering a large input, in a
// scratch file beside the host: the scratch file goes with the process, and nothing else changed.
TEST(CliInterrupt, AKilledAddLeavesNoScratchFileBehind) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  const std::string content = "old";
  ASSERT_TRUE(volume.WriteFile(L"big.txt", "b"));
  ASSERT_TRUE(volume.WriteStream(L"big.txt", L"s", content));
  for (const char* stream : {"new", "s"}) {
    SCOPED_TRACE(stream);
    CliChild child({"add", Path(volume, L"big.txt:") + stream, "-"}, CliOutput::HeldPipe);
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(std::string(6 << 20, 'n')));
    ASSERT_TRUE(CliChild::WaitFor([&] { return child.IsWaiting(Waiting::ReadingInput); },
                                  "a child reading its input"));
    child.Signal(SIGKILL);
    int signal = 0;
    child.Wait(&signal);
    EXPECT_EQ(SIGKILL, signal);
    // ntfs-3g hides a removed file that is still open until the kernel has closed it.
    EXPECT_TRUE(CliChild::WaitFor(
        [&] { return volume.FolderNames(L"") == std::vector<std::string>{"big.txt"}; },
        "no scratch file left"))
        << "left: " << ::testing::PrintToString(volume.FolderNames(L""));
    EXPECT_EQ(content, volume.ReadStream(L"big.txt", L"s"));
    EXPECT_EQ(volume.StreamNames(L"big.txt"), std::vector<std::string>{"s"});
  }
}

}  // namespace
}  // namespace tessaline::test
