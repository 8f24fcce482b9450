// Record layout (offsets in bytes): "FILE" magic; 0x04 update sequence offset, 0x06 its count
// (one more than the sectors); 0x10 sequence number; 0x14 first attribute; 0x16 flags; 0x18
// bytes in use; 0x1C bytes allocated; 0x20 base record reference. Attributes follow one another
// until type 0xFFFFFFFF: 0x00 type, 0x04 length, 0x08 non-resident, 0x09 name length (units),
// 0x0A name offset, 0x0C flags, 0x0E instance; resident: 0x10 value length, 0x14 value offset;
// non-resident: 0x10 lowest VCN, 0x18 highest VCN, 0x20 runs offset, 0x22 compression unit,
// 0x28 allocated, 0x30 data and 0x38 initialized size.
#include "ntfs/Record.h"

#include <iterator>

#include "ntfs/Bytes.h"

namespace tessaline::ntfs {
namespace {

constexpr std::uint32_t kEndMarker = 0xFFFFFFFF;
constexpr std::uint32_t kFileSignature = 0x454C4946;  // "FILE"
constexpr std::size_t kHeaderBytes = 0x30;
constexpr std::size_t kResidentHeaderBytes = 0x18;
constexpr std::size_t kNonResidentHeaderBytes = 0x40;
// The update sequence protects the last two bytes of every 512 bytes, whatever the disk's sector
// size: a 4096-byte-sector volume's 4 KiB record has nine entries, not two.
constexpr std::size_t kUpdateStride = 512;

std::string At(const char* what, std::size_t offset) {
  return std::string(what) + " at offset " + std::to_string(offset);
}

}  // namespace

bool ApplyFixups(std::span<std::byte> record, std::string& error) {
  const std::span<const std::byte> view(record);
  if (record.size() < kHeaderBytes || record.size() % kUpdateStride != 0) {
    error = "record size is not a multiple of 512 bytes";
    return false;
  }
  const std::size_t arrayOffset = Le16(view, 4);
  const std::size_t count = Le16(view, 6);
  const std::size_t strides = record.size() / kUpdateStride;
  if (count != strides + 1 || arrayOffset % 2 != 0 || arrayOffset < 8 ||
      arrayOffset + 2 * count > kUpdateStride - 2) {
    error = "update sequence array does not fit the record";
    return false;
  }
  const std::uint16_t number = Le16(view, arrayOffset);
  for (std::size_t stride = 0; stride < strides; ++stride) {
    const std::size_t tail = (stride + 1) * kUpdateStride - 2;
    if (Le16(view, tail) != number) {
      error = "update sequence mismatch in sector " + std::to_string(stride) + " (torn write)";
      return false;
    }
    record[tail] = record[arrayOffset + 2 + 2 * stride];
    record[tail + 1] = record[arrayOffset + 3 + 2 * stride];
  }
  return true;
}

bool PrepareRecord(std::span<std::byte> record, std::string& error) {
  if (record.size() < 4 || Le32(record, 0) != kFileSignature) {
    error = "not a FILE record";
    return false;
  }
  return ApplyFixups(record, error);
}

bool ParseRecord(std::span<const std::byte> bytes, Record& record, std::string& error) {
  record.attributes.clear();
  if (bytes.size() < kHeaderBytes || Le32(bytes, 0) != kFileSignature) {
    error = "not a FILE record";
    return false;
  }
  record.sequence = Le16(bytes, 0x10);
  record.flags = Le16(bytes, 0x16);
  record.baseReference = Le64(bytes, 0x20);
  const std::size_t used = Le32(bytes, 0x18);
  std::size_t offset = Le16(bytes, 0x14);
  if (used > bytes.size() || used < kHeaderBytes) {
    error = "bytes in use (" + std::to_string(used) + ") outside the record";
    return false;
  }
  if (offset < kHeaderBytes - 8 || offset % 8 != 0 || offset > used) {
    error = At("first attribute", offset) + " outside the record";
    return false;
  }
  const std::span<const std::byte> inUse = bytes.first(used);
  while (true) {
    // Windows, ntfs-3g and the other readers take the attributes as whole where they end exactly
    // at the bytes in use, or where a zero length follows, end marker or not.
    if (offset == used) return true;
    if (offset + 4 > used) {
      error = "attributes run past the bytes in use without an end marker";
      return false;
    }
    const std::uint32_t type = Le32(inUse, offset);
    if (type == kEndMarker) return true;
    if (offset + 8 <= used && Le32(inUse, offset + 4) == 0) return true;
    if (offset + kResidentHeaderBytes > used) {
      error = At("attribute header", offset) + " cut short";
      return false;
    }
    const std::size_t length = Le32(inUse, offset + 4);
    if (length < kResidentHeaderBytes || length % 8 != 0 || length > used - offset) {
      error = At("attribute", offset) + " has a length (" + std::to_string(length) +
              ") outside the record";
      return false;
    }
    const std::span<const std::byte> attribute = inUse.subspan(offset, length);
    Attribute a;
    a.type = type;
    a.resident = Le8(attribute, 8) == 0;
    a.flags = Le16(attribute, 0x0C);
    a.instance = Le16(attribute, 0x0E);
    const std::size_t nameUnits = Le8(attribute, 9);
    const std::size_t nameOffset = Le16(attribute, 0x0A);
    if (nameUnits > 0) {
      if (nameOffset + 2 * nameUnits > length) {
        error = At("attribute name", offset) + " runs past its attribute";
        return false;
      }
      a.name = attribute.subspan(nameOffset, 2 * nameUnits);
    }
    if (a.resident) {
      const std::size_t valueLength = Le32(attribute, 0x10);
      const std::size_t valueOffset = Le16(attribute, 0x14);
      if (valueOffset > length || valueLength > length - valueOffset) {
        error = At("resident value", offset) + " runs past its attribute";
        return false;
      }
      a.value = attribute.subspan(valueOffset, valueLength);
    } else {
      if (length < kNonResidentHeaderBytes) {
        error = At("non-resident attribute", offset) + " is too short for its header";
        return false;
      }
      a.lowestVcn = Le64(attribute, 0x10);
      a.highestVcn = Le64(attribute, 0x18);
      const std::size_t runsOffset = Le16(attribute, 0x20);
      a.compressionUnit = Le8(attribute, 0x22);
      a.allocatedSize = Le64(attribute, 0x28);
      a.dataSize = Le64(attribute, 0x30);
      a.initializedSize = Le64(attribute, 0x38);
      if (runsOffset > length) {
        error = At("data runs", offset) + " start past their attribute";
        return false;
      }
      a.runs = attribute.subspan(runsOffset);
      // An attribute cut to nothing keeps its non-resident form with every size 0 and no
      // clusters: its last VCN is then one before its first, -1.
      if (a.lowestVcn == 0 && a.highestVcn == UINT64_MAX && a.allocatedSize == 0 &&
          a.dataSize == 0) {
        a.highestVcn = 0;
        a.empty = true;
      }
      // Sizes beyond 2^62 are no real volume's; refusing them keeps every sum in range.
      if (a.dataSize > (1ull << 62) || a.allocatedSize > (1ull << 62) ||
          a.highestVcn > (1ull << 62) || a.lowestVcn > a.highestVcn + 1) {
        error = At("non-resident attribute", offset) + " has impossible sizes";
        return false;
      }
    }
    record.attributes.push_back(a);
    offset += length;
  }
}

bool ParseFileName(std::span<const std::byte> value, FileName& name) {
  if (value.size() < 0x42) return false;
  const std::size_t units = Le8(value, 0x40);
  if (0x42 + 2 * units > value.size() || units == 0) return false;
  name.parent = Le64(value, 0);
  name.nameSpace = Le8(value, 0x41);
  name.name = value.subspan(0x42, 2 * units);
  return true;
}

// Mount-point reparse buffer: 0x00 tag, 0x04 length of what follows the 8-byte header, 0x06
// reserved, 0x08 substitute name's offset and 0x0A its length in bytes, 0x0C and 0x0E the print
// name's, both offsets counted from the names' start at 0x10.
MountPoint ReadMountPoint(std::span<const std::byte> reparse) {
  if (reparse.size() < 4 || Le32(reparse, 0) != kMountPointTag) return MountPoint::kNone;
  if (reparse.size() < 0x10) return MountPoint::kFolder;
  // The names lie within the length the buffer claims, and that within the value.
  const std::size_t end = 8 + std::size_t{Le16(reparse, 4)};
  if (end > reparse.size()) return MountPoint::kFolder;
  const std::size_t offset = 0x10 + std::size_t{Le16(reparse, 8)};
  const std::size_t length = Le16(reparse, 0xA);
  if (offset > end || length > end - offset) return MountPoint::kFolder;
  static constexpr char16_t kVolume[] = u"\\??\\Volume{";
  constexpr std::size_t units = std::size(kVolume) - 1;
  if (length < 2 * units) return MountPoint::kFolder;
  for (std::size_t i = 0; i < units; ++i) {
    if (Le16(reparse, offset + 2 * i) != kVolume[i]) return MountPoint::kFolder;
  }
  return MountPoint::kVolume;
}

// Entry layout: 0x00 type, 0x04 entry length, 0x06 name length (units), 0x07 name offset,
// 0x08 lowest VCN, 0x10 record reference, 0x18 instance.
bool ParseAttributeList(std::span<const std::byte> list, std::vector<ListEntry>& entries,
                        std::string& error) {
  entries.clear();
  std::size_t offset = 0;
  while (offset + 0x1A <= list.size()) {
    const std::size_t length = Le16(list, offset + 4);
    if (length < 0x1A || length > list.size() - offset) {
      error = At("attribute list entry", offset) + " has a length outside the list";
      return false;
    }
    const std::span<const std::byte> entry = list.subspan(offset, length);
    ListEntry e;
    e.type = Le32(entry, 0);
    const std::size_t units = Le8(entry, 6);
    const std::size_t nameOffset = Le8(entry, 7);
    if (nameOffset + 2 * units > length) {
      error = At("attribute list entry name", offset) + " runs past its entry";
      return false;
    }
    e.name = entry.subspan(nameOffset, 2 * units);
    e.lowestVcn = Le64(entry, 8);
    e.record = Le64(entry, 0x10);
    e.instance = Le16(entry, 0x18);
    entries.push_back(e);
    offset += length;
  }
  return true;
}

}  // namespace tessaline::ntfs
