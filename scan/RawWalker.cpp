#include "scan/RawWalker.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "platform/rules/PeImage.h"
#include "platform/rules/SearchMask.h"
#include "scan/VolumeAddress.h"
#include "streams/TextLoader.h"
#include "streams/ZoneProbe.h"

namespace tessaline {

std::wstring WideName(std::u16string_view units) {
  std::wstring text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if constexpr (sizeof(wchar_t) == 4) {
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] < 0xE000) {
        text += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00));
        continue;
      }
    }
    text += static_cast<wchar_t>(c);
  }
  return text;
}

namespace {

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  return folder.ends_with(L'\\') ? folder + name : folder + L"\\" + name;
}

// A sequential reader over a stream's bytes, as the text loader reads.
ByteReader Reader(ntfs::Content& content) {
  auto position = std::make_shared<std::uint64_t>(0);
  return [&content, position](BYTE* buffer, DWORD count, DWORD& delivered) {
    const std::uint64_t left = content.Size() - *position;
    delivered = static_cast<DWORD>(std::min<std::uint64_t>(count, left));
    std::string error;
    const std::span bytes(reinterpret_cast<std::byte*>(buffer), delivered);
    if (!content.Read(*position, bytes, error)) {
      delivered = 0;
      return false;
    }
    *position += delivered;
    return true;
  };
}

class RawWalk {
 public:
  RawWalk(const ntfs::Volume& volume, const RawWalkOptions& options, const RawWalkSink& sink)
      : volume_(volume),
        options_(options),
        sink_(sink),
        mask_(options.mask, [&volume](char16_t c) { return volume.UpCase(c); }),
        entered_(volume.RecordCount(), false) {}

  RawWalkResult result;

  // `apart`: a folder no chain from the root reaches, whose entries carry no exact host and no
  // components (no path outside the walk reaches them).
  void Walk(std::uint32_t top, const ExactPath& topPath, const std::wstring& shownTop,
            bool apart = false, bool topReached = true) {
    struct Level {
      std::span<const ntfs::Link> entries;
      std::size_t next;
      ExactPath exact;    // empty below a name no Win32 path can carry, and in an image
      std::wstring shown;
      bool reached;       // whether `shown` leads to this folder (ShownPathReaches)
    };
    std::vector<Level> stack;
    // The names of the folders entered below the top: names[i] leads to stack[i + 1].
    std::vector<std::wstring> names;
    if (top >= volume_.RecordCount()) return;
    std::vector<bool>& entered = entered_;
    entered[top] = true;
    stack.push_back({volume_.Children(top), 0, topPath, shownTop, topReached});
    // A failed output or a stop ends the walk; nothing is written to the volume, so there is
    // nothing to undo.
    while (!stack.empty() && !outputFailed_ && !options_.stopRequested()) {
      Level& level = stack.back();
      if (level.next == level.entries.size()) {
        stack.pop_back();
        if (!names.empty()) names.pop_back();
        continue;
      }
      const ntfs::Link& link = level.entries[level.next++];
      const bool directory = volume_.IsDirectory(link.record);
      // Most files carry no stream: their names are not even converted.
      if (!directory && volume_.Streams(link.record).empty()) continue;
      const std::wstring name = WideName(volume_.Name(link));
      if (!mask_.Matches(name)) continue;
      const bool reached = level.reached && ShownPathReaches(level.entries, level.next - 1, name);
      // A path that leads to another entry first is no exact path of this one.
      ExactPath exact;
      if (!level.exact.Empty() && reached) exact = ExactPath::Child(level.exact, name).value_or(ExactPath());
      std::wstring shown = JoinPath(level.shown, name);
      // While its streams are listed, and while it is walked if it is a folder, the host's name
      // ends the components.
      names.push_back(name);
      if (!directory) {
        ListStreams(link, exact, shown, apart ? kNoNames : names, false, reached);
        names.pop_back();
        continue;
      }
      if (name.starts_with(L'.')) {
        names.pop_back();
        continue;
      }
      // A mount point leads to another volume or elsewhere on this one: neither listed nor
      // entered. Another volume is left to a walk of its own, and a recursive walk says so, as
      // the folder walker does.
      if (volume_.IsMountPoint(link.record)) {
        if (options_.recurse && volume_.IsVolumeMountPoint(link.record)) sink_.mountNotEntered(shown);
        names.pop_back();
        continue;
      }
      ListStreams(link, exact, shown, apart ? kNoNames : names, true, reached);
      // A folder reached twice (only a damaged or hostile volume links one folder into two) is
      // entered once.
      if (options_.recurse && !entered[link.record]) {
        entered[link.record] = true;
        stack.push_back({volume_.Children(link.record), 0, std::move(exact), std::move(shown), reached});
      } else {
        names.pop_back();
      }
    }
  }

