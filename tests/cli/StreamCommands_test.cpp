// unblock, delete, extract and add driven as a process on real NTFS volumes: what they change,
// what they print, and their exit statuses and problem lines.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/win32.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

// Each test mounts a scratch NtfsVolume, seeds it with files and named streams, runs the command
// through RunCli with paths built by Path, then compares status, output and error text. What
// changed on disk is read back through the volume helpers or system calls, so a command's own
// report is never the sole evidence. Within a test the runs are ordered: later ones rely on what
// earlier ones left. In these cases status 1 goes with an operand that failed while being worked
// on, and 2 with one that was refused.
constexpr char kZoneRecord[] = "[ZoneTransfer]\r\nZoneId=3\r\n";

// Asks for the attributes of "host:stream". Any failure counts as absent, a missing host included,
// so a false result alone does not prove that the host survived.
bool HasStream(const NtfsVolume& volume, std::wstring_view host, std::wstring_view stream) {
  std::wstring path = volume.Path(host) + L":" + std::wstring(stream);
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The command line takes narrow strings. `relative` may carry a stream suffix, as in "h.txt:one".
std::string Path(const NtfsVolume& volume, std::wstring_view relative) {
  return Narrow(volume.Path(relative));
}

TEST(CliUnblock, RemovesOnlyZoneRecordsAndKeepsAttributes) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"u\\deep"));
  for (const wchar_t* file : {L"u\\a.txt", L"u\\b.txt", L"u\\deep\\d.txt"}) {
    ASSERT_TRUE(volume.WriteFile(file, "x"));
    ASSERT_TRUE(volume.WriteStream(file, L"Zone.Identifier", kZoneRecord));
  }
  // A second stream on the same host shows that unblock removes the zone record alone and not
  // whatever else the file carries.
  ASSERT_TRUE(volume.WriteStream(L"u\\a.txt", L"keep", "k"));
  ASSERT_TRUE(volume.WriteFile(L"u\\c.txt", "x"));
  // Right name, wrong content: this stream must stay out of every listing and total below, which
  // is why the dry run counts 3 (a, b, d) and not 4.
  ASSERT_TRUE(volume.WriteStream(L"u\\c.txt", L"Zone.Identifier", "no marker here"));
  // Set after the seeding writes. Unblock then has to remove a stream from a read-only file and
  // leave both bits as they were.
  ASSERT_TRUE(volume.SetAttributes(L"u\\a.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

  const CliRun dry = RunCli({"unblock", Path(volume, L"u"), "--recurse", "--dry-run"});
  EXPECT_EQ(0, dry.status) << dry.err;
  EXPECT_EQ("N:\\u\\a.txt:Zone.Identifier\nN:\\u\\b.txt:Zone.Identifier\n"
            "N:\\u\\deep\\d.txt:Zone.Identifier\nWould remove 3 zone records\n",
            dry.out);
  EXPECT_TRUE(HasStream(volume, L"u\\a.txt", L"Zone.Identifier")) << "a dry run changes nothing";

  // Without --recurse just a.txt and b.txt are reached, so the total is 2 and deep\d.txt keeps its
  // record for the last run.
  const CliRun folder = RunCli({"unblock", Path(volume, L"u")});
  EXPECT_EQ(0, folder.status) << folder.err;
  EXPECT_EQ("N:\\u\\a.txt:Zone.Identifier\nN:\\u\\b.txt:Zone.Identifier\nRemoved 2 zone records\n",
            folder.out);
  EXPECT_FALSE(HasStream(volume, L"u\\a.txt", L"Zone.Identifier"));
  EXPECT_FALSE(HasStream(volume, L"u\\b.txt", L"Zone.Identifier"));
  EXPECT_TRUE(HasStream(volume, L"u\\a.txt", L"keep"));
  EXPECT_TRUE(HasStream(volume, L"u\\c.txt", L"Zone.Identifier")) << "not a zone record";
  EXPECT_TRUE(HasStream(volume, L"u\\deep\\d.txt", L"Zone.Identifier")) << "no --recurse";
  const DWORD attributes = GetFileAttributesW(volume.Path(L"u\\a.txt").c_str());
  // FILE_ATTRIBUTE_SYSTEM is in the mask though it was never set, so a command that turned it on
  // would fail here. Bits outside the mask are ignored.
  EXPECT_EQ(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
            attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

  // One good and one missing operand: the good one is still processed and counted, in the
  // singular, while the missing one makes the status 1.
  const CliRun file =
      RunCli({"unblock", Path(volume, L"u\\deep\\d.txt"), Path(volume, L"u\\no.txt")});
  EXPECT_EQ(1, file.status);
  EXPECT_EQ("N:\\u\\deep\\d.txt:Zone.Identifier\nRemoved 1 zone record\n", file.out);
  EXPECT_EQ("tessaline-cli: N:\\u\\no.txt: error 2: The system cannot find the file specified.\n",
            file.err);
  EXPECT_FALSE(HasStream(volume, L"u\\deep\\d.txt", L"Zone.Identifier"));
}

TEST(CliDelete, RemovesNamedStreamsAndReportsTheMissing) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"one", "1"));
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"two", "2"));
  // A read-only host must not stop the deletion, and the bit has to be there again afterwards.
  ASSERT_TRUE(volume.SetAttributes(L"h.txt", FILE_ATTRIBUTE_READONLY));
  const std::string one = Path(volume, L"h.txt:one");
  const std::string missing = Path(volume, L"h.txt:nope");

  const CliRun dry = RunCli({"delete", one, "--dry-run"});
  EXPECT_EQ(0, dry.status);
  EXPECT_EQ(one + "\n", dry.out);
  EXPECT_TRUE(HasStream(volume, L"h.txt", L"one"));

  // The missing stream comes first on purpose: `one` can be gone afterwards only if the run
  // carried on past the failure.
  const CliRun run = RunCli({"delete", missing, one});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(one + "\n", run.out);
  EXPECT_EQ("tessaline-cli: " + missing + ": error 2: The system cannot find the file specified.\n",
            run.err);
  EXPECT_FALSE(HasStream(volume, L"h.txt", L"one"));
  EXPECT_TRUE(HasStream(volume, L"h.txt", L"two"));
  EXPECT_EQ(DWORD{FILE_ATTRIBUTE_READONLY},
            GetFileAttributesW(volume.Path(L"h.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(CliExtract, CopiesToAFileOrStandardOutputExactly) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  // The length is explicit because the literal holds a NUL; without it the string would end after
  // 6 bytes. 4 letters, CR LF, NUL, 6 letters and 0xff make 14. Newline translation, a stop at NUL
  // or a character conversion would each show as a difference.
  const std::string bytes("line\r\n\0binary\xff", 14);
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"s", bytes));
  const std::string stream = Path(volume, L"h.txt:s");

  const CliRun out = RunCli({"extract", stream, "-o", "-"});
  EXPECT_EQ(0, out.status) << out.err;
  // Exact equality also proves that no path or summary line is mixed into the data, unlike the
  // copy to a file below, which prints its destination.
  EXPECT_EQ(bytes, out.out);

  const CliRun file = RunCli({"extract", stream, "-o", Path(volume, L"copy.bin")});
  EXPECT_EQ(0, file.status) << file.err;
  EXPECT_EQ("N:\\copy.bin\n", file.out);
  EXPECT_EQ(bytes, volume.ReadStream(L"copy.bin", L""));

  const CliRun missing = RunCli({"extract", Path(volume, L"h.txt:gone"), "-o", "-"});
  EXPECT_EQ(1, missing.status);
  EXPECT_EQ("", missing.out);
  EXPECT_NE(std::string::npos, missing.err.find("h.txt:gone: error 2: ")) << missing.err;
}

