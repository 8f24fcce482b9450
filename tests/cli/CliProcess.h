// Runs the built tessaline-cli as a child process, natively, with the test's drive map: the
// NTFS volume's drive letter reaches it through TESSALINE_DRIVES in the environment.
#pragma once

#include <string>
#include <vector>

namespace tessaline::test {

struct CliRun {
  int status = -1;  // the exit status, or -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// `input` becomes the child's standard input.
CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input = {});

}  // namespace tessaline::test
