// A read-only NTFS volume read from its bytes alone: a disk image, a partition, a device. No file
// system call is made; whoever opens the volume hands over a function that reads bytes at an
// offset, so the same reader runs in both builds, under Wine, and in the fuzzer.
//
// Load() reads the Master File Table once, front to back in its on-disk order, and keeps for
// every file and folder only what a stream listing needs: its names (each link once, DOS 8.3
// aliases left out, every name exactly as stored), whether it is a folder or a mount point, its
// named data streams with their sizes, and the times of the hosts of those streams. Extension
// records are folded into their base records by the reference each carries, once the base's
// attribute list confirms it, so attributes moved out are found in the same pass. A record in use
// that cannot be read is reported and left out; the others stay listed. A free record's leftovers
// are nobody's loss: they are counted, never reported.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ntfs/Record.h"
#include "ntfs/Runs.h"

namespace tessaline::ntfs {

// Fills `out` with the bytes at `offset` of the image or device; false when they are not all
// there.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::byte> out)>;
// A record that could not be used, as one sentence: "MFT record 42 cannot be read: …" when the
// disk did not give its bytes, "MFT record 42 is damaged: …" when they do not add up.
using ProblemSink = std::function<void(const std::string& problem)>;
// Asked between chunks of the pass: true ends it early.
using Cancelled = std::function<bool()>;

struct Geometry {
  std::uint32_t sectorSize = 0;
  std::uint32_t clusterSize = 0;
  std::uint32_t recordSize = 0;
  std::uint64_t totalSectors = 0;
  std::uint64_t mftCluster = 0;
};
// The boot sector's fields, checked: false (with `error` set) when the sector is not NTFS's or
// its sizes are impossible.
bool ParseBootSector(std::span<const std::byte> sector, Geometry& geometry, std::string& error);

// A name of a file or folder: `record` has the name `text` in the folder `parent`.
struct Link {
  std::uint32_t parent = 0;
  std::uint32_t record = 0;
  std::uint32_t nameOffset = 0;
  std::uint32_t times = UINT32_MAX;  // the name's own times, kept only for hosts of streams
  std::uint16_t nameLength = 0;      // UTF-16 units
  std::uint16_t ownerSequence = 0;   // the sequence number the name's record must have
  std::uint16_t parentSequence = 0;  // the sequence number its folder must have
};

// A named data stream of a file or folder.
struct StreamInfo {
  std::uint32_t record = 0;  // the file or folder
  std::uint32_t holder = 0;  // the record that holds the stream's first extent (or its value)
  std::uint64_t size = 0;
  std::uint32_t nameOffset = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t instance = 0;  // the attribute's instance number inside `holder`
  std::uint16_t flags = 0;     // kCompressedAttribute, kSparseAttribute, kEncryptedAttribute
  std::uint16_t ownerSequence = 0;
  // A resident stream's first two bytes (little-endian; 0 when shorter), so a probe that only
  // needs them is spared a second read of the record.
  bool resident = false;
  std::uint16_t head = 0;
  // Where the pass kept a resident stream's value (the ones a probe reads), so that reading it
  // costs no read of its record; UINT32_MAX when it was not kept.
  std::uint32_t value = UINT32_MAX;
};

// The four times NTFS keeps in $STANDARD_INFORMATION and again in each $FILE_NAME, as FILETIME
// values (100 ns since 1601 UTC), in the order MFT parsers print them.
struct FileTimes {
  std::uint64_t created = 0;
  std::uint64_t modified = 0;
  std::uint64_t mftChanged = 0;
  std::uint64_t accessed = 0;
};
// A record's times: its $STANDARD_INFORMATION's, and those of one of its names.
struct RecordTimes {
  bool hasStandard = false;
  FileTimes standard;
  bool hasName = false;
  FileTimes name;
};

// How a pass reads the MFT.
struct LoadOptions {
  // Also the records marked free that still hold a file or folder (its names, its streams),
  // flagged IsDeleted; by default only live records are read.
  bool deleted = false;
  // Keep the names (and times) of files that hold no named stream. A listing never shows them,
  // so without them a file with no stream is not even told when its folder is gone; reaching a
  // file's own data by its path needs them.
  bool everyName = true;
  // Keep every resident stream's value, not only those the probes read (a zone record, an
  // executable's header): for a walk that hashes every stream.
  bool everyValue = false;
};

class Volume;

// The bytes of one attribute's data, resolved once (its value, or all its runs) and then read
// at any offset. Holes and the part past the initialized size read as zeros; compressed data is
// decompressed unit by unit.
class Content {
 public:
  std::uint64_t Size() const { return size_; }
  // False (with `error` set) when the range is outside the data or the disk cannot be read.
  bool Read(std::uint64_t offset, std::span<std::byte> out, std::string& error);

