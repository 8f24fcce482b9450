// One record of the Master File Table, as read from the disk: its update-sequence fixups and its
// attributes. Everything in a record is hostile input: every offset and length is checked before
// it is followed, and a record that does not add up is refused with a sentence saying why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessaline::ntfs {

// Attribute types this reader looks at.
inline constexpr std::uint32_t kStandardInformation = 0x10;
inline constexpr std::uint32_t kAttributeList = 0x20;
inline constexpr std::uint32_t kFileName = 0x30;
inline constexpr std::uint32_t kData = 0x80;
inline constexpr std::uint32_t kBitmap = 0xB0;
inline constexpr std::uint32_t kReparsePoint = 0xC0;

// $FILE_NAME namespaces. A name in the DOS namespace alone is the 8.3 alias of a long name.
inline constexpr std::uint8_t kPosixNames = 0;
inline constexpr std::uint8_t kWin32Names = 1;
inline constexpr std::uint8_t kDosNames = 2;
inline constexpr std::uint8_t kWin32AndDosNames = 3;

// Attribute flags.
inline constexpr std::uint16_t kCompressedAttribute = 0x0001;
inline constexpr std::uint16_t kEncryptedAttribute = 0x4000;
inline constexpr std::uint16_t kSparseAttribute = 0x8000;

// Record header flags.
inline constexpr std::uint16_t kRecordInUse = 0x0001;
inline constexpr std::uint16_t kRecordIsDirectory = 0x0002;

// Reparse tag of a junction or volume mount point.
inline constexpr std::uint32_t kMountPointTag = 0xA0000003;

// Undoes the update sequence: the last two bytes of every 512 bytes (whatever the sector size)
// were replaced on disk by the sequence number and saved in the array. False (with `error` set)
// when the array does not fit the record or a stride does not end in the sequence number (a torn
// or damaged write).
bool ApplyFixups(std::span<std::byte> record, std::string& error);

// A record as it comes off the disk: false (with `error` set) unless it carries the FILE
// signature and its fixups apply.
bool PrepareRecord(std::span<std::byte> record, std::string& error);

// One attribute's header, its name (UTF-16LE bytes) and where its value or runs are.
struct Attribute {
  std::uint32_t type = 0;
  std::uint16_t flags = 0;
  std::uint16_t instance = 0;
  bool resident = true;
  std::span<const std::byte> name;   // UTF-16LE
  std::span<const std::byte> value;  // resident: the value
  // Non-resident only.
  std::uint64_t lowestVcn = 0;
  std::uint64_t highestVcn = 0;
  std::uint8_t compressionUnit = 0;  // log2 of clusters per compression unit, 0 = none
  std::uint64_t allocatedSize = 0;
  std::uint64_t dataSize = 0;
  std::uint64_t initializedSize = 0;
  std::span<const std::byte> runs;  // mapping pairs
  bool empty = false;  // non-resident and cut to nothing: no clusters at all

  // The size of the data it describes (non-resident: only meaningful when lowestVcn is 0).
  std::uint64_t Size() const { return resident ? value.size() : dataSize; }
};

// A record after its fixups: the header fields this reader uses and every attribute.
struct Record {
  std::uint16_t sequence = 0;
  std::uint16_t flags = 0;
  std::uint64_t baseReference = 0;  // 0 for a base record, else the base it extends
  std::vector<Attribute> attributes;

  bool InUse() const { return (flags & kRecordInUse) != 0; }
  bool IsDirectory() const { return (flags & kRecordIsDirectory) != 0; }
};

// Parses a record whose fixups have been applied. False (with `error` set) when it is not a
// FILE record or its header or one of its attributes points outside it; `record` then holds
// nothing to trust. Views in `record` point into `bytes`.
bool ParseRecord(std::span<const std::byte> bytes, Record& record, std::string& error);

// A $FILE_NAME value: the folder it lies in and the name, exactly as stored.
struct FileName {
  std::uint64_t parent = 0;
  std::uint8_t nameSpace = 0;
  std::span<const std::byte> name;  // UTF-16LE
};
bool ParseFileName(std::span<const std::byte> value, FileName& name);

// What a $REPARSE_POINT value makes of its folder for a walk. A mount-point reparse buffer (tag
// kMountPointTag) leads elsewhere: to another volume when its substitute name is a volume
// ("\??\Volume{…"), else to a folder (a junction). A buffer with that tag whose substitute name
// cannot be read (too short, or a length or offset that points past the buffer or past the
// length it claims) still leads elsewhere, to nothing that can be named: a folder, as a walk
// through the file system sees it too (entered by neither walk, told by neither). Any other
// tag, or fewer bytes than a tag, is no mount point.
enum class MountPoint : std::uint8_t { kNone, kFolder, kVolume };
MountPoint ReadMountPoint(std::span<const std::byte> reparse);

// One entry of an $ATTRIBUTE_LIST: where the extent of an attribute starting at `lowestVcn` is.
struct ListEntry {
  std::uint32_t type = 0;
  std::span<const std::byte> name;  // UTF-16LE
  std::uint64_t lowestVcn = 0;
  std::uint64_t record = 0;  // file reference
  std::uint16_t instance = 0;
};
// False (with `error` set) when an entry runs past the list.
bool ParseAttributeList(std::span<const std::byte> list, std::vector<ListEntry>& entries,
                        std::string& error);

// True when two UTF-16LE names are the same units.
inline bool SameName(std::span<const std::byte> a, std::span<const std::byte> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace tessaline::ntfs
