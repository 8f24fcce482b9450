/*
 * Registers the scan, unblock, delete, extract and add subcommands with CLI11 and turns their
 * typed text into what the command functions take. Each Add function binds options to a shared
 * argument block that CLI11 fills during parsing; validators refuse bad values or rewrite them at
 * that stage. The subcommand's callback then makes the checks that span several options, decodes
 * the WTF-8 text to wide strings, flushes standard output through Starting and stores the
 * command's result in the caller's status. A usage error leaves as a CLI11 exception before the
 * command function is called, so a refused command line does no work.
 */
#include "cli/Subcommands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Text.h"
#include "cli/TypedPaths.h"
#include "platform/Console.h"
#include "platform/ExactPath.h"
#include "platform/Wtf8.h"

namespace tessaline::cli {
namespace {

// Folders and files are taken here, once; stream arguments go on as typed, for the commands to
// split before their hosts are taken.
// Arguments reach CLI11 as WTF-8 (main.cpp), which keeps a lone surrogate; they are read back
// the same way, never as UTF-8, which would put U+FFFD in its place.
std::wstring Typed(const std::string& argument) { return DecodeWtf8(argument); }

// What was taken of `argument`; refused when nothing was.
std::wstring Checked(const std::string& argument, std::wstring taken) {
  // An empty argument passes through as an empty result, so an empty value is not reported as a
  // path that could not be mapped; a caller that needs a value has to test for that itself, as
  // scan does for FOLDER.
  if (taken.empty() && !argument.empty()) {
    // The reason is worked out from the decoded argument but encoded again, because CLI11's
    // exceptions carry narrow strings.
    throw UnmappedPath(argument, EncodeWtf8(UntakenReason(Typed(argument))));
  }
  return taken;
}

std::wstring Taken(const std::string& argument) {
  return Checked(argument, TakeArgumentPath(Typed(argument)));
}

// The option's value taken as a path while it is parsed.
CLI::Validator TakenPath() {
  // CLI11 reads an empty return as success and stores the rewritten value. A path that cannot be
  // taken leaves by the exception from Checked instead of a returned message, which keeps
  // UnmappedPath's own exit status.
  return CLI::Validator(
      [](std::string& value) {
        // The taken path goes back as WTF-8 because the bound field is a std::string. Callbacks
        // must therefore only decode such a field with Typed; calling Taken on it would map a path
        // that has already been mapped.
        value = EncodeWtf8(Taken(value));
        return std::string();
      },
      std::string());
}

// extract's output or add's source, taken once the command line is read.
FileArgument TakenFile(const std::string& argument, bool output) {
  const std::wstring typed = Typed(argument);
  // "-" stands for a standard stream in both directions, but other names of standard output count
  // only for an output. Both members become "-", which is the value WriteExtract and Add compare
  // the path with.
  if (typed == L"-" || (output && NamesStandardOutput(typed))) return {L"-", L"-"};
  const std::wstring path = Checked(argument, TakeLocalFilePath(typed));
  // The first member is the path to open, the second the text that messages and result lines
  // print: a POSIX argument is echoed as typed, any other is shown in its display form.
  return {path, IsPosixArgument(typed) ? typed : DisplayPath(path)};
}

// --offset: decimal digits whose value fits in 64 bits. CLI11 alone would take "-1" and a value
// past 2^64, which then failed as an unreadable boot sector instead of a usage error.
CLI::Validator ByteOffset() {
  return CLI::Validator(
      [](std::string& text) {
        // The number is parsed only to judge the text and is then dropped; CLI11 does its own
        // conversion into the bound field.
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // The emptiness test must come first, as text[0] is read next, and the cast matters
        // because isdigit is undefined for negative char values, which bytes above 0x7F can be.
        // For example, "0x200" parses as 0 and stops at the x, so stop differs from end and it is
        // refused; 18446744073709551616 is one past the maximum and fails with a range error.
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ||
            error != std::errc() || stop != end) {
          return "not a byte offset (decimal digits, at most " +
                 std::to_string(std::numeric_limits<std::uint64_t>::max()) + "): " + text;
        }
        return std::string();
      },
      "UINT64");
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
        // The membership test has to run before the transformer, which lets text it does not know
        // through unchanged: "2" would then reach CLI11's enum conversion as a number. On success
        // the transformer replaces a name such as "csv" with its enum value as text.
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
  // Built once on first use and shared by the check and by scan's callback, so a name that passes
  // the check is sure to be found when it is looked up.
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
  // The members of options that are bound directly need no decoding. The strings beside them wait
  // for the callback, which decodes them or looks them up before filling the rest of options.
  struct Arguments {
    ScanOptions options;
    std::string folder;
    std::string mask = "*.*";
    std::string image;
    std::string mft;
    std::vector<std::string> hashes;
    std::vector<std::string> csvColumns;
  };
  // CLI11 keeps references to these fields and writes them during parsing, after this function has
  // returned. The callback's copy of the shared pointer keeps the block alive until then; plain
  // locals would leave the references dangling.
  auto arguments = std::make_shared<Arguments>();
  CLI::App* scan = app.add_subcommand(
      "scan", "List the alternate data streams of every entry of FOLDER matching the mask.");
  // Not marked required, because the callback supplies a root folder when an image or $MFT is read
  // and refuses a missing one otherwise.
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
                            ->check(ByteOffset())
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
  // The delimiter splits the list before the check runs, so HashNames sees one name at a time.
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
                   "host, stream, type, content, content_read, base, size, deleted, "
                   "host_components, zone (every key of the record), id (record, sequence, "
                   "attribute), hashes, times and name_times (created, modified, mft_changed, "
                   "accessed), each where known)")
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
    // The two options exclude each other, so at most one was given. Either one fills
    // options.image, which is what makes Scan hand over to RawScan; options.mft tells the two
    // apart.
    if (*image || *mft) {
      options.image = Typed(*image ? arguments->image : arguments->mft);
      options.mft = static_cast<bool>(*mft);
      // This folder lies inside the image's volume and not on a mapped drive, so it is decoded but
      // not taken as a local path.
      options.folder = arguments->folder.empty() ? L"\\" : Typed(arguments->folder);
    } else if (arguments->folder.empty()) {
      throw CLI::ValidationError("FOLDER is required unless --image or --mft is given");
    } else {
      options.folder = Taken(arguments->folder);
    }
    // Must follow the block above: options.image is set there for --mft as well, so this one test
    // covers both.
    if (options.deleted && !options.image && !options.raw) {
      throw CLI::ValidationError("--deleted needs --image, --raw or --mft");
    }
    if (!arguments->csvColumns.empty() && options.format != ScanFormat::Csv) {
      throw CLI::ValidationError("--csv-columns needs --format csv");
    }
    for (const std::string& name : arguments->csvColumns) {
      // at() relies on CsvGroupNamesCheck having refused unknown names during parsing; the
      // dereference of HashAlgorithmNamed below relies on HashNames in the same way.
      const CsvGroup group = CsvGroupNames().at(name);
      // A group given twice is one set of columns, in its first place.
      if (std::find(options.csvColumns.begin(), options.csvColumns.end(), group) ==
          options.csvColumns.end()) {
        // The order kept here is the column order of the CSV. With --hash sha256 --csv-columns
        // zone,id,zone the groups become zone, id, and a record has 6 + 1 + 4 + 3 = 14 fields.
        options.csvColumns.push_back(group);
      }
    }
    options.mask = Typed(arguments->mask);
    for (const std::string& name : arguments->hashes) {
      const HashAlgorithm algorithm = *HashAlgorithmNamed(FromUtf8(name));
      // A name given twice is one digest, in its first place.
      if (std::find(options.hashes.begin(), options.hashes.end(), algorithm) == options.hashes.end()) {
        options.hashes.push_back(algorithm);
      }
    }
    // Placed after the last check that can throw, just before the command begins its own output.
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
  // The transform runs on each path, so one that cannot be taken ends the parse before any file is
  // unblocked.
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
      arguments->options.paths.push_back(Typed(path));
    }
    arguments->options.mask = Typed(arguments->mask);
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
    // Streams are only decoded here. Delete splits host from name itself, and checks the whole
    // list before it removes the first stream.
    for (const std::string& stream : arguments->streams) streams.push_back(Typed(stream));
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
  // The file name stays text until the callback, since it may be "-" and must not go through
  // TakenPath, which would treat it as a path.
  struct Arguments : StreamAndFile {
    ImageExtractOptions image;
    std::string imagePath;
    std::string mft;
  };
  auto arguments = std::make_shared<Arguments>();
  CLI::App* extract = app.add_subcommand(
      "extract", "Copy a stream's bytes into a file (by default \"<file> - <stream>\" in the "
                 "current folder) or to standard output; the file appears only when complete, "
                 "and a failed copy leaves an earlier file of that name as it was.");
  extract->add_option("STREAMPATH", arguments->stream,
                      "The stream, as host:name; with --image or --mft, \\path\\host:name from "
                      "the volume's root (host::$DATA: the host's own data), as scan --image's rows "
                      "name it: also \\<unreachable>\\<folder N>\\name:s and "
                      "\\<unreachable>\\<record N>:s, and \\<record N-S>:s for MFT record N with "
                      "sequence number S (or \\<record N>:s, any sequence)")
      ->required();
  CLI::Option* output =
      extract->add_option("-o,--output", arguments->file, "Output file, - for standard output");
  CLI::Option* image =
      extract->add_option("--image", arguments->imagePath,
                          "Read the stream from the NTFS volume of a disk image or device, "
                          "through the raw reader (as scan --image finds the volume)")
          ->transform(TakenPath());
  CLI::Option* offset = extract->add_option("--offset", arguments->image.offset,
                                            "Byte offset of the volume inside --image")
                            ->check(ByteOffset())
                            ->needs(image);
  CLI::Option* mft =
      extract->add_option("--mft", arguments->mft,
                          "Read the stream from a bare $MFT file: only resident streams' "
                          "content is in it")
          ->transform(TakenPath())
          ->excludes(image)
          ->excludes(offset);
  CLI::Option* deleted = extract->add_flag(
      "--deleted", arguments->image.deleted,
      "With --image or --mft: also read deleted files and folders (records marked free), so "
      "that scan --deleted's rows are found; a live entry wins over a deleted one of the same path");
  extract->callback([&status, arguments, output, image, mft, deleted] {
    if (*deleted && !*image && !*mft) throw CLI::ValidationError("--deleted needs --image or --mft");
    // Left empty without -o, which tells the extraction to name the file after the host and
    // stream.
    std::optional<FileArgument> target;
    // Taken before either branch starts, so an output path that cannot be mapped is refused before
    // the stream is read.
    if (*output) target = TakenFile(arguments->file, true);
    Starting();
    if (*image || *mft) {
      ImageExtractOptions& options = arguments->image;
      options.image = Typed(*image ? arguments->imagePath : arguments->mft);
      options.mft = static_cast<bool>(*mft);
      // With an image the stream is a path from the volume's root, so it goes to ImageExtract;
      // without one, Extract resolves the host on a mounted drive.
      options.stream = Typed(arguments->stream);
      options.output = target;
      status = ImageExtract(options);
      return;
    }
    status = Extract(Typed(arguments->stream), target);
  });
}

