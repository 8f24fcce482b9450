/*
 * Starts the command-line program with posix_spawn and gathers its exit status and output for the
 * tests. The CliChild constructor makes a temporary folder, wires the three standard streams and
 * spawns; the test may then feed input, send signals or poll /proc; Wait closes the input, reaps
 * the child and reads back what it wrote. pid_ carries the state: it is positive from a successful
 * spawn until Wait has reaped the child. A failed spawn is recorded as a test failure and leaves
 * pid_ at -1, which is why the run helpers check Started first.
 */
#include "tests/cli/CliProcess.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace tessaline::test {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MakeWorkDir() {
  // Files, not pipes, for the output: it can be any size without a reader thread.
  std::string work = (std::filesystem::temp_directory_path() / "tessaline-cli-XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards `work` holds the real folder name. The empty
  // string returned on failure is what the constructor tests for.
  if (mkdtemp(work.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return {};
  }
  return work;
}

pid_t Spawn(const std::vector<std::string>& arguments, posix_spawn_file_actions_t& actions,
            const posix_spawnattr_t* attributes) {
  std::vector<std::string> argv{TESSALINE_CLI};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  // The pointers refer into argv's strings, so argv must be complete before this loop: a later
  // insertion could move them.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, attributes, args.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << TESSALINE_CLI;
    return -1;
  }
  return pid;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input) {
  CliChild child(arguments);
  if (!child.Started()) return {};
  if (!input.empty()) child.Write(input);
  return child.Wait();
}

CliRun RunCliIn(const std::string& workingDirectory, const std::vector<std::string>& arguments) {
  CliChild child(arguments, CliOutput::File, workingDirectory);
  if (!child.Started()) return {};
  return child.Wait();
}

CliChild::CliChild(const std::vector<std::string>& arguments, CliOutput output,
                   const std::string& workingDirectory)
    : dir_(MakeWorkDir()), output_(output) {
  if (dir_.empty()) return;
  const std::filesystem::path dir(dir_);
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int terminalSide = -1;
  if (pipe2(in, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy only. The original descriptors vanish at exec, so the
  // child holds no writing end of its own input and can see end of file.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (!workingDirectory.empty()) {
    // Applies in the child alone; the test process keeps its own working directory.
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  }
  switch (output) {
    case CliOutput::File:
      posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      break;
    case CliOutput::DevFull:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case CliOutput::ClosedPipe:
      if (pipe2(out, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe failed";
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      break;
    case CliOutput::HeldPipe:
      if (pipe2(out, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe failed";
      // One page: a few rows fill it, and the child then waits in the middle of its work.
      fcntl(out[1], F_SETPIPE_SZ, 4096);
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      break;
    case CliOutput::Terminal:
      if (openpty(&terminal_, &terminalSide, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed";
      }
      posix_spawn_file_actions_adddup2(&actions, terminalSide, 1);
      break;
  }
  if (output == CliOutput::Terminal) {
    posix_spawn_file_actions_adddup2(&actions, terminalSide, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // A closed pipe must reach the program as EPIPE, as it does under a shell that ignores
  // SIGPIPE; everything else starts with the default dispositions.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  if (output != CliOutput::ClosedPipe) sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (output == CliOutput::ClosedPipe) signal(SIGPIPE, SIG_IGN);  // inherited across exec
  // Without this flag posix_spawn ignores the set of default signals given above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  if (output == CliOutput::HeldPipe) {
    held_ = out[0];
  } else if (out[0] >= 0) {
    close(out[0]);  // the reading end is gone before the child writes
  }
  pid_ = Spawn(arguments, actions, &attributes);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies by now. The test must drop its writing end of the output, or the
  // read loop in Wait would never reach end of file on a held pipe.
  close(in[0]);
  if (out[1] >= 0) close(out[1]);
  if (terminalSide >= 0) close(terminalSide);
  input_ = in[1];
}

CliChild::~CliChild() {
  // Still positive only if Wait never reaped the child, so a test that returns early leaves
  // neither a running process nor a zombie.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) close(input_);
  if (terminal_ >= 0) close(terminal_);
  if (held_ >= 0) close(held_);
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

bool CliChild::Write(const std::string& bytes) {
  // The test itself must survive a child that stopped reading.
  signal(SIGPIPE, SIG_IGN);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A pipe may take only part of the data: if 4 of 10 bytes go in, the next call starts at
    // offset 4 with 6 left.
    const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void CliChild::CloseInput() {
  if (input_ >= 0) close(input_);
  // Makes a second call, and the destructor, skip a descriptor number that may since have been
  // reused.
  input_ = -1;
}

void CliChild::Signal(int signal) { kill(pid_, signal); }

bool CliChild::IsWaiting(Waiting call) const {
  // "<number> <first argument> …": read is 0 and write is 1 on x86-64, and the first argument
  // is the descriptor.
  const std::string expected = call == Waiting::ReadingInput ? "0 0x0 " : "1 0x1 ";
  std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
  std::string line;
  std::getline(in, line);
  // The space ending the expected text keeps descriptor 1 from matching 16, shown as 0x10. An
  // unreadable file gives an empty line, hence false.
  return line.starts_with(expected);
}

std::uint64_t CliChild::BytesRead() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/io");
  std::string key;
  std::uint64_t value = 0;
  while (in >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

bool CliChild::WaitFor(const std::function<bool()>& ready, const char* what) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ADD_FAILURE() << "never happened: " << what;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

CliRun CliChild::Wait(int* signal) {
  CliRun run;
  // Comes before any waiting: a child that reads to end of file would otherwise never finish.
  CloseInput();
  if (pid_ <= 0) return run;
  if (held_ >= 0) {
    // Read to the end first: the child may have more to write before it ends.
    char buffer[4096];
    for (ssize_t n = 0; (n = read(held_, buffer, sizeof buffer)) > 0;) run.out.append(buffer, n);
    close(held_);
    held_ = -1;
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // An exit with 1 gives status 1 and *signal 0; death by SIGINT gives status -1 and *signal 2.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const std::filesystem::path dir(dir_);
  if (output_ == CliOutput::File) run.out = ReadAll(dir / "out");
  if (output_ == CliOutput::Terminal) {
    // What the child wrote waits on the master side; EIO follows once it is all read.
    char buffer[4096];
    for (ssize_t n = 0; (n = read(terminal_, buffer, sizeof buffer)) > 0;) run.out.append(buffer, n);
    // Standard error went to the terminal too, so there is no err file to read.
    return run;
  }
  run.err = ReadAll(dir / "err");
  return run;
}

std::vector<nlohmann::json> JsonRows(const std::string& lines) {
  std::vector<nlohmann::json> rows;
  for (std::size_t start = 0; start < lines.size();) {
    // For "{}\n{}", the first pass takes 2 characters and moves start to 3. The second finds no
    // newline, so substr clamps the huge count to the rest and start becomes 5, the size. A line
    // that is not valid JSON, even an empty one, makes parse throw.
    const std::size_t end = lines.find('\n', start);
    rows.push_back(nlohmann::json::parse(lines.substr(start, end - start)));
    start = end == std::string::npos ? lines.size() : end + 1;
  }
  return rows;
}

}  // namespace tessaline::test
