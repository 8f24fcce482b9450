// tessaline-cli: the window program's engine for scripts and shells. It enables the privileges
// its token holds, as the window program does, so an elevated shell reads with backup rights.
#include <algorithm>
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Text.h"
#include "cli/TypedPaths.h"
#include "generated/Version.h"
#include "ops/Interruption.h"
#include "platform/Console.h"
#include "platform/uFuncUtils.h"

namespace {

using namespace tessaline::cli;

// A path no drive holds would otherwise be read as one on the current drive.
struct UnmappedPath {
  std::wstring typed;
};

// Folders and files are taken here, once; stream arguments as typed, for the commands to split
// before their hosts are taken.
std::wstring TakenPath(const std::string& argument) {
  const std::wstring typed = FromUtf8(argument);
  std::wstring taken = TakeArgumentPath(typed);
  if (taken.empty() && !typed.empty()) throw UnmappedPath{typed};
  return taken;
}

std::vector<std::wstring> TakenPaths(const std::vector<std::string>& arguments) {
  std::vector<std::wstring> paths;
  for (const std::string& argument : arguments) paths.push_back(TakenPath(argument));
  return paths;
}

std::vector<std::wstring> Typed(const std::vector<std::string>& arguments) {
  std::vector<std::wstring> texts;
  for (const std::string& argument : arguments) texts.push_back(FromUtf8(argument));
  return texts;
}

// The help of the subcommand the parse reached, which explains a usage error best.
std::string HelpFor(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands()) return sub->help(app.get_name());
  return app.help();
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

  ScanOptions scan;
  std::string scanFolder;
  std::string scanMask = "*.*";
  std::string format = "table";
  CLI::App* scanCommand = app.add_subcommand(
      "scan", "List the alternate data streams of every entry of FOLDER matching the mask.");
  scanCommand->add_option("FOLDER", scanFolder,
                          "Folder on an NTFS drive; with --image or --mft, a folder inside the "
                          "image's volume or the $MFT's tree (\\ by default)");
  std::string scanImage;
  CLI::Option* imageOption = scanCommand->add_option(
      "--image", scanImage,
      "Read the NTFS volume of a disk image or device directly: the image itself, its first "
      "NTFS partition (MBR or GPT), or the volume at --offset");
  CLI::Option* offsetOption =
      scanCommand->add_option("--offset", scan.offset, "Byte offset of the volume inside --image")
          ->needs(imageOption);
  CLI::Option* rawOption =
      scanCommand
          ->add_flag("--raw", scan.raw,
                     "Read the volume beneath FOLDER directly (the device or image it is mounted "
                     "from) instead of through the file system")
          ->excludes(imageOption);
  std::string scanMft;
  CLI::Option* mftOption =
      scanCommand
          ->add_option("--mft", scanMft,
                       "Read a bare $MFT file as triage collectors save it, with no volume: paths "
                       "from its records' parent references, only resident streams' content "
                       "probed (the others keep Content Type Unknown)")
          ->excludes(imageOption)
          ->excludes(offsetOption)
          ->excludes(rawOption);
  scanCommand->add_flag("--deleted", scan.deleted,
                        "With --image, --raw or --mft: also list the streams that deleted files "
                        "and folders (records marked free) still hold, marked as deleted");
  scanCommand->add_option("--mask", scanMask, "File mask, * and ? as wildcards")
      ->capture_default_str();
  scanCommand->add_flag("--recurse", scan.recurse, "Walk subfolders too");
  scanCommand->add_flag("--include-zone-records", scan.includeZoneRecords,
                        "List Zone.Identifier streams that hold a zone record");
  const std::map<std::string, ScanFormat> formats{{"table", ScanFormat::Table},
                                                  {"report", ScanFormat::Report},
                                                  {"csv", ScanFormat::Csv},
                                                  {"json", ScanFormat::Json}};
  scanCommand
      ->add_option("--format", format,
                   "table (aligned), report (the window's scan report), csv (RFC 4180), json "
                   "(JSON Lines: host, stream, type, content, base, size, zone)")
      ->check(CLI::IsMember({"table", "report", "csv", "json"}))
      ->capture_default_str();

