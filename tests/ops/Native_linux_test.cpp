// What only the Linux port can set up: the XDG desktop folder through the environment, and a
// source of 4 GiB made sparse through the native mount.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ops/SpecialFolder.h"
#include "ops/StreamCreation.h"
#include "platform/win32.h"
#include "tests/support/ExactPaths.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using test::NtfsVolume;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SpecialFolderLinux, DesktopIsTheXdgDesktopFolderAsADrivePath) {
  const fs::path home = fs::temp_directory_path() / ("ops-home-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / ".config");
  ScopedEnv homeEnv("HOME", home.string());
  ScopedEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv drives("TESSALINE_DRIVES", "C=/");
  const std::wstring homeOnC = L"C:" + test::Widen(home.string());
  auto windowsPath = [](std::wstring path) {
    for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
    return path;
  };

  // No desktop folder yet: nothing, so the save dialog starts in its own default folder.
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY), L"");
  fs::create_directories(home / "Desktop");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY), windowsPath(homeOnC + L"/Desktop"));

  // A renamed desktop, as user-dirs.dirs records it in a localised session.
  fs::create_directories(home / "Schreibtisch");
  std::ofstream(home / ".config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY),
            windowsPath(homeOnC + L"/Schreibtisch"));
  // Absolute, under a configuration folder of its own.
  fs::create_directories(home / "cfg");
  fs::create_directories(home / "elsewhere");
  std::ofstream(home / "cfg" / "user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"" << (home / "elsewhere").string() << "\"\n";
  {
    ScopedEnv config("XDG_CONFIG_HOME", (home / "cfg").string());
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY), windowsPath(homeOnC + L"/elsewhere"));
  }
  // A folder that no drive covers has no Windows path.
  {
    ScopedEnv unmapped("TESSALINE_DRIVES", "Q=/nonexistent-root");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY), L"");
  }
  fs::remove_all(home);
}

TEST(SpecialFolderLinux, LocalAppDataIsTheXdgDataFolderMadeWhenMissing) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"home"));
  ScopedEnv homeEnv("HOME", volume.PosixPath(L"home"));
  {
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), volume.Path(L"home\\.local\\share"));
  }
  // Only an absolute XDG_DATA_HOME counts: a relative one would name a folder under whatever the
  // current folder happens to be, so it is ignored.
  ScopedEnv data("XDG_DATA_HOME", volume.PosixPath(L"data"));
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), volume.Path(L"data"));
  ScopedEnv relative("XDG_DATA_HOME", "data");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), volume.Path(L"home\\.local\\share"));
}

// A program installed in the Unix layout cannot write beside itself in /usr/bin, so its extracts
// go to the user's data folder; any other program folder keeps them beside the program, a
// Windows user's "C:\Tools\bin\" included.
TEST(SpecialFolderLinux, ExtractsGoBesideTheProgramUnlessItIsInstalled) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  for (const wchar_t* folder : {L"tools", L"plain", L"plain\\bin", L"usr", L"usr\\bin",
                                L"usr\\share", L"usr\\share\\doc", L"usr\\share\\doc\\tessaline"})
    ASSERT_TRUE(volume.MakeDir(folder));
  ScopedEnv data("XDG_DATA_HOME", volume.PosixPath(L"data"));
  struct Case {
    std::wstring programFolder;
    std::wstring extracts;
  };
  const Case cases[] = {
      {volume.Path(L"tools\\"), volume.Path(L"tools\\Extracts")},
      {volume.Path(L"plain\\bin\\"), volume.Path(L"plain\\bin\\Extracts")},
      {volume.Path(L"usr\\bin\\"), volume.Path(L"data\\Tessaline\\Extracts")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractsFolderFor(c.programFolder), c.extracts) << test::Narrow(c.programFolder);
  }
}

TEST(StreamCreationLinux, SourcesOf4GiBOrMoreAreRefused) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"host.txt", "host"));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"existing", "old stream"));
  ASSERT_TRUE(volume.WriteFile(L"big.bin", ""));
  // ntfs-3g extends a file sparsely, so a 64 MiB volume holds it.
  const std::string big = volume.PosixPath(L"big.bin");
  ASSERT_EQ(truncate(big.c_str(), (1LL << 32) + 5), 0) << big;
  EXPECT_FALSE(CreateStreamFromFile(test::ExactStream(volume, L"host.txt", L"existing"),
                                    test::Exact(volume, L"big.bin")));
  EXPECT_EQ(volume.ReadStream(L"host.txt", L"existing"), "old stream");
}

}  // namespace
}  // namespace tessaline
