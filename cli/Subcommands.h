// The command line's grammar: each command registered as a CLI11 subcommand with its options and
// its own callback, which runs the command and leaves its exit status behind.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace tessaline::cli {

// A path argument that no mapped drive holds. Raised while the arguments are parsed, so it takes
// CLI11's error path; it is told on one line, without the help a misspelt option gets.
class UnmappedPath : public CLI::ParseError {
 public:
  explicit UnmappedPath(const std::string& typed);
};

// Registers scan, unblock, delete, extract and add on `app`. The callback of the subcommand the
// arguments name sets `status` to the command's exit status.
void AddSubcommands(CLI::App& app, int& status);

}  // namespace tessaline::cli
