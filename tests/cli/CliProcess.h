// Runs the built tessaline-cli as a child process, natively, with the test's drive map: the
// NTFS volume's drive letter reaches it through TESSALINE_DRIVES in the environment.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tessaline::test {

struct CliRun {
  int status = -1;  // the exit status, or -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// `input` becomes the child's standard input.
CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input = {});
// The same, started in the POSIX folder `workingDirectory`.
CliRun RunCliIn(const std::string& workingDirectory, const std::vector<std::string>& arguments);

// Where a child's standard output goes.
enum class CliOutput {
  File,        // a file the run reads back into CliRun::out
  DevFull,     // /dev/full: every write fails with ENOSPC
  ClosedPipe,  // a pipe whose reading end is already closed: EPIPE, SIGPIPE ignored by the child
  Terminal,    // standard output and error both on a pseudo-terminal, read back into out
  HeldPipe,    // a pipe of one page that nobody reads until Wait: the child blocks writing to it
};

// The system calls a child can be seen waiting in, on a standard stream.
enum class Waiting { ReadingInput, WritingOutput };

// A tessaline-cli run the test steers while it runs: its standard input is a pipe the test
// writes and closes, and it can be sent a signal at a point the test chooses.
class CliChild {
 public:
  CliChild(const std::vector<std::string>& arguments, CliOutput output = CliOutput::File,
           const std::string& workingDirectory = {});
  ~CliChild();
  CliChild(const CliChild&) = delete;
  CliChild& operator=(const CliChild&) = delete;

  bool Started() const { return pid_ > 0; }
  // Writes all of `bytes` to the child's standard input.
  bool Write(const std::string& bytes);
  void CloseInput();
  void Signal(int signal);
  // True when the child is inside that call right now, waiting on the test (natively:
  // /proc/<pid>/syscall names read on 0 or write on 1). A signal sent then lands in the middle
  // of the command, wherever the scheduler is.
  bool IsWaiting(Waiting call) const;
  // The bytes it has read so far, from any file (/proc/<pid>/io's rchar): a sign of where it is
  // in a long read.
  std::uint64_t BytesRead() const;
  // Calls `ready` until it answers true, failing the test after 60 seconds (a hang, not a bound
  // on speed).
  static bool WaitFor(const std::function<bool()>& ready, const char* what);
  // Closes the input, waits for the end and collects what it wrote. `signal` receives the signal
  // that ended it, if one did.
  CliRun Wait(int* signal = nullptr);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string dir_;
  CliOutput output_;
  int terminal_ = -1;  // the pseudo-terminal's master side
  int held_ = -1;      // the reading end of a held pipe
};

// JSON lines, one object each, as scan --format json writes them.
std::vector<nlohmann::json> JsonRows(const std::string& lines);

}  // namespace tessaline::test