  // What no folder chain from the root reaches, under "\<unreachable>" (a name the root's entries
  // cannot claim, scan/VolumeAddress.h): "\<unreachable>\<folder 812>\name", or
  // "\<unreachable>\<record 907>" for one left with no usable name; a folder's contents below
  // it, as a recursive walk finds them. A live one was told when the volume was loaded; a deleted
  // one is what deletion leaves. No path outside the walk reaches them, so they carry no exact
  // host.
  void WalkUnreachable(const std::wstring& shownRoot) {
    const std::wstring apart = JoinPath(shownRoot, std::wstring(kUnreachableName));
    const std::span<const ntfs::Link> links = volume_.Unreachable();
    const std::vector<bool> reached = UnreachableReached(volume_);
    for (std::size_t i = 0; i < links.size(); ++i) {
      if (outputFailed_ || options_.stopRequested()) return;
      const ntfs::Link& link = links[i];
      const bool directory = volume_.IsDirectory(link.record);
      std::wstring shown;
      if (link.nameLength == 0) {
        shown = JoinPath(apart, UnreachableRecordName(link.record));
      } else {
        const std::wstring name = WideName(volume_.Name(link));
        if (!mask_.Matches(name)) continue;
        if (directory && name.starts_with(L'.')) continue;
        shown = JoinPath(JoinPath(apart, UnreachableFolderName(link.parent)), name);
      }
      const bool here = link.nameLength == 0 || reached[i];
      ListStreams(link, ExactPath(), shown, kNoNames, directory, here);
      if (directory && !volume_.IsMountPoint(link.record) && !entered_[link.record]) {
        Walk(link.record, ExactPath(), shown, true, here);
      }
    }
  }

 private:
  // The streams of the host that `link` names (a name of length 0: a host with no usable name).
  // `reached`: whether `shown` leads to this host; where it leads elsewhere first, the rows say
  // the host's record, which does.
  void ListStreams(const ntfs::Link& link, const ExactPath& host, const std::wstring& shown,
                   const std::vector<std::wstring>& components, bool folder, bool reached) {
    const std::uint32_t record = link.record;
    const ntfs::RecordTimes times = volume_.Times(record, &link);
    for (const ntfs::StreamInfo& stream : volume_.Streams(record)) {
      Finding finding;
      finding.streamName = WideName(volume_.Name(stream));
      where_ = shown + L":" + finding.streamName;
      told_ = false;
      // The stream's bytes, opened once for every look at them; the first look opens them.
      std::optional<ntfs::Content> content;
      finding.zone = ZoneRecordOf(stream, finding.streamName, content);
      if (!options_.includeZoneRecords && finding.zone) continue;
      finding.host = host;
      finding.shownHost = shown;
      finding.hostComponents = components;
      finding.size = stream.size;
      finding.folder = folder;
      finding.executable = IsImage(stream, content);
      finding.contentRead = volume_.HoldsContent(stream);
      // A deleted host says so in every format.
      finding.deleted = volume_.IsDeleted(record);
      finding.identity = FileIdentity{record, volume_.Sequence(record)};
      finding.pathShared = !reached;
      // An attribute's id is unique only inside the record that holds it: one moved out to an
      // extension record may carry the same id as one in the base record, so it names the
      // stream only when the base record holds it.
      if (stream.holder == record) finding.attributeId = stream.instance;
      if (times.hasStandard) finding.times = HostTimesOf(times.standard);
      if (times.hasName) finding.nameTimes = HostTimesOf(times.name);
      if (!options_.hashes.empty() && volume_.HoldsContent(stream)) {
        finding.hashes = Digests(stream, content);
        // A stream whose hashing was stopped half-way is not listed without its digests.
        if (options_.stopRequested()) return;
      }
      ++result.streamsFound;
      // Rows nobody receives are not worth finding: a failed output ends the walk.
      if (!sink_.found(finding)) {
        outputFailed_ = true;
        return;
      }
    }
  }

  // Whether the shown path of entries[index], named `name`, leads back to it: not where a live
  // entry (or another deleted one) of its folder answers to that name first, nor where the root
  // holds a real entry named like an address form.
  bool ShownPathReaches(std::span<const ntfs::Link> entries, std::size_t index, std::wstring_view name) const {
    if (entries[index].parent == ntfs::Volume::kRootRecord && IsAddressName(name)) return false;
    return NameReaches(volume_, entries, index);
  }

  static HostTimes HostTimesOf(const ntfs::FileTimes& t) {
    return HostTimes{t.created, t.modified, t.mftChanged, t.accessed};
  }