 private:
  friend class Volume;
  // The run that holds virtual cluster `vcn` (runs are kept sorted by vcn); null when none does.
  const Run* RunAt(std::uint64_t vcn) const;
  // The bytes at `offset` through the runs, holes as zeros, with no regard to sizes.
  bool ReadMapped(std::uint64_t offset, std::span<std::byte> out, std::string& error) const;
  const Volume* volume_ = nullptr;
  bool resident_ = true;
  std::vector<std::byte> value_;
  std::vector<Run> runs_;
  std::uint64_t size_ = 0;
  std::uint64_t initialized_ = 0;
  std::uint32_t unitClusters_ = 0;  // 0: not compressed
  std::uint64_t cachedUnit_ = UINT64_MAX;
  std::vector<std::byte> unit_;
};

class Volume {
 public:
  static constexpr std::uint32_t kRootRecord = 5;
  // Records below this one are the file system's own files, never listed as entries.
  static constexpr std::uint32_t kFirstUserRecord = 16;

  // Reads the boot sector at `start` and the MFT's own record, its bitmap and the upper-case
  // table. Nothing when the bytes there are not an NTFS volume; `error` says why.
  static std::unique_ptr<Volume> Open(ReadAt read, std::uint64_t start, std::string& error);
  // A bare $MFT, as triage collectors save it: the records alone, one after another from byte 0,
  // their size read from record 0. Names, folders and streams list as from a volume; what lies
  // outside the records (non-resident data, the bitmap, the upper-case table) is not there, so
  // every record is read and its own flag decides, and names compare in ASCII case.
  static std::unique_ptr<Volume> OpenMftFile(ReadAt read, std::string& error);

  // Whether the stream's bytes are at hand: always on a volume; from a bare $MFT only a
  // resident stream's.
  bool HoldsContent(const StreamInfo& stream) const { return !bare_ || stream.resident; }

  // The pass over the MFT. Each record in use that cannot be used goes to `problem`, and so does
  // every disagreement between the MFT's size, its runs, its bitmap, its records and the image.
  // Time and memory grow with the records the image really holds, whatever its fields claim.
  // What deletion leaves (free records, deleted files whose folder is gone) is no problem.
  void Load(const ProblemSink& problem, const Cancelled& cancelled = {}, LoadOptions options = {});
  // Whether `cancelled` ended the last pass early; nothing is then listed.
  bool Interrupted() const { return interrupted_; }
  // Free records (read only for a pass over deleted records) that hold nothing readable: torn,
  // marked BAAD, or left half-written. Not problems; a caller may count them in one line.
  std::uint64_t UnreadableFreeRecords() const { return freeUnreadable_; }

  const Geometry& geometry() const { return geometry_; }
  std::uint64_t RecordCount() const { return slots_.size(); }

  // The names in a folder, in the folder index's order (upper-cased, then exact).
  std::span<const Link> Children(std::uint32_t folder) const;
  // The tops of what no folder chain from the root reaches (a missing, damaged, deleted or reused
  // folder, a folder loop): names of files with streams and of folders, by folder; a record with
  // no usable name at all has one of length 0 whose `parent` is the record itself. A folder's
  // contents are found below it through Children. Load told each live one; a deleted one is what
  // deletion leaves.
  std::span<const Link> Unreachable() const { return unreachable_; }
  bool IsDirectory(std::uint32_t record) const;
  // A junction or a volume mount point (ReadMountPoint), which a walk does not enter; and
  // whether it is the second kind, which a recursive walk tells.
  bool IsMountPoint(std::uint32_t record) const;
  bool IsVolumeMountPoint(std::uint32_t record) const;
  bool IsDeleted(std::uint32_t record) const;
  // The sequence number the base record had when it was read (0 for no base record).
  std::uint16_t Sequence(std::uint32_t record) const;
  std::span<const StreamInfo> Streams(std::uint32_t record) const;
  std::u16string_view Name(const Link& link) const;
  std::u16string_view Name(const StreamInfo& stream) const;

  // Where record `number` starts, in bytes from the volume's start (for messages and tests).
  bool RecordLocation(std::uint64_t number, std::uint64_t& offset) const;

  // The stream's data for reading. False (with `error` set) when its record or runs are damaged.
  // A resident value the pass kept is served from memory.
  bool OpenStream(const StreamInfo& stream, Content& content, std::string& error) const;
  // The record's unnamed data stream (a file's own content), wherever its first extent lies.
  bool OpenData(std::uint32_t record, Content& content, std::string& error) const;

  // The times of base record `record`, a host of named streams, as the pass found them (no
  // read): its $STANDARD_INFORMATION's, and when `name` is one of its names (from Children or
  // Unreachable), that name's own $FILE_NAME's, wherever the record kept it.
  RecordTimes Times(std::uint32_t record, const Link* name) const;

