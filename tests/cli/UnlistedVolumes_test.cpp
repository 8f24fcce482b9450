// NTFS volumes whose named streams cannot be listed, as a desktop mounts a drive (ntfs-3g
// without its Windows stream interface): every command refuses them with the remedy, and the
// remedy's command, run as the user would run it, makes the streams listable.
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/StreamListing.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {
namespace {

std::string Path(const NtfsVolume& volume, std::wstring_view relative) {
  return Narrow(volume.Path(relative));
}

// What follows "tessaline-cli: <path>: " for a volume mounted at `point` from `image`.
std::string Refusal(const std::string& point, const std::string& image, const std::string& how,
                    const std::string& quotedPoint) {
  return "The volume " + point + " (" + image + ") is NTFS, " + how +
         ", so its named streams cannot be listed. List them as it is mounted, read-only, with "
         "scan --raw, or mount it again: sudo umount " + quotedPoint + " && sudo mkdir -p " +
         quotedPoint + " && sudo ntfs-3g -o streams_interface=windows " + image + " " +
         quotedPoint + "\n";
}

// The volume's image: the folder above its mount folder holds it.
std::string ImageOf(const NtfsVolume& volume) {
  return std::filesystem::path(volume.PosixPath(L"")).parent_path().string() + "/volume.img";
}

TEST(CliUnlistedVolume, EveryCommandRefusesItWithBothRemedies) {
  // The streams stay where the interface keeps them: nothing may be created beside them.
  NtfsVolume volume({.streams = "xattr"});
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  const std::string hidden = "hidden data";
  ASSERT_EQ(0, setxattr(volume.PosixPath(L"h.txt").c_str(), "user.s", hidden.data(),
                        hidden.size(), 0));

  // As every command asks first; it also renews what the volume queries know of a device number
  // an earlier volume of this process had.
  ASSERT_TRUE(VolumeWithoutStreamListing(volume.Root()).has_value());
  wchar_t fileSystem[32] = {};
  ASSERT_TRUE(GetVolumeInformationW(volume.Root().c_str(), nullptr, 0, nullptr, nullptr, nullptr,
                                    fileSystem, 32));
  EXPECT_NE(std::wstring(fileSystem), L"NTFS") << "the NTFS check refuses it";

  const std::string point = volume.PosixPath(L"");
  const std::string remedy =
      Refusal(point, ImageOf(volume), "mounted without ntfs-3g's Windows stream interface", point);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"scan", Path(volume, L"")}, Path(volume, L"")},
      {{"unblock", Path(volume, L"h.txt")}, Path(volume, L"h.txt")},
      {{"delete", Path(volume, L"h.txt:s")}, Path(volume, L"h.txt:s")},
      {{"extract", Path(volume, L"h.txt:s"), "-o", "-"}, Path(volume, L"h.txt:s")},
      {{"add", Path(volume, L"h.txt:s"), "-"}, Path(volume, L"h.txt:s")},
  };
  for (const auto& [arguments, named] : cases) {
    const CliRun run = RunCli(arguments, "new");
    EXPECT_EQ(2, run.status) << arguments[0];
    EXPECT_EQ("", run.out) << arguments[0];
    EXPECT_EQ("tessaline-cli: " + named + ": " + remedy, run.err) << arguments[0];
  }
  char value[64] = {};
  ASSERT_EQ(static_cast<ssize_t>(hidden.size()),
            getxattr(volume.PosixPath(L"h.txt").c_str(), "user.s", value, sizeof value));
  EXPECT_EQ(hidden, std::string(value, hidden.size()));
  EXPECT_EQ(volume.FolderNames(L""), std::vector<std::string>{"h.txt"}) << "no file \"h.txt:s\"";

  // The raw reader the refusal names lists the stream as the volume is mounted.
  const CliRun raw = RunCli({"scan", Path(volume, L""), "--raw", "--format", "csv"});
  EXPECT_EQ(0, raw.status) << raw.err;
  EXPECT_NE(std::string::npos, raw.out.find(",s,")) << raw.out;
}

