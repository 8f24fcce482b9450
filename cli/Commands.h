// The commands. Each takes its parsed arguments (folders and files already taken as exact
// paths, cli/TypedPaths.h; stream paths and output names as typed) and returns the exit status:
// 0 all done, 1 some items failed, 2 bad usage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "streams/StreamHashes.h"

namespace tessaline::cli {

enum class ScanFormat { Table, Report, Csv, Json };

// Groups of CSV columns that --csv-columns adds after the row's six and the digests, named as
// JSON names the same fields: the host's identity (record, sequence, attribute id), its
// $STANDARD_INFORMATION times, the $FILE_NAME times of its listed name, and the zone record's
// ZoneId, HostUrl, ReferrerUrl and HostIpAddress.
enum class CsvGroup { Id, Times, NameTimes, Zone };

struct ScanOptions {
  std::wstring folder;
  std::wstring mask = L"*.*";
  bool recurse = false;
  bool includeZoneRecords = false;
  ScanFormat format = ScanFormat::Table;
  // The raw engine. `image`: a disk image or device to read; `folder` is then a path inside its
  // volume ("\\" for the root). `offset`: where the volume starts in it (else its first NTFS
  // partition). `raw`: read the volume beneath `folder` directly.
  std::optional<std::wstring> image;
  // `image` is a bare $MFT file, not a volume: paths from its parent references, only resident
  // streams probed.
  bool mft = false;
  // The raw engines only: also the streams that records marked free (deleted files and folders)
  // still hold, each row marked deleted.
  bool deleted = false;
  std::optional<std::uint64_t> offset;
  bool raw = false;
  // --hash: the digests of every stream's content, in the order given; none by default.
  std::vector<HashAlgorithm> hashes;
  // --csv-columns: the groups CSV adds, in the order given; none by default.
  std::vector<CsvGroup> csvColumns;
};
int Scan(const ScanOptions& options);
// The raw engine: the same findings from the volume's structures, read directly (the raw walker,
// scan/RawWalker.h). Scan hands over to it when ScanOptions::image or ::raw is set.
int RawScan(const ScanOptions& options);

struct UnblockOptions {
  std::vector<std::wstring> paths;
  std::wstring mask = L"*.*";
  bool recurse = false;
  bool dryRun = false;
};
int Unblock(const UnblockOptions& options);

int Delete(const std::vector<std::wstring>& streamPaths, bool dryRun);

// A file argument of extract or add, taken: its exact path ("-" for a standard stream) and how
// messages name it, as typed for a POSIX path, in its plain form otherwise.
struct FileArgument {
  std::wstring path;
  std::wstring shown;
};

// `output`: nothing for the output name in the current folder, "-" for standard output.
int Extract(const std::wstring& streamPath, const std::optional<FileArgument>& output);

// extract --image and --mft: a stream copied out through the raw reader.
struct ImageExtractOptions {
  // The disk image or device (or, with `mft`, the bare $MFT file) as taken.
  std::wstring image;
  bool mft = false;
  // Also the records marked free that still hold a file or folder, so that paths through
  // deleted folders and files resolve (a live entry wins over a deleted one of the same path).
  bool deleted = false;
  std::optional<std::uint64_t> offset;
  // "\path\host:stream" from the volume's root, or an address form of scan/VolumeAddress.h
  // ("\<record 1234-3>:s"); "host::$DATA" for the host's own data.
  std::wstring stream;
  std::optional<FileArgument> output;  // as Extract's
};
int ImageExtract(const ImageExtractOptions& options);

// `source`: a file, or "-" for standard input.
int Add(const std::wstring& streamPath, const FileArgument& source);

// The window's refusal of a folder to scan, or nothing when it may be walked. A volume whose
// streams this system cannot list is refused with the remedy, never walked to find nothing.
std::optional<std::wstring> FolderRefusal(const std::wstring& folder);
// The refusal of any path on a volume whose named streams cannot be listed: the volume, what
// hides its streams, scan --raw, and the command that mounts it so that they can be listed;
// nothing elsewhere.
std::optional<std::wstring> StreamListingRefusal(const std::wstring& path);

}  // namespace tessaline::cli