  // Upper case as this volume compares names (its $UpCase table).
  char16_t UpCase(char16_t c) const { return upcase_.empty() ? SimpleUpCase(c) : upcase_[c]; }
  // Case-insensitive order of names, then exact order: a folder index's collation.
  bool NameLess(std::u16string_view a, std::u16string_view b) const;

 private:
  friend class Content;
  struct Slot {
    std::uint32_t firstStream = 0;
    std::uint32_t streamCount = 0;
    std::uint32_t times = UINT32_MAX;  // $STANDARD_INFORMATION's, in times_
    std::uint16_t sequence = 0;
    std::uint8_t state = 0;
  };
  // An extension record as the pass read it: what it gave to the base it names, undone if the
  // base does not confirm it.
  struct Extension {
    std::uint32_t record = 0;
    std::uint32_t base = 0;
    std::uint16_t baseSequence = 0;
    std::uint16_t sequence = 0;
    std::uint8_t state = 0;  // what the record would be as a base record of its own
    std::uint32_t times = UINT32_MAX;  // its own $STANDARD_INFORMATION's, if it has one
    std::uint32_t firstLink = 0;
    std::uint32_t linkCount = 0;
    std::uint32_t firstStream = 0;
    std::uint32_t streamCount = 0;
  };
  static char16_t SimpleUpCase(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  }

  explicit Volume(ReadAt read, std::uint64_t start, const Geometry& geometry);
  bool ReadBytes(std::uint64_t volumeOffset, std::span<std::byte> out) const;
  bool ReadRecord(std::uint64_t number, std::vector<std::byte>& buffer, Record& record,
                  std::string& error) const;
  // The data of the attribute with `instance` in record `holder`, the extents that an attribute
  // list of `base` moved elsewhere included.
  bool OpenAttribute(std::uint64_t holder, std::uint16_t instance, std::uint64_t base,
                     Content& content, std::string& error) const;
  bool OpenUnnamed(std::uint64_t record, std::uint32_t type, Content& content,
                   std::string& error) const;
  // The base record's $ATTRIBUTE_LIST entries (none when it has no list): the one place a list
  // is read and followed.
  bool ReadAttributeList(std::uint64_t base, const Record& record, std::vector<std::byte>& bytes,
                         std::vector<ListEntry>& entries, std::string& error) const;
  void CountRecords();
  std::uint64_t ImageBytes() const;
  bool InBitmap(std::uint64_t record) const;
  std::uint32_t AddName(std::span<const std::byte> utf16);
  void ClearTables();
  // One record of the pass: what it gives to the tables, or the problem it is.
  void ReadEntry(std::uint64_t n, std::span<std::byte> bytes, const LoadOptions& options,
                 const ProblemSink& problem, Record& record, std::vector<ListEntry>& entries);
  // Whether base record `record` is the one a reference with `sequence` named.
  bool Owns(std::uint32_t record, std::uint16_t sequence) const;
  // After the pass: an extension record whose base does not list it joins the base whose list
  // names it, or is a record of its own.
  void ConfirmExtensions(const ProblemSink& problem, const Cancelled& cancelled);
  // After the pass: drops names and streams whose records did not survive it, and sorts the
  // rest into the per-folder and per-record tables the walk reads.
  void BuildTables(const ProblemSink& problem, bool everyName);
  void FindUnreachable(const std::vector<Link>& broken, const ProblemSink& problem);
  // Keeps only the names and times that the tables still use.
  void Compact(bool everyName);

  ReadAt read_;
  std::uint64_t start_;
  Geometry geometry_;
  Content mft_;
  std::uint64_t records_ = 0;       // records the pass reads
  std::vector<std::string> notes_;  // what CountRecords found amiss, told by the pass
  bool interrupted_ = false;
  std::uint64_t freeUnreadable_ = 0;
  bool bare_ = false;  // a bare $MFT: no clusters outside the records
  std::vector<std::uint8_t> bitmap_;
  std::vector<char16_t> upcase_;
  std::vector<Slot> slots_;
  std::vector<Link> links_;
  std::vector<Link> unreachable_;
  std::vector<StreamInfo> streams_;
  std::vector<char16_t> names_;
  std::vector<FileTimes> times_;
  std::vector<std::byte> values_;  // resident streams' values the pass kept
  // Filled by the pass, consumed after it.
  std::vector<Extension> extensions_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> listed_;  // (base, extension) from lists
  struct MountPointRecord {
    std::uint32_t record = 0;
    std::uint16_t sequence = 0;
    MountPoint kind = MountPoint::kNone;
  };
  std::vector<MountPointRecord> mountPoints_;
};

}  // namespace tessaline::ntfs
