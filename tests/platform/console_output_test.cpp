// Standard output written past interrupts: the companion's handlers leave out SA_RESTART, so a
// signal breaks into a write that waits on a slow reader, and every byte must still arrive once.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/Console.h"

namespace {

volatile sig_atomic_t signalsTaken = 0;
void CountSignal(int) { signalsTaken = signalsTaken + 1; }

// A child writes `content` to a pipe on its standard output (one page deep, so it waits on the
// reader again and again) while the parent reads it in small sips and sends it SIGUSR1 between
// them; the child's status is 0 when the write returned ERROR_SUCCESS after taking at least one
// signal.
std::string WrittenUnderSignals(const std::string& content, int& status) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "pipe failed";
  fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDOUT_FILENO);
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART, as CatchInterrupts installs its handlers
    sigaction(SIGUSR1, &action, nullptr);
    const DWORD error = WriteStandardOutput(content);
    _exit(error != ERROR_SUCCESS ? 1 : signalsTaken == 0 ? 2 : 0);
  }
  close(pipeEnds[1]);
  std::string received;
  char sip[700];  // not a divisor of a page: the writer resumes at odd places
  for (int round = 0;; ++round) {
    const ssize_t n = read(pipeEnds[0], sip, sizeof sip);
    if (n <= 0) break;
    received.append(sip, static_cast<std::size_t>(n));
    // Bytes arrived, so the handler is in place. Time for the writer to wait on a full pipe
    // again, so the signal breaks into the write.
    if (round < 64) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (round % 2 == 0) kill(child, SIGUSR1);
  }
  close(pipeEnds[0]);
  waitpid(child, &status, 0);
  return received;
}

TEST(ConsoleOutput, AWriteBrokenIntoBySignalsLosesAndRepeatsNoByte) {
  std::string content;
  for (int line = 0; content.size() < (256 << 10); ++line) {
    content += "row " + std::to_string(line) + " " + std::string(line % 97, 'x') + "\n";
  }
  int status = -1;
  const std::string received = WrittenUnderSignals(content, status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by a signal";
  EXPECT_EQ(0, WEXITSTATUS(status)) << "1: the write failed; 2: no signal reached the child";
  EXPECT_EQ(content.size(), received.size());
  EXPECT_TRUE(content == received) << "bytes lost, repeated or out of order";
}

TEST(ConsoleOutput, AClosedPipeAndAFullDiskAreTheirWindowsCodes) {
  struct Case {
    const char* what;
    int descriptor;
    DWORD error;
  };
  int pipeEnds[2];
  ASSERT_EQ(0, pipe(pipeEnds));
  close(pipeEnds[0]);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const Case cases[] = {{"closed pipe", pipeEnds[1], ERROR_NO_DATA},
                        {"/dev/full", full, ERROR_DISK_FULL}};
  const int saved = dup(STDOUT_FILENO);
  const auto previous = signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    dup2(c.descriptor, STDOUT_FILENO);
    const DWORD error = WriteStandardOutput("row\n");
    dup2(saved, STDOUT_FILENO);
    EXPECT_EQ(c.error, error) << c.what;
  }
  signal(SIGPIPE, previous);
  close(saved);
  close(full);
  close(pipeEnds[1]);
}

}  // namespace
