/*
 * Reads facts about the test volume through a shell pipe or extended attributes. A command that
 * fails marks the test failed, while unreadable times only give an empty vector, so callers must
 * check for that.
 */
#include "tests/support/Witnesses.h"

#include <sys/xattr.h>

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
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  // The pipe is drained before the close, and a non-zero wait status still lets the output
  // gathered so far return.
  const int status = pclose(pipe);
  EXPECT_EQ(0, status) << command << " failed (tools/setup installs the tools tests compare with: coreutils, sleuthkit, libfsntfs-utils)";
  return out;
}

std::string CoreutilsDigest(const char* program, const std::string& posixPath) {
  // Fed on standard input, so no name of the volume reaches the shell but the quoted path.
  std::string quoted;
  // A single quote closes the quoting, adds an escaped quote and reopens it: a'b becomes a'\''b.
  for (const char c : posixPath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  const std::string line = CommandOutput(std::string(program) + " < '" + quoted + "'");
  return line.substr(0, line.find(' '));
}

std::vector<std::uint64_t> NtfsTimes(const std::string& posixPath, bool followLinks) {
  unsigned char bytes[32] = {};
  const ssize_t got = followLinks ? getxattr(posixPath.c_str(), "system.ntfs_times", bytes, sizeof bytes)
                                  : lgetxattr(posixPath.c_str(), "system.ntfs_times", bytes, sizeof bytes);
  // A failed call's -1 converts to a huge unsigned value, so it is refused like a short read.
  if (got != sizeof bytes) return {};
  std::vector<std::uint64_t> values;
  for (int at = 0; at < 32; at += 8) {
    std::uint64_t value = 0;
    // Lowest byte is stored first: 01 02 followed by zeros gives 0x0201.
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[at + i];
    values.push_back(value);
  }
  return values;
}

}  // namespace tessaline::test
