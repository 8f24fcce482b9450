// Boot sector (offsets in bytes): 0x03 "NTFS    "; 0x0B bytes per sector; 0x0D sectors per
// cluster (above 0x80: a negative power of two); 0x28 total sectors; 0x30 first cluster of the
// MFT; 0x40 clusters per MFT record (negative: the record is 2^-n bytes); 0x1FE 0x55 0xAA.
#include "ntfs/Volume.h"

#include <algorithm>
#include <tuple>
#include <cstring>

#include "ntfs/Bytes.h"
#include "ntfs/VolumeInternal.h"

namespace tessaline::ntfs {
namespace {

using namespace detail;

// The upper-case table: one unit per UTF-16 unit.
constexpr std::size_t kUpCaseUnits = 65536;

bool PowerOfTwo(std::uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

bool ParseBootSector(std::span<const std::byte> sector, Geometry& geometry, std::string& error) {
  if (sector.size() < 512 || std::memcmp(sector.data() + 3, "NTFS    ", 8) != 0) {
    error = "no NTFS boot sector";
    return false;
  }
  if (Le16(sector, 0x1FE) != 0xAA55) {
    error = "the boot sector lacks its 55 AA signature";
    return false;
  }
  geometry.sectorSize = Le16(sector, 0x0B);
  // Up to 128 sectors per cluster the byte is the count; above, 2^(256 - byte) (0xF4: 4096
  // sectors, a 2 MiB cluster). Exponents past 2^21 cannot give a cluster Windows makes.
  const std::uint8_t perCluster = Le8(sector, 0x0D);
  const unsigned exponent = perCluster <= 0x80 ? 0 : 256u - perCluster;
  const std::uint64_t sectorsPerCluster =
      perCluster <= 0x80 ? perCluster : (exponent <= 21 ? 1ull << exponent : 0);
  const std::uint64_t cluster = geometry.sectorSize * sectorsPerCluster;
  if (geometry.sectorSize < 256 || geometry.sectorSize > 4096 || !PowerOfTwo(geometry.sectorSize) ||
      !PowerOfTwo(sectorsPerCluster) || cluster > (1u << 21)) {
    error = "the boot sector gives impossible sector or cluster sizes";
    return false;
  }
  geometry.clusterSize = static_cast<std::uint32_t>(cluster);
  const auto perRecord = static_cast<std::int8_t>(Le8(sector, 0x40));
  const std::uint64_t record =
      perRecord > 0 ? cluster * static_cast<std::uint64_t>(perRecord)
                    : (perRecord > -31 ? 1ull << -perRecord : 0);
  if (record < 512 || record > 65536 || !PowerOfTwo(record)) {
    error = "the boot sector gives an impossible MFT record size";
    return false;
  }
  geometry.recordSize = static_cast<std::uint32_t>(record);
  geometry.totalSectors = Le64(sector, 0x28);
  geometry.mftCluster = Le64(sector, 0x30);
  if (geometry.mftCluster == 0 || geometry.mftCluster >= (1ull << 48) / sectorsPerCluster) {
    error = "the boot sector puts the MFT outside the volume";
    return false;
  }
  return true;
}

// ---- Content ----

const Run* Content::RunAt(std::uint64_t vcn) const {
  // The last run starting at or before vcn, if it reaches that far.
  const auto it = std::upper_bound(runs_.begin(), runs_.end(), vcn,
                                   [](std::uint64_t v, const Run& run) { return v < run.vcn; });
  if (it == runs_.begin() || vcn - std::prev(it)->vcn >= std::prev(it)->length) return nullptr;
  return &*std::prev(it);
}

bool Content::ReadMapped(std::uint64_t offset, std::span<std::byte> out,
                         std::string& error) const {
  const std::uint64_t cluster = volume_->geometry_.clusterSize;
  while (!out.empty()) {
    const std::uint64_t vcn = offset / cluster;
    const Run* found = RunAt(vcn);
    if (found == nullptr) {
      error = "its data runs do not cover cluster " + std::to_string(vcn);
      return false;
    }
    const Run& run = *found;
    // Clusters left in the run, in bytes, saturated: a run of 2^43 clusters of 2 MiB does not fit
    // 64 bits, and a count wrapped to 0 would never end the loop. At least one byte is taken.
    const std::uint64_t clustersLeft = run.vcn + run.length - vcn;
    const std::uint64_t inRun = clustersLeft > out.size() / cluster + 1
                                    ? UINT64_MAX
                                    : clustersLeft * cluster - offset % cluster;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(inRun, out.size()));
    if (run.lcn == Run::kSparse) {
      std::fill_n(out.begin(), count, std::byte{0});
    } else {
      const auto lcn = static_cast<std::uint64_t>(run.lcn) + (vcn - run.vcn);
      if (lcn >= (1ull << 62) / cluster) {
        error = "a data run points outside the volume";
        return false;
      }
      if (!volume_->ReadBytes(lcn * cluster + offset % cluster, out.first(count))) {
        error = "the disk gives no bytes at cluster " + std::to_string(lcn) + " (byte " +
                std::to_string(lcn * cluster + offset % cluster) + " of the volume)";
        return false;
      }
    }
    out = out.subspan(count);
    offset += count;
  }
  return true;
}

bool Content::Read(std::uint64_t offset, std::span<std::byte> out, std::string& error) {
  if (offset > size_ || out.size() > size_ - offset) {
    error = "read past the end of the data";
    return false;
  }
  if (resident_) {
    std::copy_n(value_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }
  if (unitClusters_ == 0) {
    // Bytes past the initialized size were never written and read as zeros.
    const std::uint64_t valid = offset < initialized_ ? initialized_ - offset : 0;
    const std::size_t mapped = static_cast<std::size_t>(std::min<std::uint64_t>(valid, out.size()));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(mapped), out.end(), std::byte{0});
    return ReadMapped(offset, out.first(mapped), error);
  }
  // Compressed: each unit of unitClusters_ clusters is stored whole (all clusters present), as
  // a hole (none), or compressed into its first clusters with the rest a hole.
  const std::uint64_t cluster = volume_->geometry_.clusterSize;
  const std::uint64_t unitBytes = unitClusters_ * cluster;
  while (!out.empty()) {
    const std::uint64_t unit = offset / unitBytes;
    if (unit != cachedUnit_) {
      cachedUnit_ = UINT64_MAX;
      unit_.assign(unitBytes, std::byte{0});
      const std::uint64_t firstVcn = unit * unitClusters_;
      std::uint64_t stored = 0;
      for (; stored < unitClusters_; ++stored) {
        const Run* run = RunAt(firstVcn + stored);
        if (run == nullptr || run->lcn == Run::kSparse) break;
      }
      if (stored == unitClusters_) {
        if (!ReadMapped(firstVcn * cluster, unit_, error)) return false;
      } else if (stored > 0) {
        std::vector<std::byte> packed(stored * cluster);
        if (!ReadMapped(firstVcn * cluster, packed, error)) return false;
        if (!DecompressLznt1(packed, unit_)) {
          error = "compression unit " + std::to_string(unit) + " does not decompress";
          return false;
        }
      }
      cachedUnit_ = unit;
    }
    const std::uint64_t within = offset - unit * unitBytes;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(unitBytes - within, out.size()));
    std::copy_n(unit_.begin() + static_cast<std::ptrdiff_t>(within), count, out.begin());
    out = out.subspan(count);
    offset += count;
  }
  return true;
}

// ---- Volume ----

Volume::Volume(ReadAt read, std::uint64_t start, const Geometry& geometry)
    : read_(std::move(read)), start_(start), geometry_(geometry) {}

bool Volume::ReadBytes(std::uint64_t volumeOffset, std::span<std::byte> out) const {
  if (volumeOffset > UINT64_MAX - start_) return false;
  return read_(start_ + volumeOffset, out);
}

std::unique_ptr<Volume> Volume::Open(ReadAt read, std::uint64_t start, std::string& error) {
  std::vector<std::byte> boot(512);
  if (!read(start, boot)) {
    error = "the boot sector cannot be read";
    return nullptr;
  }
  Geometry geometry;
  if (!ParseBootSector(boot, geometry, error)) return nullptr;
  std::unique_ptr<Volume> volume(new Volume(std::move(read), start, geometry));

  // The MFT's own record is found through the boot sector alone; its first extent is then
  // enough to reach any extension record that holds the rest of its runs.
  const std::uint64_t mftBytes = geometry.mftCluster * geometry.clusterSize;
  std::vector<std::byte> bytes(geometry.recordSize);
  Record record;
  std::string why;
  if (!volume->ReadBytes(mftBytes, bytes)) {
    error = "the MFT's own record cannot be read: the disk gives no bytes at byte " +
            std::to_string(mftBytes) + " of the volume";
    return nullptr;
  }
  if (!PrepareRecord(bytes, why) || !ParseRecord(bytes, record, why)) {
    error = "the MFT's own record is damaged: " + why;
    return nullptr;
  }
  Content& mft = volume->mft_;
  mft.volume_ = volume.get();
  mft.resident_ = false;
  for (const Attribute& a : record.attributes) {
    if (a.type != kData || !a.name.empty() || a.resident || a.lowestVcn != 0) continue;
    if (!DecodeRuns(a.runs, 0, mft.runs_, why)) {
      error = "the MFT's data runs are damaged: " + why;
      return nullptr;
    }
    mft.size_ = mft.initialized_ = a.dataSize;
  }
  if (mft.runs_.empty()) {
    error = "the MFT's own record has no data runs";
    return nullptr;
  }
  Content whole;
  if (!volume->OpenUnnamed(0, kData, whole, why) || whole.resident_) {
    error = "the MFT's data cannot be followed: " + why;
    return nullptr;
  }
  mft = std::move(whole);
  mft.volume_ = volume.get();
  volume->CountRecords();
  // Without the upper-case table names still list, in ASCII case-insensitive order.
  Content upcase;
  if (volume->OpenUnnamed(10, kData, upcase, why) && upcase.Size() == 2 * kUpCaseUnits) {
    std::vector<std::byte> units(2 * kUpCaseUnits);
    if (upcase.Read(0, units, why)) {
      volume->upcase_.resize(kUpCaseUnits);
      for (std::size_t i = 0; i < kUpCaseUnits; ++i) volume->upcase_[i] = Le16(units, 2 * i);
    }
  }
  return volume;
}

std::unique_ptr<Volume> Volume::OpenMftFile(ReadAt read, std::string& error) {
  std::vector<std::byte> head(1024);
  if (!read(0, head)) {
    error = "the file is shorter than one MFT record";
    return nullptr;
  }
  // Record 0's allocated size is the record size of the volume it came from.
  const std::uint32_t recordSize = Le32(head, 0x1C);
  if (Le32(head, 0) != 0x454C4946 || recordSize < 512 || recordSize > 65536 ||
      !PowerOfTwo(recordSize)) {
    error = "not an $MFT: its first record is no FILE record of a possible size";
    return nullptr;
  }
  Geometry geometry;
  geometry.sectorSize = 512;
  geometry.clusterSize = recordSize;  // the file's bytes are addressed a record at a time
  geometry.recordSize = recordSize;
  std::unique_ptr<Volume> volume(new Volume(std::move(read), 0, geometry));
  volume->bare_ = true;
  const std::uint64_t bytes = volume->ImageBytes();
  volume->geometry_.totalSectors = bytes / 512;
  const std::uint64_t records = std::min(bytes / recordSize, kMaxRecords);
  Content& mft = volume->mft_;
  mft.volume_ = volume.get();
  mft.resident_ = false;
  mft.runs_.push_back(Run{.vcn = 0, .length = records, .lcn = 0});
  mft.size_ = mft.initialized_ = records * recordSize;
  std::vector<std::byte> buffer;
  Record record;
  if (records == 0 || !volume->ReadRecord(0, buffer, record, error)) {
    if (records == 0) error = "the file is shorter than one MFT record";
    return nullptr;
  }
  volume->records_ = records;
  return volume;
}

// How many records the pass reads. Every claim is hostile: the data size, the runs and the
// bitmap each bound the count, and so do the bytes the image really holds, so no claim can make
// the pass outgrow the image. Where they disagree the pass says so.
void Volume::CountRecords() {
  const std::uint64_t recordSize = geometry_.recordSize;
  const std::uint64_t claimed = mft_.size_ / recordSize;
  std::uint64_t mappedClusters = 0;
  for (const Run& run : mft_.runs_) mappedClusters = std::max(mappedClusters, run.vcn + run.length);
  const std::uint64_t mapped = std::min<std::uint64_t>(mappedClusters, (1ull << 62) / geometry_.clusterSize) *
                               geometry_.clusterSize / recordSize;
  std::uint64_t limit = std::min({mapped, kMaxRecords, ImageBytes() / recordSize});

  // The bitmap, never longer than the records it could describe.
  bitmap_.clear();
  std::string why;
  Content bitmap;
  if (OpenUnnamed(0, kBitmap, bitmap, why)) {
    std::vector<std::byte> bits(std::min<std::uint64_t>(bitmap.Size(), (limit + 7) / 8));
    if (bitmap.Read(0, bits, why)) {
      bitmap_.resize(bits.size());
      if (!bits.empty()) std::memcpy(bitmap_.data(), bits.data(), bits.size());
    } else {
      notes_.push_back("the MFT's bitmap cannot be read (" + why + "); every record is read");
    }
  } else {
    notes_.push_back("the MFT's bitmap is missing (" + why + "); every record is read");
  }
  // The file system's own first records are always in use; a bitmap that says otherwise is
  // damaged, and trusting it would hide the whole volume.
  std::uint64_t inUse = 0;
  for (std::uint64_t byte = bitmap_.size(); byte-- > 0;) {
    if (bitmap_[byte] != 0) {
      inUse = 8 * byte + 8 - static_cast<std::uint64_t>(__builtin_clz(bitmap_[byte]) - 24);
      break;
    }
  }
  if (!bitmap_.empty()) {
    bool systemFree = false;
    for (std::uint64_t n = 0; n <= kRootRecord; ++n) systemFree = systemFree || !InBitmap(n);
    if (systemFree) {
      notes_.push_back("the MFT's bitmap marks the file system's own records free; it is ignored "
                       "and every record is read");
      bitmap_.clear();
    }
  }
  std::uint64_t total = std::min(claimed, limit);
  if (!bitmap_.empty() && inUse > claimed && claimed < limit) {
    total = std::min(inUse, limit);
    notes_.push_back("the MFT's data size gives " + std::to_string(claimed) +
                     " records but its bitmap marks records up to " + std::to_string(inUse) +
                     " in use; " + std::to_string(total) + " are read");
  } else if (bitmap_.empty() && claimed < kFirstUserRecord && limit > claimed) {
    total = limit;
    notes_.push_back("the MFT's data size gives only " + std::to_string(claimed) +
                     " records; the " + std::to_string(total) + " its runs map are read");
  }
  if (claimed > total && total == limit) {
    notes_.push_back("the MFT's data size gives " + std::to_string(claimed) +
                     " records but its runs and the image hold only " + std::to_string(limit) +
                     "; those are read");
  }
  records_ = total;
}

// The bytes from the volume's start that the image or device really holds. The boot sector's
// size is believed when its last sector reads; otherwise the end is found by halving, so a
// hostile size costs a few dozen reads, not a pass over bytes that are not there.
std::uint64_t Volume::ImageBytes() const {
  std::vector<std::byte> sector(512);
  const std::uint64_t claimed =
      geometry_.totalSectors < (1ull << 52) / geometry_.sectorSize
          ? geometry_.totalSectors * geometry_.sectorSize
          : 1ull << 52;
  if (claimed >= 512 && ReadBytes(claimed - 512, sector)) return claimed;
  std::uint64_t good = 0;  // 512-byte blocks known to read
  std::uint64_t bad = 1;
  while (bad < (1ull << 43) && ReadBytes(bad * 512, sector)) {
    good = bad;
    bad *= 2;
  }
  while (bad - good > 1) {
    const std::uint64_t middle = good + (bad - good) / 2;
    (ReadBytes(middle * 512, sector) ? good : bad) = middle;
  }
  return (good + 1) * 512;
}

bool Volume::ReadRecord(std::uint64_t number, std::vector<std::byte>& buffer, Record& record,
                        std::string& error) const {
  buffer.resize(geometry_.recordSize);
  const std::uint64_t offset = number * geometry_.recordSize;
  // The runs decide what exists: a data size cut short by damage does not hide the records
  // after it.
  if (number >= kMaxRecords) {
    error = "record " + std::to_string(number) + " lies outside the MFT";
    return false;
  }
  if (!mft_.ReadMapped(offset, buffer, error)) {
    error = Unreadable(number, error);
    return false;
  }
  if (!PrepareRecord(buffer, error) || !ParseRecord(buffer, record, error)) {
    error = Damaged(number, error);
    return false;
  }
  return true;
}

bool Volume::ReadAttributeList(std::uint64_t base, const Record& record,
                               std::vector<std::byte>& bytes, std::vector<ListEntry>& entries,
                               std::string& error) const {
  entries.clear();
  for (const Attribute& a : record.attributes) {
    if (a.type != kAttributeList) continue;
    if (a.resident) {
      bytes.assign(a.value.begin(), a.value.end());
    } else if (bare_) {
      // Its clusters lie on the volume; the file's bytes at that cluster number are records.
      error = RecordProblem(base, "its attribute list lies on the volume, outside the $MFT file");
      return false;
    } else {
      // A non-resident list has a single extent of its own.
      Content list;
      list.volume_ = this;
      list.resident_ = false;
      list.size_ = list.initialized_ = std::min<std::uint64_t>(a.dataSize, kMaxListBytes);
      if (!DecodeRuns(a.runs, 0, list.runs_, error)) {
        error = Damaged(base, "its attribute list's runs: " + error);
        return false;
      }
      bytes.resize(list.size_);
      if (!list.Read(0, bytes, error)) {
        error = Unreadable(base, "its attribute list: " + error);
        return false;
      }
    }
    if (!ParseAttributeList(bytes, entries, error)) {
      error = Damaged(base, error);
      return false;
    }
    return true;
  }
  return true;
}

bool Volume::OpenUnnamed(std::uint64_t number, std::uint32_t type, Content& content,
                         std::string& error) const {
  std::vector<std::byte> buffer;
  Record record;
  if (!ReadRecord(number, buffer, record, error)) return false;
  for (const Attribute& a : record.attributes) {
    if (a.type == type && a.name.empty() && (a.resident || a.lowestVcn == 0)) {
      return OpenAttribute(number, a.instance, number, content, error);
    }
  }
  // Only in an extension record: the attribute list says where its first extent is.
  std::vector<std::byte> bytes;
  std::vector<ListEntry> entries;
  if (!ReadAttributeList(number, record, bytes, entries, error)) return false;
  for (const ListEntry& e : entries) {
    if (e.type == type && e.name.empty() && e.lowestVcn == 0 && RecordOf(e.record) != number) {
      return OpenAttribute(RecordOf(e.record), e.instance, number, content, error);
    }
  }
  error = RecordProblem(number, "has no such attribute");
  return false;
}

bool Volume::OpenAttribute(std::uint64_t holder, std::uint16_t instance, std::uint64_t base,
                           Content& content, std::string& error) const {
  content = Content();
  content.volume_ = this;
  if (bare_ && holder >= records_ && records_ != 0) {
    error = "record " + std::to_string(holder) + " lies outside the $MFT file";
    return false;
  }
  std::vector<std::byte> buffer;
  Record record;
  if (!ReadRecord(holder, buffer, record, error)) return false;
  const Attribute* found = nullptr;
  for (const Attribute& a : record.attributes) {
    if (a.instance == instance) found = &a;
  }
  if (found == nullptr) {
    error = Damaged(holder, "the attribute listed for it is gone");
    return false;
  }
  if (found->resident) {
    content.resident_ = true;
    content.value_.assign(found->value.begin(), found->value.end());
    content.size_ = content.initialized_ = found->value.size();
    return true;
  }
  if (bare_) {
    error = "its content lies on the volume, outside the $MFT file";
    return false;
  }
  content.resident_ = false;
  content.size_ = found->dataSize;
  content.initialized_ = std::min(found->initializedSize, found->dataSize);
  if ((found->flags & kCompressedAttribute) != 0 && found->compressionUnit != 0) {
    if (found->compressionUnit > 8 ||
        (std::uint64_t{geometry_.clusterSize} << found->compressionUnit) > (1u << 22)) {
      error = Damaged(holder, "compression unit too large");
      return false;
    }
    content.unitClusters_ = 1u << found->compressionUnit;
  }
  if (!DecodeRuns(found->runs, found->lowestVcn, content.runs_, error)) {
    error = Damaged(holder, error);
    return false;
  }
  const std::uint64_t clusters =
      (found->allocatedSize + geometry_.clusterSize - 1) / geometry_.clusterSize;
  if (found->empty || found->highestVcn + 1 >= clusters) return true;

  // More extents, named by the base record's attribute list.
  const std::uint32_t type = found->type;
  const std::vector<std::byte> name(found->name.begin(), found->name.end());
  Record baseRecord;
  std::vector<std::byte> baseBuffer;
  std::vector<std::byte> bytes;
  std::vector<ListEntry> entries;
  if (!ReadRecord(base, baseBuffer, baseRecord, error) ||
      !ReadAttributeList(base, baseRecord, bytes, entries, error)) {
    return false;
  }
  // Each extent once, however often a hostile list names it, and each record read once for all
  // the extents it holds: a list of half a million entries costs what its distinct records do.
  std::vector<std::pair<std::uint64_t, std::uint16_t>> extents;
  for (const ListEntry& e : entries) {
    if (e.type != type || e.lowestVcn == 0 || !SameName(e.name, name)) continue;
    extents.emplace_back(RecordOf(e.record), e.instance);
  }
  std::sort(extents.begin(), extents.end());
  extents.erase(std::unique(extents.begin(), extents.end()), extents.end());
  Record extent;
  std::vector<std::byte> extentBuffer;
  for (std::size_t i = 0; i < extents.size();) {
    const std::uint64_t number = extents[i].first;
    if (!ReadRecord(number, extentBuffer, extent, error)) return false;
    if (number != base && RecordOf(extent.baseReference) != base) {
      error = Damaged(number, "it holds an extent of record " + std::to_string(base) +
                                  " but extends another");
      return false;
    }
    for (; i < extents.size() && extents[i].first == number; ++i) {
      for (const Attribute& x : extent.attributes) {
        if (x.instance != extents[i].second || x.type != type || x.resident) continue;
        if (!DecodeRuns(x.runs, x.lowestVcn, content.runs_, error)) {
          error = Damaged(number, error);
          return false;
        }
      }
      if (content.runs_.size() > (1u << 20)) {
        error = Damaged(base, "too many data runs");
        return false;
      }
    }
  }
  std::sort(content.runs_.begin(), content.runs_.end(),
            [](const Run& a, const Run& b) { return a.vcn < b.vcn; });
  return true;
}

bool Volume::InBitmap(std::uint64_t record) const {
  if (bitmap_.empty()) return true;
  const std::uint64_t byte = record / 8;
  return byte < bitmap_.size() && (bitmap_[byte] & (1u << (record % 8))) != 0;
}


bool Volume::RecordLocation(std::uint64_t number, std::uint64_t& offset) const {
  const std::uint64_t cluster = geometry_.clusterSize;
  const std::uint64_t at = number * geometry_.recordSize;
  const std::uint64_t vcn = at / cluster;
  const Run* run = mft_.RunAt(vcn);
  if (run == nullptr || run->lcn == Run::kSparse) return false;
  offset = (static_cast<std::uint64_t>(run->lcn) + vcn - run->vcn) * cluster + at % cluster;
  return true;
}

bool Volume::OpenStream(const StreamInfo& stream, Content& content, std::string& error) const {
  if (stream.resident && stream.value != UINT32_MAX && stream.size <= values_.size() - stream.value) {
    content = Content();
    content.volume_ = this;
    content.resident_ = true;
    const auto from = values_.begin() + stream.value;
    content.value_.assign(from, from + static_cast<std::ptrdiff_t>(stream.size));
    content.size_ = content.initialized_ = stream.size;
    return true;
  }
  return OpenAttribute(stream.holder, stream.instance, stream.record, content, error);
}

bool Volume::OpenData(std::uint32_t record, Content& content, std::string& error) const {
  return OpenUnnamed(record, kData, content, error);
}


}  // namespace tessaline::ntfs
