#include "tests/support/CommandOutput.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tessaline::test {

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = pclose(pipe);
  EXPECT_EQ(0, status) << command << " failed (tools/setup installs sleuthkit and libfsntfs-utils)";
  return out;
}

}  // namespace tessaline::test