TEST(CliExtract, AFullVolumeKeepsNoPartialCopy) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  // 8 MiB, well above the 2 MiB given back below, so the copy cannot fit.
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"big", std::string(8 << 20, 'b')));
  ASSERT_TRUE(volume.WriteFile(L"out.bin", "an earlier file"));
  // Fill the volume, then give back a little: the copy starts and runs out of room part-way.
  const int fd = open(volume.PosixPath(L"filler").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  const std::string chunk(1 << 20, 'f');
  off_t filled = 0;
  // Adds what write really accepted, since the last writes before the volume is full may be short.
  // The loop ends on 0 or on the error for no space.
  for (ssize_t n = 0; (n = write(fd, chunk.data(), chunk.size())) > 0;) filled += n;
  // Shrinks the filler by 2 MiB: 50 MiB written would become 48 MiB. The condition keeps the
  // length from going negative on a volume that took 2 MiB or less.
  ASSERT_EQ(0, ftruncate(fd, filled > (2 << 20) ? filled - (2 << 20) : 0));
  close(fd);

  const CliRun run =
      RunCli({"extract", Path(volume, L"h.txt:big"), "-o", Path(volume, L"out.bin")});
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("N:\\out.bin: error 112: There is not enough space"))
      << run.err;
  EXPECT_EQ("an earlier file", volume.ReadStream(L"out.bin", L""));
  // The exact list shows that the failed copy left no temporary file beside the old output.
  EXPECT_EQ(volume.FolderNames(L""), (std::vector<std::string>{"filler", "h.txt", "out.bin"}));
}

