// A shell command's standard output, for tests that hold the program against other tools (The
// Sleuth Kit, the digest tools). Natively only.
#pragma once

#include <string>

namespace tessaline::test {

// Runs `command` through the shell and returns what it wrote to standard output; fails the test
// when it cannot run or ends with a status other than 0.
std::string CommandOutput(const std::string& command);

}  // namespace tessaline::test
