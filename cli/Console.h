// The console companion's two output channels. Standard output carries results only; every
// problem is one line on standard error naming the path, the Windows error code and the system's
// text for it. A progress line may share standard error with the problems, on a terminal only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace tessaline::cli {

// Exit statuses.
inline constexpr int kAllDone = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kBadUsage = 2;

// Writes bytes to standard output as they are. False when they could not all be written, now or
// at an earlier write: after the first failure nothing more is written, and the failure stays
// for FinishOutput to report.
bool WriteOut(std::string_view bytes);
bool WriteOut(std::wstring_view text);
// A result line for people and line-reading scripts alike: the text with its control characters
// escaped (TerminalText), then LF. Names are written as WTF-8 (platform/Wtf8.h), which is UTF-8
// for every well-formed name and keeps an unpaired surrogate as its own three bytes, so that a
// name printed and typed back is the same name.
bool WriteLine(std::wstring_view text);
// The Windows error code of standard output's failure (ERROR_DISK_FULL, ERROR_NO_DATA for a
// closed pipe, ERROR_WRITE_FAULT otherwise), or 0 while it has not failed.
DWORD OutputError();
// Flushes standard output. When it or any earlier write failed, reports that once on standard
// error ("(standard output): error 112: …") and returns false: results that did not arrive are
// a failure of the command.
bool FinishOutput();

// One line on standard error, "tessaline-cli: " first, the progress line erased before it.
void WriteError(std::wstring_view text);

// The one-line progress of a scan on a terminal's standard error: entries visited, streams found
// and the folder in hand, redrawn at most ten times a second and erased at the end. Silent when
// standard error is not a terminal, so logs and pipes never see it.
class Progress {
 public:
  Progress();
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(std::uint32_t entries, std::int32_t streams, const std::wstring& folder);
  void Erase();

  // The one that problems erase before they are written.
  static Progress* Current();

 private:
  bool enabled_;
  std::size_t shown_ = 0;  // characters of the line on screen now
  std::chrono::steady_clock::time_point next_{};
  Progress* outer_;
};

// Counts the problems of one command and writes each as it happens.
class Problems {
 public:
  // "<path>: error <code>: <system text>"
  void Report(std::wstring_view path, DWORD error);
  // "<path>: <what>", for a problem with no system error behind it.
  void Report(std::wstring_view path, std::wstring_view what);
  // A folder where another volume is mounted, which a recursive walk does not enter: told in
  // the same words by both engines.
  void MountNotEntered(std::wstring_view folder) {
    Report(folder, L"another volume is mounted here; not entered");
  }
  bool Any() const { return count_ > 0; }
  int ExitStatus() const { return count_ > 0 ? kSomeFailed : kAllDone; }

 private:
  std::size_t count_ = 0;
};

}  // namespace tessaline::cli
