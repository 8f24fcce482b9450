#include "cli/Subcommands.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Text.h"
#include "cli/TypedPaths.h"

namespace tessaline::cli {
namespace {

// Folders and files are taken here, once; stream arguments go on as typed, for the commands to
// split before their hosts are taken.
std::wstring Taken(const std::string& argument) {
  const std::wstring typed = FromUtf8(argument);
  std::wstring taken = TakeArgumentPath(typed);
  if (taken.empty() && !typed.empty()) throw UnmappedPath(argument);
  return taken;
}

// The option's value taken as a path while it is parsed; "-" (standard input or output) stays
// where `dash` allows it.
CLI::Validator TakenPath(bool dash = false) {
  return CLI::Validator(
      [dash](std::string& value) {
        if (!(dash && value == "-")) value = Utf8(Taken(value));
        return std::string();
      },
      std::string());
}

// --format's names bound to the enum: CLI11 checks the name, then its transformer gives the value.
// Only the names pass, never the numbers they stand for.
CLI::Validator FormatNames() {
  const CLI::Validator names = CLI::IsMember({"table", "report", "csv", "json"});
  const CLI::Validator value = CLI::Transformer(std::map<std::string, ScanFormat>{
      {"table", ScanFormat::Table},
      {"report", ScanFormat::Report},
      {"csv", ScanFormat::Csv},
      {"json", ScanFormat::Json}});
  return CLI::Validator(
      [names, value](std::string& text) {
        const std::string refused = names(text);
        return refused.empty() ? value(text) : refused;
      },
      "{table,report,csv,json}");
}

// --hash's names: each of the comma-separated list must be one the hashing knows.
CLI::Validator HashNames() {
  return CLI::Validator(
      [](std::string& name) {
        return HashAlgorithmNamed(FromUtf8(name)) ? std::string()
                                                  : "unknown hash " + name + " (md5, sha1, sha256)";
      },
      "{md5,sha1,sha256}");
}

// --csv-columns' names, as JSON names the same fields.
const std::map<std::string, CsvGroup>& CsvGroupNames() {
  static const std::map<std::string, CsvGroup> names{{"id", CsvGroup::Id},
                                                     {"times", CsvGroup::Times},
                                                     {"name_times", CsvGroup::NameTimes},
                                                     {"zone", CsvGroup::Zone}};
  return names;
}

CLI::Validator CsvGroupNamesCheck() {
  return CLI::Validator(
      [](std::string& name) {
        return CsvGroupNames().contains(name)
                   ? std::string()
                   : "unknown column group " + name + " (id, times, name_times, zone)";
      },
      "{id,times,name_times,zone}");
}

// Commands start once the whole command line has been read: what was written to standard output
// before (nothing, or CLI11's own text) goes out first.
void Starting() { std::cout.flush(); }

void AddScan(CLI::App& app, int& status) {
  struct Arguments {
    ScanOptions options;
    std::string folder;
    std::string mask = "*.*";
    std::string image;
    std::string mft;
    std::vector<std::string> hashes;
    std::vector<std::string> csvColumns;
  };
  auto arguments = std::make_shared<Arguments>();
  CLI::App* scan = app.add_subcommand(
      "scan", "List the alternate data streams of every entry of FOLDER matching the mask.");
  scan->add_option("FOLDER", arguments->folder,
                   "Folder on an NTFS drive; with --image or --mft, a folder inside the image's "
                   "volume or the $MFT's tree (\\ by default)");
  CLI::Option* image =
      scan->add_option("--image", arguments->image,
                       "Read the NTFS volume of a disk image or device directly: the image "
                       "itself, its first NTFS partition (MBR or GPT), or the volume at --offset")
          ->transform(TakenPath());
  CLI::Option* offset = scan->add_option("--offset", arguments->options.offset,
                                         "Byte offset of the volume inside --image")
                            ->needs(image);
  CLI::Option* raw =
      scan->add_flag("--raw", arguments->options.raw,
                     "Read the volume beneath FOLDER directly (the device or image it is mounted "
                     "from) instead of through the file system")
          ->excludes(image);
  CLI::Option* mft =
      scan->add_option("--mft", arguments->mft,
                       "Read a bare $MFT file as triage collectors save it, with no volume: paths "
                       "from its records' parent references, only resident streams' content "
                       "probed (the others keep Content Type Unknown)")
          ->transform(TakenPath())
          ->excludes(image)
          ->excludes(offset)
          ->excludes(raw);
  scan->add_flag("--deleted", arguments->options.deleted,
                 "With --image, --raw or --mft: also list the streams that deleted files and "
                 "folders (records marked free) still hold, marked as deleted");
  scan->add_option("--mask", arguments->mask, "File mask, * and ? as wildcards")
      ->capture_default_str();
  scan->add_flag("--recurse", arguments->options.recurse, "Walk subfolders too");
  scan->add_flag("--include-zone-records", arguments->options.includeZoneRecords,
                 "List Zone.Identifier streams that hold a zone record");
  scan->add_option("--hash", arguments->hashes,
                   "Hash every stream's content: md5, sha1 and sha256, comma-separated, in the "
                   "order JSON and CSV give them (the table and report are unchanged); a stream "
                   "that cannot be read gets none, an error line and status 1")
      ->delimiter(',')
      ->type_name("ALG[,ALG...]")
      ->check(HashNames());
  scan->add_option("--format", arguments->options.format,
                   "table (aligned), report (the window's scan report), csv (RFC 4180: the six "
                   "columns, one per --hash algorithm, then --csv-columns), json (JSON Lines: "
                   "host, stream, type, content, content_read, base, size, deleted, zone (every "
                   "key of the record), id (record, sequence, attribute), hashes, times and "
                   "name_times (created, modified, mft_changed, accessed), each where known)")
      ->type_name("TEXT")
      ->transform(FormatNames())
      ->default_str("table");
  scan->add_option("--csv-columns", arguments->csvColumns,
                   "With --format csv, more columns, comma-separated, in the order given: id "
                   "(Record, Sequence, Attribute Id), times (the host's Created, Modified, MFT "
                   "Changed, Accessed), name_times (the same of its $FILE_NAME, raw engines), "
                   "zone (ZoneId, HostUrl, ReferrerUrl, HostIpAddress)")
      ->delimiter(',')
      ->type_name("GROUP[,GROUP...]")
      ->check(CsvGroupNamesCheck());
  scan->callback([&status, arguments, image, mft] {
    ScanOptions& options = arguments->options;
    if (*image || *mft) {
      options.image = FromUtf8(*image ? arguments->image : arguments->mft);
      options.mft = static_cast<bool>(*mft);
      options.folder = arguments->folder.empty() ? L"\\" : FromUtf8(arguments->folder);
    } else if (arguments->folder.empty()) {
      throw CLI::ValidationError("FOLDER is required unless --image or --mft is given");
    } else {
      options.folder = Taken(arguments->folder);
    }
    if (options.deleted && !options.image && !options.raw) {
      throw CLI::ValidationError("--deleted needs --image, --raw or --mft");
    }
    if (!arguments->csvColumns.empty() && options.format != ScanFormat::Csv) {
      throw CLI::ValidationError("--csv-columns needs --format csv");
    }
    for (const std::string& name : arguments->csvColumns) {
      const CsvGroup group = CsvGroupNames().at(name);
      // A group given twice is one set of columns, in its first place.
      if (std::find(options.csvColumns.begin(), options.csvColumns.end(), group) ==
          options.csvColumns.end()) {
        options.csvColumns.push_back(group);
      }
    }
    options.mask = FromUtf8(arguments->mask);
    for (const std::string& name : arguments->hashes) {
      const HashAlgorithm algorithm = *HashAlgorithmNamed(FromUtf8(name));
      // A name given twice is one digest, in its first place.
      if (std::find(options.hashes.begin(), options.hashes.end(), algorithm) == options.hashes.end()) {
        options.hashes.push_back(algorithm);
      }
    }
    Starting();
    status = Scan(options);
  });
}

void AddUnblock(CLI::App& app, int& status) {
  struct Arguments {
    UnblockOptions options;
    std::vector<std::string> paths;
    std::string mask = "*.*";
  };
  auto arguments = std::make_shared<Arguments>();
  CLI::App* unblock = app.add_subcommand(
      "unblock", "Remove the downloaded-file marker (a Zone.Identifier stream holding a zone "
                 "record) from files, and from the entries of folders.");
  unblock->add_option("PATH", arguments->paths, "Files and folders")
      ->required()
      ->transform(TakenPath());
  unblock->add_flag("--recurse", arguments->options.recurse, "Walk subfolders too");
  unblock->add_option("--mask", arguments->mask, "File mask inside folders")
      ->capture_default_str();
  unblock->add_flag("--dry-run", arguments->options.dryRun,
                    "Print what would be removed, remove nothing");
  unblock->callback([&status, arguments] {
    for (const std::string& path : arguments->paths) {
      arguments->options.paths.push_back(FromUtf8(path));
    }
    arguments->options.mask = FromUtf8(arguments->mask);
    Starting();
    status = Unblock(arguments->options);
  });
}

void AddDelete(CLI::App& app, int& status) {
  struct Arguments {
    std::vector<std::string> streams;
    bool dryRun = false;
  };
  auto arguments = std::make_shared<Arguments>();
  CLI::App* remove =
      app.add_subcommand("delete", "Remove named streams; the hosts keep their attributes.");
  remove->add_option("STREAMPATH", arguments->streams, "Streams as host:name")->required();
  remove->add_flag("--dry-run", arguments->dryRun, "Print what would be removed, remove nothing");
  remove->callback([&status, arguments] {
    std::vector<std::wstring> streams;
    for (const std::string& stream : arguments->streams) streams.push_back(FromUtf8(stream));
    Starting();
    status = Delete(streams, arguments->dryRun);
  });
}

// What extract and add are given: a stream as typed, and a file (or "-").
struct StreamAndFile {
  std::string stream;
  std::string file;
};

void AddExtract(CLI::App& app, int& status) {
  auto arguments = std::make_shared<StreamAndFile>();
  CLI::App* extract = app.add_subcommand(
      "extract", "Copy a stream's bytes into a file (by default \"<file> - <stream>\" in the "
                 "current folder) or to standard output; the file appears only when complete, "
                 "and a failed copy leaves an earlier file of that name as it was.");
  extract->add_option("STREAMPATH", arguments->stream, "The stream, as host:name")->required();
  CLI::Option* output =
      extract->add_option("-o,--output", arguments->file, "Output file, - for standard output")
          ->transform(TakenPath(true));
  extract->callback([&status, arguments, output] {
    std::optional<std::wstring> target;
    if (*output) target = FromUtf8(arguments->file);
    Starting();
    status = Extract(FromUtf8(arguments->stream), target);
  });
}

void AddAdd(CLI::App& app, int& status) {
  auto arguments = std::make_shared<StreamAndFile>();
  CLI::App* add = app.add_subcommand(
      "add", "Create or replace the stream HOST:NAME with the content of FILE (- reads standard "
             "input); an existing stream stays as it was when the copy fails or is interrupted.");
  add->add_option("HOST:NAME", arguments->stream, "The stream to write")->required();
  add->add_option("FILE", arguments->file, "Source file, - for standard input")
      ->required()
      ->transform(TakenPath(true));
  add->callback([&status, arguments] {
    Starting();
    status = Add(FromUtf8(arguments->stream), FromUtf8(arguments->file));
  });
}

}  // namespace

UnmappedPath::UnmappedPath(const std::string& typed)
    : CLI::ParseError("UnmappedPath", typed + ": no mapped drive holds this path", kBadUsage) {}

void AddSubcommands(CLI::App& app, int& status) {
  AddScan(app, status);
  AddUnblock(app, status);
  AddDelete(app, status);
  AddExtract(app, status);
  AddAdd(app, status);
}

}  // namespace tessaline::cli
