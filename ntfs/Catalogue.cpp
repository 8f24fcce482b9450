// The catalogue pass: the MFT read once, front to back, into the tables a walk reads (names by
// folder, streams by record, the times of the hosts of streams), and what no folder chain from
// the root reaches kept apart.
//
// Records are read as Windows and the other readers read them, and judged by what they say of
// themselves where nothing says more: a record the MFT's bitmap marks free, or (with no bitmap,
// as in a bare $MFT) one whose own header says so, is a leftover of a deleted file, never damage.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>
#include <unordered_map>

#include "ntfs/Bytes.h"
#include "ntfs/Volume.h"
#include "ntfs/VolumeInternal.h"

namespace tessaline::ntfs {
namespace {

using namespace detail;

// The MFT is read this many bytes at a time, in its on-disk order.
constexpr std::size_t kChunkBytes = 1 << 20;
// Problems told one by one in a pass; past these they are counted.
constexpr std::uint64_t kProblemsTold = 100;
constexpr std::uint32_t kFileSignature = 0x454C4946;  // "FILE"
// No index: no times, no kept value.
constexpr std::uint32_t kNone = UINT32_MAX;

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

// Past this, resident values are read from their records again rather than kept.
constexpr std::size_t kMaxValueBytes = 1u << 30;

// Whether a walk's probes read this resident stream: a zone record, or an executable's header.
bool IsProbed(std::span<const std::byte> name, std::span<const std::byte> value) {
  static constexpr char16_t kZone[] = u"Zone.Identifier";
  constexpr std::size_t units = std::size(kZone) - 1;
  if (name.size() == 2 * units) {
    bool same = true;
    for (std::size_t i = 0; i < units && same; ++i) same = Le16(name, 2 * i) == kZone[i];
    if (same) return true;
  }
  return value.size() >= 64 && Le16(value, 0) == 0x5A4D;
}

// A name for a message: printable ASCII as it is, anything else as "?".
std::string Shown(std::u16string_view name) {
  std::string text;
  for (const char16_t c : name) text += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '?';
  return "\"" + text + "\"";
}

}  // namespace

std::uint32_t Volume::AddName(std::span<const std::byte> utf16) {
  const auto offset = static_cast<std::uint32_t>(names_.size());
  const std::size_t units = utf16.size() / 2;
  names_.resize(names_.size() + units);
  char16_t* to = names_.data() + offset;
  for (std::size_t i = 0; i < units; ++i) to[i] = Le16(utf16, 2 * i);
  return offset;
}

void Volume::ClearTables() {
  slots_.clear();
  links_.clear();
  streams_.clear();
  names_.clear();
  times_.clear();
  values_.clear();
  unreachable_.clear();
  mountPoints_.clear();
  extensions_.clear();
  listed_.clear();
}

void Volume::Load(const ProblemSink& sink, const Cancelled& cancelled, LoadOptions options) {
  ClearTables();
  interrupted_ = false;
  freeUnreadable_ = 0;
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
  const bool stop = [&] {
    const std::uint64_t recordSize = geometry_.recordSize;
    const std::uint64_t total = records_;
    std::vector<std::byte> chunk;
    std::vector<char> unreadable;
    Record record;
    std::vector<ListEntry> entries;
    std::string error;
    // Front to back: the MFT's runs in order, a large chunk at a time. Free records are read too:
    // one the bitmap calls free may say it is in use, and that disagreement is told.
    for (std::uint64_t first = 0; first < total;) {
      if (cancelled && cancelled()) return true;
      const std::uint64_t count = std::min<std::uint64_t>(kChunkBytes / recordSize, total - first);
      chunk.resize(count * recordSize);
      unreadable.assign(count, 0);
      if (!mft_.ReadMapped(first * recordSize, chunk, error)) {
        // Read record by record, so one bad sector costs only the records it holds.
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
        if (unreadable[n - first] != 0) continue;
        const std::span<std::byte> bytes(chunk.data() + (n - first) * recordSize, recordSize);
        ReadEntry(n, bytes, options, problem, record, entries);
      }
      first += count;
    }
    ConfirmExtensions(problem, cancelled);
    return interrupted_;
  }();
  if (stop) {
    // Nothing half-built is listed, and nothing more is spent on a pass the user ended.
    interrupted_ = true;
    ClearTables();
    return;
  }
  BuildTables(problem, options.everyName);
  if (untold > 0) {
    sink("MFT: " + std::to_string(untold) + " more problems of this kind; those records are left out");
  }
}

void Volume::ReadEntry(std::uint64_t n, std::span<std::byte> bytes, const LoadOptions& options,
                       const ProblemSink& problem, Record& record,
                       std::vector<ListEntry>& entries) {
  const bool haveBitmap = !bitmap_.empty();
  const std::uint32_t signature = Le32(bytes, 0);
  if (signature == 0 && (!haveBitmap || !InBitmap(n))) return;  // never written
  // What the record says of itself (a record marked BAAD, or not a record at all, says nothing).
  const bool flagged =
      signature == kFileSignature && (Le16(bytes, 0x16) & kRecordInUse) != 0;
  // The bitmap decides where there is one; a bare $MFT's records speak for themselves.
  const bool marked = haveBitmap ? InBitmap(n) : flagged;
  if (!marked && !flagged && !options.deleted) return;
  std::string error;
  if (!PrepareRecord(bytes, error) || !ParseRecord(bytes, record, error)) {
    // A free record's leftovers are nobody's loss; they are only counted, when asked for.
    if (marked) {
      problem(Damaged(n, error + "; left out"));
    } else if (options.deleted) {
      ++freeUnreadable_;
    }
    return;
  }
  bool live = marked && record.InUse();
  if (!marked && record.InUse()) {
    // Intact and in use by its own word: the bitmap is what is wrong, or the record was left
    // behind by a crash. Either way its streams are not hidden.
    problem(RecordProblem(n, "it is in use, but the MFT's bitmap marks it free; it is read as in use"));
    live = true;
  }
  const bool gone = !live;
  if (gone && !options.deleted) return;
  const std::uint64_t total = records_;
  const auto self = static_cast<std::uint32_t>(n);
  std::uint32_t base = self;
  std::uint16_t ownerSequence = record.sequence;
  const std::uint8_t state = static_cast<std::uint8_t>(
      kBase | (record.IsDirectory() ? kDirectory : 0) | (gone ? kDeleted : 0));
  const bool isBase = record.baseReference == 0;
  if (!isBase) {
    // Joined to the base it names for now; the pass's end decides, once every list is known.
    // One that names itself or a record outside the MFT keeps its own number meanwhile.
    const std::uint64_t named = RecordOf(record.baseReference);
    Extension extension;
    extension.record = self;
    extension.base = named < total ? static_cast<std::uint32_t>(named) : self;
    extension.baseSequence = SequenceOf(record.baseReference);
    extension.sequence = record.sequence;
    extension.state = state;
    extension.firstLink = static_cast<std::uint32_t>(links_.size());
    extension.firstStream = static_cast<std::uint32_t>(streams_.size());
    extensions_.push_back(extension);
    if (extension.base != self) {
      base = extension.base;
      ownerSequence = extension.baseSequence;
    }
  } else {
    Slot& slot = slots_[n];
    slot.sequence = record.sequence;
    slot.state = state;
  }
  const std::size_t linkMark = links_.size();
  const std::size_t nameMark = names_.size();
  const std::size_t timesMark = times_.size();
  const std::size_t streamMark = streams_.size();
  bool listed = false;
  for (const Attribute& a : record.attributes) {
    if (a.type == kAttributeList) {
      listed = true;
      if (!isBase) continue;
      slots_[n].state |= kHasList | (a.resident ? 0 : kListOutside);
      // The extension records it names, to confirm their claims once the pass is over.
      if (a.resident && ParseAttributeList(a.value, entries, error)) {
        const bool streams = std::any_of(entries.begin(), entries.end(), [](const ListEntry& e) {
          return e.type == kData && !e.name.empty();
        });
        if (!streams) slots_[n].state |= kNoStreams;
        for (const ListEntry& e : entries) {
          const std::uint64_t extent = RecordOf(e.record);
          if (extent == n || extent >= total) continue;
          const std::pair<std::uint32_t, std::uint32_t> pair{self, static_cast<std::uint32_t>(extent)};
          if (listed_.empty() || listed_.back() != pair) listed_.push_back(pair);
        }
      }
    } else if (a.type == kStandardInformation && a.resident) {
      std::uint32_t& index = isBase ? slots_[n].times : extensions_.back().times;
      FileTimes times;
      if (index == kNone && TimesAt(a.value, 0, times)) {
        index = static_cast<std::uint32_t>(times_.size());
        times_.push_back(times);
      }
    } else if (a.type == kFileName && a.resident) {
      FileName name;
      if (!ParseFileName(a.value, name)) {
        if (!gone) problem(Damaged(n, "a file name attribute is malformed; that name is left out"));
        continue;
      }
      if (name.nameSpace == kDosNames) continue;
      if (RecordOf(name.parent) >= total) {
        if (!gone) problem(RecordProblem(n, "a name's folder lies outside the MFT; that name is left out"));
        continue;
      }
      Link link;
      link.parent = static_cast<std::uint32_t>(RecordOf(name.parent));
      link.record = base;
      link.nameOffset = AddName(name.name);
      link.nameLength = static_cast<std::uint16_t>(name.name.size() / 2);
      link.ownerSequence = ownerSequence;
      link.parentSequence = SequenceOf(name.parent);
      FileTimes times;
      if (TimesAt(a.value, 8, times)) {
        link.times = static_cast<std::uint32_t>(times_.size());
        times_.push_back(times);
      }
      links_.push_back(link);
    } else if (a.type == kData && !a.name.empty() && (a.resident || a.lowestVcn == 0)) {
      StreamInfo stream;
      stream.record = base;
      stream.holder = self;
      stream.size = a.Size();
      stream.nameOffset = AddName(a.name);
      stream.nameLength = static_cast<std::uint16_t>(a.name.size() / 2);
      stream.instance = a.instance;
      stream.flags = a.flags;
      stream.ownerSequence = ownerSequence;
      stream.resident = a.resident;
      if (a.resident && a.value.size() >= 2) stream.head = Le16(a.value, 0);
      if (a.resident && values_.size() < kMaxValueBytes &&
          (options.everyValue || IsProbed(a.name, a.value))) {
        stream.value = static_cast<std::uint32_t>(values_.size());
        values_.insert(values_.end(), a.value.begin(), a.value.end());
      }
      streams_.push_back(stream);
    } else if (a.type == kReparsePoint && a.resident) {
      // A mount point's names fit in its record; a buffer moved out of it (larger than any
      // mount point needs) is not read, and its folder is walked as a folder.
      const MountPoint kind = ReadMountPoint(a.value);
      if (kind != MountPoint::kNone) mountPoints_.push_back({base, ownerSequence, kind});
    }
  }
  // A file whose list (seen already) names no stream and names this record: what it holds of the
  // file is of no use to a walk either.
  const auto streamlessExtension = [&] {
    if (isBase || base == self || options.everyName || streams_.size() != streamMark) return false;
    const Slot& owner = slots_[base];
    if ((owner.state & (kNoStreams | kDirectory)) != kNoStreams || !Owns(base, ownerSequence)) {
      return false;
    }
    const auto [first, last] = std::equal_range(
        listed_.begin(), listed_.end(), std::make_pair(base, 0u),
        [](const auto& x, const auto& y) { return x.first < y.first; });
    return std::any_of(first, last, [self](const auto& pair) { return pair.second == self; });
  };
  if (!isBase && !streamlessExtension()) {
    Extension& extension = extensions_.back();
    extension.linkCount = static_cast<std::uint32_t>(links_.size()) - extension.firstLink;
    extension.streamCount = static_cast<std::uint32_t>(streams_.size()) - extension.firstStream;
    return;
  }
  const bool streamless = (!listed || (slots_[base].state & kNoStreams) != 0) &&
                          streams_.size() == streamMark;
  if (!options.everyName && streamless) {
    // No stream here, and with no attribute list none elsewhere: a walk lists nothing of this
    // record, so its times go at once, and a file's names too (a folder's lead to its contents).
    if (!record.IsDirectory()) {
      links_.resize(linkMark);
      names_.resize(nameMark);
    }
    times_.resize(timesMark);
    if (isBase) slots_[n].times = kNone;
    for (std::size_t i = linkMark; i < links_.size(); ++i) links_[i].times = kNone;
  }
  if (!isBase) {
    Extension& extension = extensions_.back();
    extension.linkCount = static_cast<std::uint32_t>(links_.size()) - extension.firstLink;
    extension.streamCount = static_cast<std::uint32_t>(streams_.size()) - extension.firstStream;
    extension.times = kNone;
    return;
  }
  if (!listed && !gone) {
    // A later extent in a base record with no attribute list: the one naming where the stream
    // begins is gone, and so is its size.
    for (const Attribute& a : record.attributes) {
      if (a.type != kData || a.name.empty() || a.resident || a.lowestVcn == 0) continue;
      std::u16string name;
      for (std::size_t i = 0; i + 1 < a.name.size(); i += 2) name += static_cast<char16_t>(Le16(a.name, i));
      problem(Damaged(n, "its stream " + Shown(name) + " begins at cluster " +
                             std::to_string(a.lowestVcn) +
                             " of its data and nothing holds the clusters before; left out"));
    }
  }
}

// An extension record joins the base it names only when that base is the record it was (its
// sequence) and its attribute list names it back. One that is not confirmed is read as a record
// of its own, so a damaged reference neither hides its streams nor lends them to another file.
bool Volume::Owns(std::uint32_t record, std::uint16_t sequence) const {
  // Freeing a record moves its sequence number on, so what still names a deleted record (its
  // extension records, its deleted children) carries the number before.
  if (record >= slots_.size() || (slots_[record].state & kBase) == 0) return false;
  const Slot& slot = slots_[record];
  return slot.sequence == sequence ||
         ((slot.state & kDeleted) != 0 && slot.sequence == static_cast<std::uint16_t>(sequence + 1));
}

void Volume::ConfirmExtensions(const ProblemSink& problem, const Cancelled& cancelled) {
  std::sort(listed_.begin(), listed_.end());
  listed_.erase(std::unique(listed_.begin(), listed_.end()), listed_.end());
  // Lists held in clusters, read once each, and only for a base that an extension names.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> outside;
  const auto listsIt = [&](std::uint32_t base, std::uint32_t extension) {
    const Slot& slot = slots_[base];
    if ((slot.state & kHasList) == 0) return false;
    if ((slot.state & kListOutside) == 0) {
      return std::binary_search(listed_.begin(), listed_.end(), std::make_pair(base, extension));
    }
    // A bare $MFT does not hold the list's clusters, and a deleted file's clusters were freed
    // and may hold anything since: the reference alone joins them.
    if (bare_ || (slot.state & kDeleted) != 0) return true;
    auto [it, added] = outside.try_emplace(base);
    if (added) {
      std::vector<std::byte> buffer;
      std::vector<std::byte> bytes;
      std::vector<ListEntry> entries;
      Record record;
      std::string error;
      if (!ReadRecord(base, buffer, record, error) ||
          !ReadAttributeList(base, record, bytes, entries, error)) {
        // Told when the stream is read; a list that cannot be read refutes nothing.
        it->second.push_back(extension);
        return true;
      }
      for (const ListEntry& e : entries) {
        const std::uint64_t extent = RecordOf(e.record);
        if (extent < records_) it->second.push_back(static_cast<std::uint32_t>(extent));
      }
      std::sort(it->second.begin(), it->second.end());
    }
    return std::binary_search(it->second.begin(), it->second.end(), extension);
  };
  // First what each extension's own base says; the lists read for that also serve below.
  std::vector<const Extension*> refuted;
  for (const Extension& e : extensions_) {
    if (cancelled && cancelled()) {
      interrupted_ = true;
      return;
    }
    if (e.base != e.record && Owns(e.base, e.baseSequence) && listsIt(e.base, e.record)) continue;
    refuted.push_back(&e);
  }
  // Which base's list names each extension record: a base whose list is in the record, or one
  // read above.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> namedBy;  // (extension, base)
  namedBy.reserve(listed_.size());
  for (const auto& [base, extension] : listed_) namedBy.emplace_back(extension, base);
  for (const auto& [base, extensions] : outside) {
    for (const std::uint32_t extension : extensions) namedBy.emplace_back(extension, base);
  }
  std::sort(namedBy.begin(), namedBy.end());
  for (const Extension* x : refuted) {
    const Extension& e = *x;
    // Another base whose list names it claims it: the two records agree, and it joins that one.
    std::uint32_t adopter = e.record;
    for (auto it = std::lower_bound(namedBy.begin(), namedBy.end(), std::make_pair(e.record, 0u));
         it != namedBy.end() && it->first == e.record; ++it) {
      if (it->second != e.base && it->second != e.record && (slots_[it->second].state & kBase) != 0) {
        adopter = it->second;
        break;
      }
    }
    Slot& slot = slots_[adopter];
    if (adopter == e.record) {
      slot.sequence = e.sequence;
      slot.state = e.state;
      slot.times = e.times;
    }
    for (std::uint32_t i = e.firstLink; i < e.firstLink + e.linkCount; ++i) {
      links_[i].record = adopter;
      links_[i].ownerSequence = slot.sequence;
    }
    for (std::uint32_t i = e.firstStream; i < e.firstStream + e.streamCount; ++i) {
      streams_[i].record = adopter;
      streams_[i].ownerSequence = slot.sequence;
    }
    // A deleted file's extension whose base was reused is what deletion leaves.
    if ((e.state & kDeleted) != 0) continue;
    std::string what;
    if (e.base == e.record) {
      what = "it names itself or a record outside the MFT as its base";
    } else {
      what = "it names record " + std::to_string(e.base) + " as its base, which " +
             (Owns(e.base, e.baseSequence) ? "does not list it among its extension records"
                                           : "is not the record it extended");
    }
    problem(RecordProblem(e.record, what + (adopter == e.record
                                                ? "; it is read as a record of its own"
                                                : "; record " + std::to_string(adopter) +
                                                      "'s attribute list names it, and it is "
                                                      "read as part of that record")));
  }
  extensions_.clear();
  extensions_.shrink_to_fit();
  listed_.clear();
  listed_.shrink_to_fit();
}

void Volume::BuildTables(const ProblemSink& problem, bool everyName) {
  const auto owned = [this](std::uint32_t record, std::uint16_t sequence) {
    return Owns(record, sequence);
  };
  for (const auto& [record, sequence, kind] : mountPoints_) {
    if (!owned(record, sequence)) continue;
    slots_[record].state |= kMountPoint | (kind == MountPoint::kVolume ? kVolumeMountPoint : 0);
  }
  mountPoints_.clear();
  mountPoints_.shrink_to_fit();

  // Streams by record first: whether a file holds any decides whether its names are kept.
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

  // A name counts when its record is a base record and its folder a folder of the sequence the
  // name expects; the file system's own files are never entries. A name whose folder is gone is
  // kept aside: its record may still be unreachable by any other name.
  std::vector<Link> broken;
  std::erase_if(links_, [&](const Link& link) {
    if (!owned(link.record, link.ownerSequence)) return true;
    if (link.record < kFirstUserRecord) return true;
    if (!owned(link.parent, link.parentSequence) ||
        (slots_[link.parent].state & kDirectory) == 0) {
      broken.push_back(link);
      return true;
    }
    // A listing never shows a file without streams; only reaching a file's data needs it.
    return !everyName && (slots_[link.record].state & kDirectory) == 0 &&
           slots_[link.record].streamCount == 0;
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
  FindUnreachable(broken, problem);
  Compact(everyName);
}

// What no folder chain from the root reaches: a name whose folder is missing, damaged, deleted or
// reused, folders that hold each other in a loop, a record left with no usable name. Each top is
// kept once, by the names it has (or none), with a folder's contents below it, so a scan can list
// it apart. A live top is told once; a deleted one is what deletion leaves.
void Volume::FindUnreachable(const std::vector<Link>& broken, const ProblemSink& problem) {
  unreachable_.clear();
  std::vector<bool> reached(slots_.size(), false);
  std::vector<std::uint32_t> folders;
  // From the root, and from the file system's own folders ($Extend), whose contents are no
  // entries of the scan's but are not lost either.
  for (std::uint32_t record = 0; record < kFirstUserRecord && record < slots_.size(); ++record) {
    if (record == kRootRecord || IsDirectory(record)) {
      reached[record] = true;
      folders.push_back(record);
    }
  }
  // Marks what lies below `folders`; whether any of it holds a stream.
  std::vector<bool> placed;
  const auto below = [&](std::vector<bool>& marks) {
    bool streams = false;
    while (!folders.empty()) {
      const std::uint32_t folder = folders.back();
      folders.pop_back();
      for (const Link& link : Children(folder)) {
        if (marks[link.record]) continue;
        marks[link.record] = true;
        streams = streams || !Streams(link.record).empty();
        if (IsDirectory(link.record)) folders.push_back(link.record);
      }
    }
    return streams;
  };
  below(reached);
  placed = reached;
  std::vector<bool> told(slots_.size(), false);
  const auto keep = [&](const Link& link, const std::string& why) {
    if (placed[link.record]) return;
    placed[link.record] = true;
    bool listed = !Streams(link.record).empty();
    if (IsDirectory(link.record)) {
      folders.push_back(link.record);
      listed = below(placed) || listed;
    }
    if (listed) unreachable_.push_back(link);
    if (IsDeleted(link.record) || told[link.record]) return;
    told[link.record] = true;
    problem(RecordProblem(link.record, why + (listed ? "; its streams are listed under "
                                                       "\\<unreachable>"
                                                     : "; it is not listed")));
  };
  for (const Link& link : broken) {
    keep(link, "the folder of its name " + Shown(Name(link)) + " (record " +
                   std::to_string(link.parent) + ") is missing or damaged");
  }
  // Folders that hold each other in a loop have no top of their own: the oldest folder (the
  // lowest record) is taken as the top, with the rest below it.
  std::vector<const Link*> looped;
  for (const Link& link : links_) {
    if (!reached[link.parent]) looped.push_back(&link);
  }
  std::sort(looped.begin(), looped.end(), [this](const Link* a, const Link* b) {
    return std::make_pair(!IsDirectory(a->record), a->record) <
           std::make_pair(!IsDirectory(b->record), b->record);
  });
  for (const Link* link : looped) {
    keep(*link, "its name " + Shown(Name(*link)) + " lies in folder " +
                    std::to_string(link->parent) +
                    ", which no folder chain from the root reaches (a folder loop?)");
  }
  for (std::uint32_t record = kFirstUserRecord; record < slots_.size(); ++record) {
    if (placed[record] || (slots_[record].state & kBase) == 0 || Streams(record).empty()) continue;
    Link nameless;
    nameless.record = record;
    nameless.parent = record;
    keep(nameless, "it has no usable name");
  }
  std::sort(unreachable_.begin(), unreachable_.end(), [](const Link& a, const Link& b) {
    return std::tie(a.parent, a.record, a.nameOffset) < std::tie(b.parent, b.record, b.nameOffset);
  });
}

// The pass kept every name and every time it met; the tables use a few. Copied into new arenas,
// they hold only what a walk or a lookup reads: the times of hosts of streams, or of every file
// whose name is kept.
void Volume::Compact(bool everyName) {
  std::vector<char16_t> names;
  std::vector<FileTimes> times;
  const auto keepName = [&](std::uint32_t& offset, std::uint16_t length) {
    const auto from = names_.begin() + offset;
    offset = static_cast<std::uint32_t>(names.size());
    names.insert(names.end(), from, from + length);
  };
  const auto keepTimes = [&](std::uint32_t& index, bool wanted) {
    if (index == kNone) return;
    if (!wanted) {
      index = kNone;
      return;
    }
    times.push_back(times_[index]);
    index = static_cast<std::uint32_t>(times.size() - 1);
  };
  for (Link& link : links_) {
    keepName(link.nameOffset, link.nameLength);
    keepTimes(link.times, everyName || slots_[link.record].streamCount != 0);
  }
  for (Link& link : unreachable_) {
    keepName(link.nameOffset, link.nameLength);
    keepTimes(link.times, everyName || slots_[link.record].streamCount != 0);
  }
  std::vector<std::byte> values;
  for (StreamInfo& stream : streams_) {
    keepName(stream.nameOffset, stream.nameLength);
    if (stream.value == kNone) continue;
    const auto from = values_.begin() + stream.value;
    stream.value = static_cast<std::uint32_t>(values.size());
    values.insert(values.end(), from, from + static_cast<std::ptrdiff_t>(stream.size));
  }
  values.shrink_to_fit();
  values_ = std::move(values);
  for (Slot& slot : slots_) keepTimes(slot.times, everyName || slot.streamCount != 0);
  names.shrink_to_fit();
  times.shrink_to_fit();
  names_ = std::move(names);
  times_ = std::move(times);
}

RecordTimes Volume::Times(std::uint32_t record, const Link* name) const {
  RecordTimes times;
  if (record < slots_.size() && slots_[record].times != kNone) {
    times.hasStandard = true;
    times.standard = times_[slots_[record].times];
  }
  if (name != nullptr && name->times != kNone && name->times < times_.size()) {
    times.hasName = true;
    times.name = times_[name->times];
  }
  return times;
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

}  // namespace tessaline::ntfs
