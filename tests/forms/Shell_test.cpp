// The shell actions on Linux: ShellExecuteW and ShellExecuteExW hand the target to xdg-open or
// to the file manager's properties call. Fake openers on PATH report what they were given
// through a FIFO, so each test waits for exactly one call without any timing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "forms/Services.h"
#include "platform/linux/path.h"
#include "platform/win32.h"
#include "tests/support/Deadline.h"

namespace tessaline::test {
namespace {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/forms-shell-XXXXXX";
    dir_ = mkdtemp(name);
    fs::create_directories(dir_ + "/bin");
    fs::create_directories(dir_ + "/empty");
    fs::create_directories(dir_ + "/files/with space");
    std::ofstream(dir_ + "/files/a b&c.txt") << "x";
    fifo_ = dir_ + "/calls";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    for (const char* program : {"xdg-open", "dbus-send"}) {
      const std::string path = dir_ + "/bin/" + program;
      std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"" << program << "\" \"$@\" > '" << fifo_
                          << "'\n";
      fs::permissions(path, fs::perms::owner_all);
    }
    savedPath_ = std::getenv("PATH");
    UseOpeners(true);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // Without them, PATH holds only an empty folder, so a real opener installed on the machine
  // cannot be found either.
  void UseOpeners(bool present) {
    const std::string path = present ? dir_ + "/bin:/usr/bin:/bin" : dir_ + "/empty";
    setenv("PATH", path.c_str(), 1);
  }
  // Waits for the next opener to start and returns the words it was given, one per line. The
  // FIFO is opened without waiting for a writer, so an opener that never starts fails the test
  // at the deadline instead of hanging it.
  std::string NextCall() {
    std::string words;
    const int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      ADD_FAILURE() << "cannot open " << fifo_;
      return words;
    }
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ADD_FAILURE() << "waited " << kWaitLimit.count() << " s for an opener to be started; none was";
        break;
      }
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        words.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 && (ready.revents & POLLHUP) != 0) {
        break;  // the opener wrote everything and closed its end
      }
    }
    close(fd);
    return words;
  }
  std::wstring Windows(const std::string& relative) const {
    return platform::WindowsPathFromPosix(dir_ + "/" + relative);
  }
  std::string Url(const std::string& encodedRelative) const {
    return "file://" + dir_ + "/" + encodedRelative;
  }

  std::string dir_;
  std::string fifo_;
  std::string savedPath_;
};

TEST_F(ShellTest, OpenHandsAddressesAndPathsToXdgOpen) {
  struct Case {
    std::wstring target;
    std::string expected;
  };
  const Case cases[] = {
      {L"https://example.invalid/search?q=C%3A%5Ca.txt%3AZone", "https://example.invalid/search?q=C%3A%5Ca.txt%3AZone"},
      {L"mailto:someone@example.invalid", "mailto:someone@example.invalid"},
      {Windows("files/a b&c.txt"), Url("files/a%20b%26c.txt")},
      {Windows("files/with space"), Url("files/with%20space")},
  };
  for (const Case& c : cases) {
    forms::ShellOpen(c.target);
    EXPECT_EQ(NextCall(), "xdg-open\n" + c.expected + "\n");
  }
}

TEST_F(ShellTest, PropertiesAskTheFileManager) {
  EXPECT_TRUE(forms::ShellProperties(nullptr, Windows("files/a b&c.txt")));
  EXPECT_EQ(NextCall(),
            "dbus-send\n--session\n--type=method_call\n--dest=org.freedesktop.FileManager1\n"
            "/org/freedesktop/FileManager1\norg.freedesktop.FileManager1.ShowItemProperties\n"
            "array:string:" + Url("files/a%20b%26c.txt") + "\nstring:\n");
}

// Failures come back as ShellExecute's codes of 32 or less, with the last error set; nothing is
// started for them.
TEST_F(ShellTest, FailuresReportShellCodes) {
  const std::wstring missing = Windows("files/missing.txt");
  const std::wstring file = Windows("files/a b&c.txt");
  struct Case {
    const char* name;
    bool openers;
    const wchar_t* verb;
    std::wstring target;
    const wchar_t* parameters;
    ULONG_PTR code;
    DWORD lastError;
  };
  const Case cases[] = {
      {"missing file", true, L"open", missing, nullptr, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {"unknown verb", true, L"edit", file, nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {"parameters", true, L"open", file, L"-x", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {"no xdg-open", false, L"open", file, nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseOpeners(c.openers);
    SetLastError(0xdeadbeef);
    const auto result = reinterpret_cast<ULONG_PTR>(
        ShellExecuteW(nullptr, c.verb, c.target.c_str(), c.parameters, nullptr, SW_SHOW));
    EXPECT_EQ(result, c.code);
    EXPECT_EQ(GetLastError(), c.lastError);
  }
  UseOpeners(true);
  EXPECT_FALSE(forms::ShellProperties(nullptr, missing));

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_INVOKEIDLIST | 0x00000100;  // SEE_MASK_ASYNCOK is not supported
  info.lpVerb = L"properties";
  info.lpFile = file.c_str();
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  info.cbSize = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace tessaline::test