  UnblockOptions unblock;
  std::vector<std::string> unblockPaths;
  std::string unblockMask = "*.*";
  CLI::App* unblockCommand = app.add_subcommand(
      "unblock", "Remove the downloaded-file marker (a Zone.Identifier stream holding a zone "
                 "record) from files, and from the entries of folders.");
  unblockCommand->add_option("PATH", unblockPaths, "Files and folders")->required();
  unblockCommand->add_flag("--recurse", unblock.recurse, "Walk subfolders too");
  unblockCommand->add_option("--mask", unblockMask, "File mask inside folders")
      ->capture_default_str();
  unblockCommand->add_flag("--dry-run", unblock.dryRun,
                           "Print what would be removed, remove nothing");

  std::vector<std::string> deletePaths;
  bool deleteDryRun = false;
  CLI::App* deleteCommand =
      app.add_subcommand("delete", "Remove named streams; the hosts keep their attributes.");
  deleteCommand->add_option("STREAMPATH", deletePaths, "Streams as host:name")->required();
  deleteCommand->add_flag("--dry-run", deleteDryRun, "Print what would be removed, remove nothing");

  std::string extractPath;
  std::string extractOutput;
  CLI::App* extractCommand = app.add_subcommand(
      "extract", "Copy a stream's bytes into a file (by default \"<file> - <stream>\" in the "
                 "current folder) or to standard output; the file appears only when complete, "
                 "and a failed copy leaves an earlier file of that name as it was.");
  extractCommand->add_option("STREAMPATH", extractPath, "The stream, as host:name")->required();
  CLI::Option* outputOption = extractCommand->add_option(
      "-o,--output", extractOutput, "Output file, - for standard output");

  std::string addPath;
  std::string addSource;
  CLI::App* addCommand = app.add_subcommand(
      "add", "Create or replace the stream HOST:NAME with the content of FILE (- reads standard "
             "input); an existing stream stays as it was when the copy fails or is interrupted.");
  addCommand->add_option("HOST:NAME", addPath, "The stream to write")->required();
  addCommand->add_option("FILE", addSource, "Source file, - for standard input")->required();

  std::vector<std::string> arguments;
  for (const std::wstring& argument : CommandLineArguments(argc, argv)) {
    arguments.push_back(Utf8(argument));
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  // CLI11 takes its arguments last first.
  std::reverse(arguments.begin(), arguments.end());
  try {
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    // --help and --version end the parse with success, if their text arrives.
    if (error.get_exit_code() == 0) {
      const int status = app.exit(error);
      return FinishOutput() ? status : kSomeFailed;
    }
    std::fflush(stdout);
    std::cerr << "tessaline-cli: " << error.what() << "\n\n" << HelpFor(app);
    return kBadUsage;
  }

  std::cout.flush();
  int status = kAllDone;
  try {
    if (scanCommand->parsed()) {
      if (*imageOption || *mftOption) {
        scan.image = TakenPath(*imageOption ? scanImage : scanMft);
        scan.mft = static_cast<bool>(*mftOption);
        scan.folder = scanFolder.empty() ? L"\\" : FromUtf8(scanFolder);
      } else if (scanFolder.empty()) {
        std::cerr << "tessaline-cli: FOLDER is required unless --image or --mft is given\n\n"
                  << scanCommand->help(app.get_name());
        return kBadUsage;
      } else {
        scan.folder = TakenPath(scanFolder);
      }
      if (scan.deleted && !scan.image && !scan.raw) {
        std::cerr << "tessaline-cli: --deleted needs --image, --raw or --mft\n\n"
                  << scanCommand->help(app.get_name());
        return kBadUsage;
      }
      scan.mask = FromUtf8(scanMask);
      scan.format = formats.at(format);
      status = Scan(scan);
    } else if (unblockCommand->parsed()) {
      unblock.paths = TakenPaths(unblockPaths);
      unblock.mask = FromUtf8(unblockMask);
      status = Unblock(unblock);
    } else if (deleteCommand->parsed()) {
      status = Delete(Typed(deletePaths), deleteDryRun);
    } else if (extractCommand->parsed()) {
      std::optional<std::wstring> output;
      if (*outputOption) output = extractOutput == "-" ? L"-" : TakenPath(extractOutput);
      status = Extract(FromUtf8(extractPath), output);
    } else if (addCommand->parsed()) {
      status = Add(FromUtf8(addPath), addSource == "-" ? L"-" : TakenPath(addSource));
    }
  } catch (const UnmappedPath& unmapped) {
    WriteError(unmapped.typed + L": no mapped drive holds this path");
    status = kBadUsage;
  }
  if (!FinishOutput()) status = std::max(status, kSomeFailed);
  if (const int interrupted = InterruptedExitStatus(); interrupted != 0) return interrupted;
  return status;
}