void AddAdd(CLI::App& app, int& status) {
  auto arguments = std::make_shared<StreamAndFile>();
  CLI::App* add = app.add_subcommand(
      "add", "Create or replace the stream HOST:NAME with the content of FILE (- reads standard "
             "input); an existing stream stays as it was when the copy fails or is interrupted.");
  add->add_option("HOST:NAME", arguments->stream, "The stream to write")->required();
  add->add_option("FILE", arguments->file, "Source file, - for standard input")->required();
  add->callback([&status, arguments] {
    // Passing false leaves "-" as the only spelling of standard input; any other text is taken as
    // a file path.
    const FileArgument source = TakenFile(arguments->file, false);
    Starting();
    status = Add(Typed(arguments->stream), source);
  });
}

}  // namespace

// Deriving from ParseError lets the refusal travel through CLI11's parsing like its own errors
// while carrying kBadUsage, the status the commands return for arguments they refuse themselves.
UnmappedPath::UnmappedPath(const std::string& typed, const std::string& reason)
    : CLI::ParseError("UnmappedPath", typed + ": " + reason, kBadUsage) {}

// The callbacks hold status by reference, so it must outlive the parse. It is written only when a
// subcommand's callback reaches its command; otherwise the caller's initial value stays.
void AddSubcommands(CLI::App& app, int& status) {
  AddScan(app, status);
  AddUnblock(app, status);
  AddDelete(app, status);
  AddExtract(app, status);
  AddAdd(app, status);
}

}  // namespace tessaline::cli