TEST(CliExtract, ALinkAtTheOutputNameIsReplacedNeverFollowed) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"s", "stream bytes"));
  ASSERT_TRUE(volume.WriteFile(L"victim.txt", "not to be touched"));
  std::filesystem::create_symlink(volume.PosixPath(L"victim.txt"), volume.PosixPath(L"out.bin"));
  // Confirms that the volume really holds a link; otherwise the checks after the run would prove
  // nothing about following one.
  ASSERT_TRUE(std::filesystem::is_symlink(volume.PosixPath(L"out.bin")));

  const CliRun run = RunCli({"extract", Path(volume, L"h.txt:s"), "-o", Path(volume, L"out.bin")});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("not to be touched", volume.ReadStream(L"victim.txt", L""));
  EXPECT_FALSE(std::filesystem::is_symlink(volume.PosixPath(L"out.bin")));
  EXPECT_EQ("stream bytes", volume.ReadStream(L"out.bin", L""));
  EXPECT_EQ(volume.FolderNames(L""), (std::vector<std::string>{"h.txt", "out.bin", "victim.txt"}));
}

// What stands at an output name decides how extract writes there: a device, a FIFO or a terminal
// is written into and stays what it is; a directory or a socket is refused before anything is
// read; "-" and /dev/stdout are standard output. Device nodes are made by mknod, as root.
TEST(CliExtract, DevicesFifosAndTerminalsAreWrittenIntoNeverReplaced) {
  ASSERT_EQ(0u, geteuid()) << "device nodes need root, which the tests run as";
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"s", "stream bytes"));
  const std::string stream = Path(volume, L"h.txt:s");
  // mkdtemp writes the chosen name over the X's, so the string must be modifiable, and `folder`
  // holds the real path from then on.
  std::string folder = (std::filesystem::temp_directory_path() / "tessaline-out-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(folder.data()));
  // Uses lstat so that a link put in a node's place shows as a link and not as its target. Gives
  // just the file type bits, or 0 if nothing is there.
  const auto kind = [](const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
  };

  // A null device of the test's own, so /dev/null itself is never at stake.
  const std::string null = folder + "/null";
  ASSERT_EQ(0, mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)));
  CliRun run = RunCli({"extract", stream, "-o", null});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(static_cast<mode_t>(S_IFCHR), kind(null)) << "still the device";

  // A FIFO with a reader gets the bytes.
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string received;
  // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread
  // while RunCli waits for the writer. It reads until the writing end is closed.
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  run = RunCli({"extract", stream, "-o", fifo});
  // Must come before `received` is looked at: the thread fills it, and joining is the only
  // synchronisation.
  reader.join();
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("stream bytes", received);
  EXPECT_EQ(static_cast<mode_t>(S_IFIFO), kind(fifo));

  // A terminal: the bytes arrive on its other side.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The other side of the terminal cannot be opened until it has been granted and unlocked.
  ASSERT_EQ(0, grantpt(master));
  ASSERT_EQ(0, unlockpt(master));
  const std::string terminal = ptsname(master);
  run = RunCli({"extract", stream, "-o", terminal});
  EXPECT_EQ(0, run.status) << run.err;
  char echoed[64] = {};
  // "stream bytes" is 12 bytes and has no newline, which a terminal's output processing could
  // expand to CR LF.
  EXPECT_EQ(12, read(master, echoed, sizeof echoed));
  EXPECT_EQ("stream bytes", std::string(echoed, 12));
  EXPECT_EQ(static_cast<mode_t>(S_IFCHR), kind(terminal));
  close(master);

  // Standard output by either name.
  for (const char* name : {"-", "/dev/stdout"}) {
    run = RunCli({"extract", stream, "-o", name});
    EXPECT_EQ(0, run.status) << name << ": " << run.err;
    EXPECT_EQ("stream bytes", run.out) << name;
  }

  // Nothing a copy can be written into: refused, left as it was.
  const std::string socketPath = folder + "/socket";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding creates the socket's node in the folder; nothing needs to listen for the refusal to be
  // tested.
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  for (const std::string& refused : {folder, socketPath}) {
    const mode_t before = kind(refused);
    run = RunCli({"extract", stream, "-o", refused});
    EXPECT_EQ(2, run.status) << refused;
    EXPECT_NE(std::string::npos, run.err.find(": not a file, a device or a pipe")) << run.err;
    EXPECT_EQ(before, kind(refused));
  }
  close(listener);
  std::filesystem::remove_all(folder);
}

