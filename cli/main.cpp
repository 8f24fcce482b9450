// tessaline-cli: the window program's engine for scripts and shells. It enables the privileges
// its token holds, as the window program does, so an elevated shell reads with backup rights.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/Console.h"
#include "cli/Subcommands.h"
#include "cli/Text.h"
#include "generated/Version.h"
#include "ops/Interruption.h"
#include "platform/Console.h"
#include "platform/Wtf8.h"
#include "platform/uFuncUtils.h"

namespace {

using namespace tessaline::cli;

// The help of the subcommand the parse reached, which explains a usage error best.
std::string HelpFor(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands()) return sub->help(app.get_name());
  return app.help();
}

// The arguments as WTF-8, which keeps a lone surrogate (UTF-8 would replace it, and the name
// would be another's), program name left out, last first as CLI11 takes them.
std::vector<std::string> ParseOrder(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (const std::wstring& argument : CommandLineArguments(argc, argv)) {
    arguments.push_back(tessaline::EncodeWtf8(argument));
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  std::reverse(arguments.begin(), arguments.end());
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  EnableAllPrivileges();
  PrepareStandardStreams();
  // Ctrl+C and termination let the command finish or undo the item in hand; it then ends with
  // the status that says it was interrupted.
  CatchInterrupts(tessaline::RequestInterruption);

  CLI::App app{"Finds, lists, extracts, adds and removes NTFS alternate data streams.",
               "tessaline-cli"};
  app.set_version_flag("--version", TESSALINE_VERSION_TEXT);
  app.require_subcommand(1);
  app.footer(
      "Results go to standard output, problems to standard error. Exit status: 0 all done, "
      "1 some items failed, 2 bad usage; 130 or 143 after Ctrl+C or SIGTERM, once the item in "
      "hand is finished or undone.\n" +
      Utf8(ArgumentPathRule()));
  int status = kAllDone;
  AddSubcommands(app, status);

  // Bytes no text gives back would be read with U+FFFD in their place: another name.
  if (const std::optional<std::string> undecodable = UndecodableArgument(argc, argv)) {
    std::cerr << "tessaline-cli: " << *undecodable
              << ": not an argument this program can read (bytes that are not UTF-8 or WTF-8)\n";
    return kBadUsage;
  }
  // The parse ends in the callback of the subcommand named, which runs the command.
  try {
    app.parse(ParseOrder(argc, argv));
  } catch (const UnmappedPath& unmapped) {
    WriteError(tessaline::DecodeWtf8(unmapped.what()));
    status = kBadUsage;
  } catch (const CLI::ParseError& error) {
    // --help and --version end the parse with success, if their text arrives.
    if (error.get_exit_code() == 0) {
      // The text goes out as results do, so a failed output is told the same way.
      std::ostringstream text;
      const int shown = app.exit(error, text);
      WriteOut(text.str());
      return FinishOutput() ? shown : kSomeFailed;
    }
    std::fflush(stdout);
    std::cerr << "tessaline-cli: " << error.what() << "\n\n" << HelpFor(app);
    return kBadUsage;
  }
  if (!FinishOutput()) status = std::max(status, kSomeFailed);
  if (const int interrupted = InterruptedExitStatus(); interrupted != 0) return interrupted;
  return status;
}
