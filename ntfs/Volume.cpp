// Boot sector (offsets in bytes): 0x03 "NTFS    "; 0x0B bytes per sector; 0x0D sectors per
// cluster (above 0x80: a negative power of two); 0x28 total sectors; 0x30 first cluster of the
// MFT; 0x40 clusters per MFT record (negative: the record is 2^-n bytes); 0x1FE 0x55 0xAA.
#include "ntfs/Volume.h"

#include <algorithm>
#include <tuple>
#include <cstring>

#include "ntfs/Bytes.h"

namespace tessaline::ntfs {
namespace {

constexpr std::uint8_t kBase = 0x01;
constexpr std::uint8_t kDirectory = 0x02;
constexpr std::uint8_t kMountPoint = 0x04;
constexpr std::uint8_t kDeleted = 0x08;
constexpr std::uint8_t kVolumeMountPoint = 0x10;  // with kMountPoint: it leads to another volume
// The MFT is read this many bytes at a time, in its on-disk order.
constexpr std::size_t kChunkBytes = 1 << 20;
// The upper-case table: one unit per UTF-16 unit.
constexpr std::size_t kUpCaseUnits = 65536;
// No MFT of a real volume reaches this many records (the bitmap alone would be 512 MiB).
constexpr std::uint64_t kMaxRecords = 1ull << 32;
// Problems told one by one in a pass; past these they are counted.
constexpr std::uint64_t kProblemsTold = 100;

bool PowerOfTwo(std::uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::string RecordProblem(std::uint64_t number, const std::string& what) {
  return "MFT record " + std::to_string(number) + ": " + what;
}
// The two kinds of failure are told apart: the disk did not give the bytes, or they do not add up.
std::string Unreadable(std::uint64_t number, const std::string& why) {
  return "MFT record " + std::to_string(number) + " cannot be read: " + why;
}
std::string Damaged(std::uint64_t number, const std::string& why) {
  return "MFT record " + std::to_string(number) + " is damaged: " + why;
}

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
      std::memcpy(bitmap_.data(), bits.data(), bits.size());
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
    } else {
      // A non-resident list has a single extent of its own. No real list nears 16 MiB.
      Content list;
      list.volume_ = this;
      list.resident_ = false;
      list.size_ = list.initialized_ = std::min<std::uint64_t>(a.dataSize, 1 << 24);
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
  for (const ListEntry& e : entries) {
    if (e.type != type || e.lowestVcn == 0 || !SameName(e.name, name)) continue;
    Record extent;
    std::vector<std::byte> extentBuffer;
    if (!ReadRecord(RecordOf(e.record), extentBuffer, extent, error)) return false;
    if (RecordOf(e.record) != base && RecordOf(extent.baseReference) != base) {
      error = Damaged(RecordOf(e.record), "it holds an extent of record " +
                                                    std::to_string(base) + " but extends another");
      return false;
    }
    for (const Attribute& x : extent.attributes) {
      if (x.instance != e.instance || x.type != type || x.resident) continue;
      if (!DecodeRuns(x.runs, x.lowestVcn, content.runs_, error)) {
        error = Damaged(RecordOf(e.record), error);
        return false;
      }
    }
    if (content.runs_.size() > (1u << 20)) {
      error = Damaged(base, "too many data runs");
      return false;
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

std::uint32_t Volume::AddName(std::span<const std::byte> utf16) {
  const auto offset = static_cast<std::uint32_t>(names_.size());
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) names_.push_back(Le16(utf16, i));
  return offset;
}

void Volume::Load(const ProblemSink& sink, const Cancelled& cancelled, bool deleted) {
  slots_.clear();
  links_.clear();
  streams_.clear();
  names_.clear();
  mountPoints_.clear();
  interrupted_ = false;
  for (const std::string& note : notes_) sink("MFT: " + note);
  // A volume damaged throughout would otherwise say the same thing once per record: the first
  // problems are told one by one, the rest counted.
  std::uint64_t told = 0;
  std::uint64_t untold = 0;
  const ProblemSink problem = [&](const std::string& text) {
    if (told < kProblemsTold) {
      ++told;
      sink(text);
    } else {
      ++untold;
    }
  };
  const std::uint64_t recordSize = geometry_.recordSize;
  const std::uint64_t total = records_;
  std::vector<std::byte> chunk;
  std::vector<char> unreadable;
  Record record;
  std::string error;
  // Front to back: the MFT's runs in order, a large chunk at a time.
  for (std::uint64_t first = 0; first < total;) {
    if (cancelled && cancelled()) {
      interrupted_ = true;
      break;
    }
    const std::uint64_t count = std::min<std::uint64_t>(kChunkBytes / recordSize, total - first);
    // Skip a chunk whose records are all free without reading it.
    bool any = false;
    for (std::uint64_t n = first; n < first + count && !any; ++n) any = deleted || InBitmap(n);
    if (!any) {
      first += count;
      continue;
    }
    chunk.resize(count * recordSize);
    unreadable.assign(count, 0);
    if (!mft_.ReadMapped(first * recordSize, chunk, error)) {
      // Read record by record, so one bad sector costs only the records it holds.
      std::vector<std::byte> one(recordSize);
      for (std::uint64_t n = first; n < first + count; ++n) {
        std::span<std::byte> slot(chunk.data() + (n - first) * recordSize, recordSize);
        if (!mft_.ReadMapped(n * recordSize, slot, error)) {
          unreadable[n - first] = 1;
          if (InBitmap(n)) problem(Unreadable(n, error));
        }
      }
    }
    slots_.resize(first + count);
    for (std::uint64_t n = first; n < first + count; ++n) {
      const bool live = InBitmap(n);
      if ((!live && !deleted) || unreadable[n - first] != 0) continue;
      const std::span<std::byte> bytes(chunk.data() + (n - first) * recordSize, recordSize);
      if (Le32(bytes, 0) == 0 && (bitmap_.empty() || !live)) continue;  // never written
      if (!PrepareRecord(bytes, error) || !ParseRecord(bytes, record, error)) {
        // A free record's leftovers are nobody's loss.
        if (live) problem(Damaged(n, error + "; left out"));
        continue;
      }
      // A record marked free that still holds its attributes: a deleted file or folder, listed
      // only when asked for.
      const bool gone = !live || !record.InUse();
      if (gone && !deleted) continue;
      const std::uint64_t baseNumber =
          record.baseReference == 0 ? n : RecordOf(record.baseReference);
      if (baseNumber >= total) {
        problem(Damaged(n, "it extends a record outside the MFT; left out"));
        continue;
      }
      const auto base = static_cast<std::uint32_t>(baseNumber);
      const std::uint16_t ownerSequence =
          record.baseReference == 0 ? record.sequence : SequenceOf(record.baseReference);
      if (record.baseReference == 0) {
        Slot& slot = slots_[n];
        slot.sequence = record.sequence;
        slot.state = kBase | (record.IsDirectory() ? kDirectory : 0) | (gone ? kDeleted : 0);
      }
      const bool listed = std::any_of(record.attributes.begin(), record.attributes.end(),
                                      [](const Attribute& a) { return a.type == kAttributeList; });
      for (const Attribute& a : record.attributes) {
        if (a.type == kFileName && a.resident) {
          FileName name;
          if (!ParseFileName(a.value, name)) {
            problem(Damaged(n, "a file name attribute is malformed; that name is left out"));
            continue;
          }
          if (name.nameSpace == kDosNames) continue;
          if (RecordOf(name.parent) >= total) {
            problem(RecordProblem(n, "a name's folder lies outside the MFT; that name is left out"));
            continue;
          }
          Link link;
          link.parent = static_cast<std::uint32_t>(RecordOf(name.parent));
          link.record = base;
          link.nameOffset = AddName(name.name);
          link.nameLength = static_cast<std::uint16_t>(name.name.size() / 2);
          link.ownerSequence = ownerSequence;
          link.parentSequence = SequenceOf(name.parent);
          links_.push_back(link);
        } else if (a.type == kData && !a.name.empty() && (a.resident || a.lowestVcn == 0)) {
          StreamInfo stream;
          stream.record = base;
          stream.holder = static_cast<std::uint32_t>(n);
          stream.size = a.Size();
          stream.nameOffset = AddName(a.name);
          stream.nameLength = static_cast<std::uint16_t>(a.name.size() / 2);
          stream.instance = a.instance;
          stream.flags = a.flags;
          stream.ownerSequence = ownerSequence;
          stream.resident = a.resident;
          if (a.resident && a.value.size() >= 2) stream.head = Le16(a.value, 0);
          streams_.push_back(stream);
        } else if (a.type == kData && !a.name.empty() && record.baseReference == 0 && !listed) {
          // A later extent in a record with no attribute list: the one naming where the stream
          // begins is gone, and so is its size.
          std::string shown;
          for (std::size_t i = 0; i + 1 < a.name.size(); i += 2) {
            const std::uint16_t c = Le16(a.name, i);
            shown += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '?';
          }
          problem(Damaged(n, "its stream \"" + shown + "\" begins at cluster " +
                                 std::to_string(a.lowestVcn) +
                                 " of its data and nothing holds the clusters before; left out"));
        } else if (a.type == kReparsePoint && a.resident) {
          // A mount point's names fit in its record; a buffer moved out of it (larger than any
          // mount point needs) is not read, and its folder is walked as a folder.
          const MountPoint kind = ReadMountPoint(a.value);
          if (kind != MountPoint::kNone) mountPoints_.push_back({base, ownerSequence, kind});
        }
      }
    }
    first += count;
  }
  BuildTables(problem);
  if (untold > 0) {
    sink("MFT: " + std::to_string(untold) + " more problems of this kind; those records are left out");
  }
}

void Volume::BuildTables(const ProblemSink& problem) {
  // Freeing a record moves its sequence number on, so what still names a deleted record (its
  // extension records, its deleted children) carries the number before.
  const auto owned = [this](std::uint32_t record, std::uint16_t sequence) {
    if (record >= slots_.size() || (slots_[record].state & kBase) == 0) return false;
    const Slot& slot = slots_[record];
    return slot.sequence == sequence ||
           ((slot.state & kDeleted) != 0 && slot.sequence == static_cast<std::uint16_t>(sequence + 1));
  };
  for (const auto& [record, sequence, kind] : mountPoints_) {
    if (!owned(record, sequence)) continue;
    slots_[record].state |= kMountPoint | (kind == MountPoint::kVolume ? kVolumeMountPoint : 0);
  }
  mountPoints_.clear();
  mountPoints_.shrink_to_fit();

  // A name counts when its record is a live base record and its folder is a live folder of the
  // sequence the name expects; the file system's own files are never entries. A name whose folder
  // is gone is kept aside: its record may still be unreachable by any other name.
  std::vector<Link> broken;
  std::erase_if(links_, [&](const Link& link) {
    if (!owned(link.record, link.ownerSequence)) return true;
    if (link.record < kFirstUserRecord) return true;
    if (!owned(link.parent, link.parentSequence) ||
        (slots_[link.parent].state & kDirectory) == 0) {
      broken.push_back(link);
      return true;
    }
    return false;
  });
  // By folder first, in one counting pass (folders hold a few dozen names, the volume many
  // thousands), then each folder's names in its index order.
  {
    std::vector<std::uint32_t> starts(slots_.size() + 1, 0);
    for (const Link& link : links_) ++starts[link.parent + 1];
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    std::vector<Link> sorted(links_.size());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (const Link& link : links_) sorted[next[link.parent]++] = link;
    links_ = std::move(sorted);
    const auto byName = [this](const Link& a, const Link& b) {
      const std::u16string_view x = Name(a);
      const std::u16string_view y = Name(b);
      if (x != y) return NameLess(x, y);
      return a.record < b.record;
    };
    for (std::size_t folder = 0; folder + 1 < starts.size(); ++folder) {
      if (starts[folder + 1] - starts[folder] > 1) {
        std::sort(links_.begin() + starts[folder], links_.begin() + starts[folder + 1], byName);
      }
    }
  }
  // The same name twice in a folder for the same record (a Win32 and a POSIX copy, say) is one.
  links_.erase(std::unique(links_.begin(), links_.end(),
                           [this](const Link& a, const Link& b) {
                             return a.parent == b.parent && a.record == b.record &&
                                    Name(a) == Name(b);
                           }),
               links_.end());
  links_.shrink_to_fit();

  std::erase_if(streams_,
                [&](const StreamInfo& s) { return !owned(s.record, s.ownerSequence); });
  std::stable_sort(streams_.begin(), streams_.end(), [this](const StreamInfo& a, const StreamInfo& b) {
    if (a.record != b.record) return a.record < b.record;
    return NameLess(Name(a), Name(b));
  });
  streams_.shrink_to_fit();
  for (std::size_t i = 0; i < streams_.size();) {
    std::size_t j = i;
    while (j < streams_.size() && streams_[j].record == streams_[i].record) ++j;
    Slot& slot = slots_[streams_[i].record];
    slot.firstStream = static_cast<std::uint32_t>(i);
    slot.streamCount = static_cast<std::uint32_t>(j - i);
    i = j;
  }
  FindUnreachable(broken, problem);
}

// Records with streams that no folder chain from the root reaches: a name whose folder is missing
// or damaged, folders that hold each other in a loop, a record left with no usable name. Each is
// told once and kept, by the names it has (or none), so a scan can list it apart.
void Volume::FindUnreachable(const std::vector<Link>& broken, const ProblemSink& problem) {
  unreachable_.clear();
  std::vector<bool> reached(slots_.size(), false);
  std::vector<bool> told(slots_.size(), false);
  std::vector<std::uint32_t> folders;
  // From the root, and from the file system's own folders ($Extend), whose contents are no
  // entries of the scan's but are not lost either.
  for (std::uint32_t record = 0; record < kFirstUserRecord && record < slots_.size(); ++record) {
    if (record == kRootRecord || IsDirectory(record)) {
      reached[record] = true;
      folders.push_back(record);
    }
  }
  while (!folders.empty()) {
    const std::uint32_t folder = folders.back();
    folders.pop_back();
    for (const Link& link : Children(folder)) {
      if (reached[link.record]) continue;
      reached[link.record] = true;
      if (IsDirectory(link.record)) folders.push_back(link.record);
    }
  }
  const auto shown = [this](const Link& link) {
    std::string text;
    for (const char16_t c : Name(link)) text += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '?';
    return "\"" + text + "\"";
  };
  const auto keep = [&](const Link& link, const std::string& why) {
    // A deleted file whose folder is gone or reused is what deletion leaves, not damage.
    if (reached[link.record] || IsDeleted(link.record)) return;
    const bool listed = !Streams(link.record).empty();
    if (listed) unreachable_.push_back(link);
    if (!told[link.record]) {
      told[link.record] = true;
      problem(RecordProblem(link.record, why + (listed ? "; its streams are listed under "
                                                         "\\<unreachable>"
                                                       : "; it is not listed")));
    }
  };
  for (const Link& link : broken) {
    keep(link, "the folder of its name " + shown(link) + " (record " +
                   std::to_string(link.parent) + ") is missing or damaged");
  }
  for (const Link& link : links_) {
    if (reached[link.parent]) continue;
    keep(link, "its name " + shown(link) + " lies in folder " + std::to_string(link.parent) +
                   ", which no folder chain from the root reaches (a folder loop?)");
  }
  for (std::uint32_t record = kFirstUserRecord; record < slots_.size(); ++record) {
    if (reached[record] || told[record] || (slots_[record].state & kBase) == 0 ||
        IsDeleted(record) ||
        Streams(record).empty()) {
      continue;
    }
    Link nameless;
    nameless.record = record;
    nameless.parent = record;
    keep(nameless, "it has no usable name");
  }
  std::sort(unreachable_.begin(), unreachable_.end(), [](const Link& a, const Link& b) {
    return std::tie(a.parent, a.record, a.nameOffset) < std::tie(b.parent, b.record, b.nameOffset);
  });
}

bool Volume::NameLess(std::u16string_view a, std::u16string_view b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = UpCase(a[i]);
    const char16_t y = UpCase(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::span<const Link> Volume::Children(std::uint32_t folder) const {
  const auto [first, last] = std::equal_range(
      links_.begin(), links_.end(), folder, [](const auto& x, const auto& y) {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, Link>) {
          return x.parent < y;
        } else {
          return x < y.parent;
        }
      });
  return {first, last};
}

bool Volume::IsDirectory(std::uint32_t record) const {
  return record < slots_.size() && (slots_[record].state & kDirectory) != 0;
}

bool Volume::IsDeleted(std::uint32_t record) const {
  return record < slots_.size() && (slots_[record].state & kDeleted) != 0;
}

std::uint16_t Volume::Sequence(std::uint32_t record) const {
  return record < slots_.size() && (slots_[record].state & kBase) != 0 ? slots_[record].sequence : 0;
}

bool Volume::IsMountPoint(std::uint32_t record) const {
  return record < slots_.size() && (slots_[record].state & kMountPoint) != 0;
}

bool Volume::IsVolumeMountPoint(std::uint32_t record) const {
  return record < slots_.size() && (slots_[record].state & kVolumeMountPoint) != 0;
}

std::span<const StreamInfo> Volume::Streams(std::uint32_t record) const {
  if (record >= slots_.size()) return {};
  const Slot& slot = slots_[record];
  return std::span<const StreamInfo>(streams_).subspan(slot.firstStream, slot.streamCount);
}

std::u16string_view Volume::Name(const Link& link) const {
  return {names_.data() + link.nameOffset, link.nameLength};
}

std::u16string_view Volume::Name(const StreamInfo& stream) const {
  return {names_.data() + stream.nameOffset, stream.nameLength};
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
  return OpenAttribute(stream.holder, stream.instance, stream.record, content, error);
}

bool Volume::OpenData(std::uint32_t record, Content& content, std::string& error) const {
  return OpenUnnamed(record, kData, content, error);
}

namespace {

// $STANDARD_INFORMATION: the four times from offset 0; $FILE_NAME: from offset 8, after the
// folder's reference.
bool TimesAt(std::span<const std::byte> value, std::size_t at, FileTimes& times) {
  if (value.size() < at + 32) return false;
  times.created = Le64(value, at);
  times.modified = Le64(value, at + 8);
  times.mftChanged = Le64(value, at + 16);
  times.accessed = Le64(value, at + 24);
  return true;
}

}  // namespace

bool Volume::ReadTimes(std::uint32_t record, const Link* name, RecordTimes& times,
                       std::string& error) const {
  times = RecordTimes();
  std::vector<std::byte> buffer;
  Record base;
  if (!ReadRecord(record, buffer, base, error)) return false;
  // The name as listed: the same folder and the same units (a DOS alias never is a listed name,
  // so the Win32 copy of a name with both is the one found).
  const auto listedName = [this, name](const Attribute& a) {
    FileName parsed;
    if (a.type != kFileName || !a.resident || !ParseFileName(a.value, parsed)) return false;
    if (RecordOf(parsed.parent) != name->parent || parsed.nameSpace == kDosNames) return false;
    const std::u16string_view wanted = Name(*name);
    if (parsed.name.size() != 2 * wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (Le16(parsed.name, 2 * i) != wanted[i]) return false;
    }
    return true;
  };
  const bool wantName = name != nullptr && name->nameLength > 0;
  for (const Attribute& a : base.attributes) {
    if (a.type == kStandardInformation && a.resident && !times.hasStandard) {
      times.hasStandard = TimesAt(a.value, 0, times.standard);
    } else if (wantName && !times.hasName && listedName(a)) {
      times.hasName = TimesAt(a.value, 8, times.name);
    }
  }
  if (!wantName || times.hasName) return true;
  // A record with many names keeps some in extension records, named by its attribute list.
  std::vector<std::byte> bytes;
  std::vector<ListEntry> entries;
  if (!ReadAttributeList(record, base, bytes, entries, error)) return false;
  for (const ListEntry& e : entries) {
    if (e.type != kFileName || RecordOf(e.record) == record) continue;
    std::vector<std::byte> extentBuffer;
    Record extent;
    if (!ReadRecord(RecordOf(e.record), extentBuffer, extent, error)) return false;
    if (RecordOf(extent.baseReference) != record) continue;
    for (const Attribute& a : extent.attributes) {
      if (a.instance == e.instance && listedName(a)) {
        times.hasName = TimesAt(a.value, 8, times.name);
        return true;
      }
    }
  }
  return true;
}

}  // namespace tessaline::ntfs