TEST(CliAdd, WritesFromStandardInputOrAFileAndKeepsTheOldStreamOnFailure) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"old", "keep me"));
  // A user's own stream with the name an earlier spool had.
  ASSERT_TRUE(volume.WriteStream(L"h.txt", L"tessaline.PARTIAL", "mine"));
  // Explicit length again, to keep the trailing NUL: 4 + 2 + 5 + 1 = 12.
  const std::string input("from\r\nstdin\0", 12);

  const CliRun in = RunCli({"add", Path(volume, L"h.txt:new"), "-"}, input);
  EXPECT_EQ(0, in.status) << in.err;
  EXPECT_EQ(Path(volume, L"h.txt:new") + "\n", in.out);
  EXPECT_EQ(input, volume.ReadStream(L"h.txt", L"new"));

  ASSERT_TRUE(volume.WriteFile(L"src.bin", "file bytes"));
  const CliRun file = RunCli({"add", Path(volume, L"h.txt:old"), Path(volume, L"src.bin")});
  EXPECT_EQ(0, file.status) << file.err;
  EXPECT_EQ("file bytes", volume.ReadStream(L"h.txt", L"old"));

  // The problem line names the source, not the target, and the target still holds the bytes of the
  // previous run.
  const CliRun missing = RunCli({"add", Path(volume, L"h.txt:old"), Path(volume, L"none.bin")});
  EXPECT_EQ(1, missing.status);
  EXPECT_EQ("tessaline-cli: N:\\none.bin: error 2: The system cannot find the file specified.\n",
            missing.err);
  EXPECT_EQ("file bytes", volume.ReadStream(L"h.txt", L"old"));

  // On NTFS, creating "absent.txt:s" would normally create absent.txt as well, so the command has
  // to notice the missing host itself.
  const CliRun noHost = RunCli({"add", Path(volume, L"absent.txt:s"), "-"}, "x");
  EXPECT_EQ(1, noHost.status);
  EXPECT_FALSE(std::filesystem::exists(volume.PosixPath(L"absent.txt"))) << "no host is made";
  const CliRun refused = RunCli({"add", Path(volume, L"h.txt:a/b"), "-"}, "x");
  EXPECT_EQ(2, refused.status);
  EXPECT_EQ("mine", volume.ReadStream(L"h.txt", L"tessaline.PARTIAL"));
  // Exact list: no spool remains, the refused "a/b" left nothing, and the user's tessaline.PARTIAL
  // is still there.
  EXPECT_EQ(volume.StreamNames(L"h.txt"),
            (std::vector<std::string>{"new", "old", "tessaline.PARTIAL"}));
  EXPECT_EQ(volume.FolderNames(L""), (std::vector<std::string>{"h.txt", "src.bin"}));
}

}  // namespace
}  // namespace tessaline::test