// ntfs-3g's other interfaces that list nothing: "none" hides the streams, "openxattr" (meant
// for another system) keeps them as attributes without a prefix and answers the stream list
// with "no data", which must not be read as "no streams".
TEST(CliUnlistedVolume, EveryInterfaceButWindowsIsRefused) {
  for (const std::string streams : {"none", "openxattr"}) {
    SCOPED_TRACE(streams);
    NtfsVolume volume({.streams = streams});
    ASSERT_TRUE(volume.Ok());
    const std::string point = volume.PosixPath(L"");
    const CliRun run = RunCli({"scan", Path(volume, L"")});
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("tessaline-cli: " + Path(volume, L"") + ": " +
                  Refusal(point, ImageOf(volume),
                          "mounted without ntfs-3g's Windows stream interface", point),
              run.err);
  }
}

// Runs `command` with /bin/sh in `folder`, a `sudo` that runs its arguments first in PATH (the
// tests run as root; a real sudo would ask for a password). Returns the shell's status.
int RunAsUser(const std::string& command, const std::string& folder) {
  const std::string bin = folder + "/bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin + "/sudo") << "#!/bin/sh\nexec \"$@\"\n";
  chmod((bin + "/sudo").c_str(), 0755);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const std::string path = "PATH=" + bin + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    putenv(const_cast<char*>(path.c_str()));
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The mount folder is named after a label whoever formatted the drive chose, quotes and
// command substitutions included; the command the refusal gives is copied into a root shell.
TEST(CliUnlistedVolume, TheRefusalsCommandMountsItSoThatItsStreamsAreListed) {
  // (No ";": the test's drive map separates its entries with it.)
  const std::string label = "USB 'drive' $(touch pwned) `touch pwned` & x";
  NtfsVolume volume({.streams = "xattr", .mountName = label});
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"h.txt", "h"));
  const std::string hidden = "hidden data";
  ASSERT_EQ(0, setxattr(volume.PosixPath(L"h.txt").c_str(), "user.s", hidden.data(),
                        hidden.size(), 0));

  const CliRun refused = RunCli({"scan", Path(volume, L"")});
  ASSERT_EQ(2, refused.status) << refused.err;
  const std::string point = volume.PosixPath(L"");
  const std::string quoted = "'" + std::filesystem::path(point).parent_path().string() +
                             "/USB '\\''drive'\\'' $(touch pwned) `touch pwned` & x'";
  EXPECT_EQ("tessaline-cli: " + Path(volume, L"") + ": " +
                Refusal(point, ImageOf(volume),
                        "mounted without ntfs-3g's Windows stream interface", quoted),
            refused.err);

  const std::string lead = "mount it again: ";
  const std::string text = refused.err.substr(0, refused.err.size() - 1);  // without its newline
  const std::size_t at = text.find(lead);
  ASSERT_NE(std::string::npos, at) << text;
  const std::string command = text.substr(at + lead.size());
  const std::string shell = std::filesystem::path(point).parent_path().string() + "/shell";
  std::filesystem::create_directories(shell);
  ASSERT_EQ(0, RunAsUser(command, shell)) << command;
  EXPECT_FALSE(std::filesystem::exists(shell + "/pwned")) << "the label ran as a command";

  const CliRun scan = RunCli({"scan", Path(volume, L""), "--format", "csv"});
  EXPECT_EQ(0, scan.status) << scan.err;
  EXPECT_NE(std::string::npos, scan.out.find(",s,")) << scan.out;
  const CliRun extract = RunCli({"extract", Path(volume, L"h.txt:s"), "-o", "-"});
  EXPECT_EQ(0, extract.status) << extract.err;
  EXPECT_EQ(hidden, extract.out);
}

}  // namespace
}  // namespace tessaline::test
