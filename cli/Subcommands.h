// The command line's grammar: each command registered as a CLI11 subcommand with its options and
// its own callback, which runs the command and leaves its exit status behind.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace tessaline::cli {

// A path argument that cannot be taken: no mapped drive holds it, or no Windows path can name it
// (cli/TypedPaths.h's UntakenReason). Raised while the arguments are parsed, so it takes CLI11's
// error path; it is told on one line, without the help a misspelt option gets. Both texts WTF-8.
class UnmappedPath : public CLI::ParseError {
 public:
  UnmappedPath(const std::string& typed, const std::string& reason);
};

// Registers scan, unblock, delete, extract and add on `app`. The callback of the subcommand the
// arguments name sets `status` to the command's exit status.
void AddSubcommands(CLI::App& app, int& status);

}  // namespace tessaline::cli