  // Opens the stream's bytes unless a look before this one did; null when they cannot be opened
  // (reported).
  ntfs::Content* Opened(const ntfs::StreamInfo& stream, std::optional<ntfs::Content>& content) {
    if (!content) {
      content.emplace();
      std::string error;
      if (!volume_.OpenStream(stream, *content, error)) {
        Report(error);
        opened_ = false;
      } else {
        opened_ = true;
      }
    }
    return opened_ ? &*content : nullptr;
  }

  // Every byte of the stream, read once in pieces for all the digests asked for. None when a
  // piece cannot be read (reported) or the walk is stopped half-way.
  std::vector<Digest> Digests(const ntfs::StreamInfo& stream, std::optional<ntfs::Content>& content) {
    ntfs::Content* bytes = Opened(stream, content);
    if (bytes == nullptr) return {};
    StreamHashes hashes(options_.hashes);
    if (!hashes.Ok()) {
      Report("the hashes cannot be set up");
      return {};
    }
    constexpr std::uint64_t kPiece = 1 << 20;
    piece_.resize(static_cast<std::size_t>(std::min(bytes->Size(), kPiece)));
    std::string error;
    for (std::uint64_t done = 0; done < bytes->Size();) {
      if (options_.stopRequested()) return {};
      const std::span<std::byte> piece(piece_.data(),
                                       static_cast<std::size_t>(std::min(bytes->Size() - done, kPiece)));
      if (!bytes->Read(done, piece, error)) {
        Report(error);
        return {};
      }
      if (!hashes.Add(piece.data(), piece.size())) break;
      done += piece.size();
    }
    const std::vector<std::string> hex = hashes.Finish();
    if (hex.size() != options_.hashes.size()) {
      Report("the hashes cannot be computed");
      return {};
    }
    std::vector<Digest> digests;
    for (std::size_t i = 0; i < hex.size(); ++i) digests.push_back({options_.hashes[i], hex[i]});
    return digests;
  }

  // One line for a stream, however many of its looks fail.
  void Report(const std::string& error) {
    if (told_) return;
    told_ = true;
    ++result.problems;
    sink_.unreadable(where_, error);
  }

  // The record of a stream named exactly "Zone.Identifier", read once.
  auto ZoneRecordOf(const ntfs::StreamInfo& stream, std::wstring_view name,
                    std::optional<ntfs::Content>& content) -> decltype(Finding::zone) {
    if (name != kZoneIdentifierName || !volume_.HoldsContent(stream)) return std::nullopt;
    ntfs::Content* bytes = Opened(stream, content);
    if (bytes == nullptr) return std::nullopt;
    return ReadZoneRecord(Reader(*bytes));
  }

  // The loader's checks over the stream's bytes, read from the disk; nothing is mapped.
  bool IsImage(const ntfs::StreamInfo& stream, std::optional<ntfs::Content>& opened) {
    // Below a DOS header, or without its "MZ", no image can be valid; spare the read.
    if (stream.size < 64 || (stream.resident && stream.head != 0x5A4D) ||
        !volume_.HoldsContent(stream)) {
      return false;
    }
    ntfs::Content* bytes = Opened(stream, opened);
    if (bytes == nullptr) return false;
    ntfs::Content& content = *bytes;
    std::string error;
    bool failed = false;
    const platform::ImageReader read = [&](std::uint64_t offset, std::span<std::byte> out) {
      if (content.Read(offset, out, error)) return true;
      // Reads past the end are the validator's own question; only a damaged disk is a problem.
      if (offset <= content.Size() && out.size() <= content.Size() - offset) failed = true;
      return false;
    };
    const bool loadable = platform::IsLoadableImage(read, content.Size());
    if (failed) Report(error);
    return loadable;
  }

  const ntfs::Volume& volume_;
  const RawWalkOptions& options_;
  const RawWalkSink& sink_;
  platform::SearchMask mask_;
  std::vector<bool> entered_;  // folders entered, by record, over every walk of this volume
  static inline const std::vector<std::wstring> kNoNames;
  bool outputFailed_ = false;
  std::wstring where_;  // the stream in hand, for problems
  bool opened_ = false;  // whether the stream in hand's bytes opened
  bool told_ = false;    // whether a problem of the stream in hand was told
  std::vector<std::byte> piece_;  // the piece being hashed, kept from stream to stream
};

}  // namespace

RawWalkResult WalkVolume(const ntfs::Volume& volume, std::uint32_t top, const ExactPath& topPath,
                         const std::wstring& shownTop, const RawWalkOptions& options,
                         const RawWalkSink& sink) {
  RawWalk walk(volume, options, sink);
  walk.Walk(top, topPath, shownTop);
  // A walk of the whole volume also lists what no folder chain from the root reaches, apart.
  if (options.recurse && top == ntfs::Volume::kRootRecord) walk.WalkUnreachable(shownTop);
  return walk.result;
}

}  // namespace tessaline
