#include "scan/RawWalker.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "platform/rules/PeImage.h"
#include "platform/rules/SearchMask.h"
#include "streams/TextLoader.h"
#include "streams/ZoneProbe.h"

namespace tessaline {
namespace {

// UTF-16 as stored to the program's wide text: the same units on Windows; on Linux paired
// surrogates become their code point and an unpaired one stays as its own value, so no two
// names become one.
std::wstring Wide(std::u16string_view units) {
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
        mask_(options.mask, [&volume](char16_t c) { return volume.UpCase(c); }) {}

  RawWalkResult result;

  void Walk(std::uint32_t top, const ExactPath& topPath, const std::wstring& shownTop) {
    struct Level {
      std::span<const ntfs::Link> entries;
      std::size_t next;
      ExactPath exact;    // empty below a name no Win32 path can carry, and in an image
      std::wstring shown;
    };
    std::vector<Level> stack;
    if (top >= volume_.RecordCount()) return;
    std::vector<bool> entered(volume_.RecordCount(), false);
    entered[top] = true;
    stack.push_back({volume_.Children(top), 0, topPath, shownTop});
    // A failed output or a stop ends the walk; nothing is written to the volume, so there is
    // nothing to undo.
    while (!stack.empty() && !outputFailed_ && !options_.stopRequested()) {
      Level& level = stack.back();
      if (level.next == level.entries.size()) {
        stack.pop_back();
        continue;
      }
      const ntfs::Link& link = level.entries[level.next++];
      const bool directory = volume_.IsDirectory(link.record);
      // Most files carry no stream: their names are not even converted.
      if (!directory && volume_.Streams(link.record).empty()) continue;
      const std::wstring name = Wide(volume_.Name(link));
      if (!mask_.Matches(name)) continue;
      ExactPath exact;
      if (!level.exact.Empty()) exact = ExactPath::Child(level.exact, name).value_or(ExactPath());
      std::wstring shown = JoinPath(level.shown, name);
      if (!directory) {
        ListStreams(link.record, exact, shown, false);
        continue;
      }
      if (name.starts_with(L'.') || volume_.IsMountPoint(link.record)) continue;
      ListStreams(link.record, exact, shown, true);
      // A folder reached twice (only a damaged or hostile volume links one folder into two) is
      // entered once.
      if (options_.recurse && !entered[link.record]) {
        entered[link.record] = true;
        stack.push_back({volume_.Children(link.record), 0, std::move(exact), std::move(shown)});
      }
    }
  }

  // Records no folder chain from the root reaches, under "\<unreachable>" (a name no folder can
  // hold): "\<unreachable>\<folder 812>\name", or "\<unreachable>\<record 907>" for one left
  // with no usable name. Each was told when the volume was loaded. No path outside the walk
  // reaches them, so they carry no exact host.
  void WalkUnreachable(const std::wstring& shownRoot) {
    const std::wstring apart = JoinPath(shownRoot, L"<unreachable>");
    for (const ntfs::Link& link : volume_.Unreachable()) {
      if (outputFailed_ || options_.stopRequested()) return;
      const bool directory = volume_.IsDirectory(link.record);
      if (link.nameLength == 0) {
        const std::wstring shown =
            JoinPath(apart, L"<record " + std::to_wstring(link.record) + L">");
        ListStreams(link.record, ExactPath(), shown, directory);
        continue;
      }
      const std::wstring name = Wide(volume_.Name(link));
      if (!mask_.Matches(name)) continue;
      const std::wstring shown =
          JoinPath(JoinPath(apart, L"<folder " + std::to_wstring(link.parent) + L">"), name);
      ListStreams(link.record, ExactPath(), shown, directory);
    }
  }

 private:
  void ListStreams(std::uint32_t record, const ExactPath& host, const std::wstring& shown,
                   bool folder) {
    for (const ntfs::StreamInfo& stream : volume_.Streams(record)) {
      Finding finding;
      finding.streamName = Wide(volume_.Name(stream));
      where_ = shown + L":" + finding.streamName;
      finding.zone = ZoneRecordOf(stream, finding.streamName);
      if (!options_.includeZoneRecords && finding.zone) continue;
      finding.host = host;
      finding.shownHost = shown;
      finding.size = stream.size;
      finding.folder = folder;
      finding.executable = IsImage(stream);
      finding.contentRead = volume_.HoldsContent(stream);
      // A deleted host says so in every format.
      finding.deleted = volume_.IsDeleted(record);
      ++result.streamsFound;
      // Rows nobody receives are not worth finding: a failed output ends the walk.
      if (!sink_.found(finding)) {
        outputFailed_ = true;
        return;
      }
    }
  }

  bool Open(const ntfs::StreamInfo& stream, ntfs::Content& content) {
    std::string error;
    if (volume_.OpenStream(stream, content, error)) return true;
    Report(error);
    return false;
  }

  void Report(const std::string& error) {
    ++result.problems;
    sink_.unreadable(where_, error);
  }

  // The record of a stream named exactly "Zone.Identifier", read once.
  std::optional<ZoneTransferRecord> ZoneRecordOf(const ntfs::StreamInfo& stream, std::wstring_view name) {
    if (name != kZoneIdentifierName || !volume_.HoldsContent(stream)) return std::nullopt;
    ntfs::Content content;
    if (!Open(stream, content)) return std::nullopt;
    return ReadZoneRecord(Reader(content));
  }

  // The loader's checks over the stream's bytes, read from the disk; nothing is mapped.
  bool IsImage(const ntfs::StreamInfo& stream) {
    // Below a DOS header, or without its "MZ", no image can be valid; spare the read.
    if (stream.size < 64 || (stream.resident && stream.head != 0x5A4D) ||
        !volume_.HoldsContent(stream)) {
      return false;
    }
    ntfs::Content content;
    if (!Open(stream, content)) return false;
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
  bool outputFailed_ = false;
  std::wstring where_;  // the stream in hand, for problems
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

// The folder at `inside` ("\docs\sub"), each component compared as the volume compares names;
// an exact match wins over one that differs in case.
std::optional<std::uint32_t> FindVolumeFolder(const ntfs::Volume& volume,
                                              std::wstring_view inside) {
  std::uint32_t folder = ntfs::Volume::kRootRecord;
  while (!inside.empty()) {
    const std::size_t end = inside.find_first_of(L"\\/");
    const std::wstring_view part = inside.substr(0, end);
    inside = end == std::wstring_view::npos ? std::wstring_view{} : inside.substr(end + 1);
    if (part.empty()) continue;
    std::optional<std::uint32_t> found;
    for (const ntfs::Link& link : volume.Children(folder)) {
      const std::wstring name = Wide(volume.Name(link));
      if (name == part) {
        found = link.record;
        break;
      }
      if (!found && name.size() == part.size() &&
          std::equal(name.begin(), name.end(), part.begin(), [&volume](wchar_t a, wchar_t b) {
            const auto x = static_cast<std::uint32_t>(a);
            const auto y = static_cast<std::uint32_t>(b);
            return x <= 0xFFFF && y <= 0xFFFF &&
                   volume.UpCase(static_cast<char16_t>(x)) == volume.UpCase(static_cast<char16_t>(y));
          })) {
        found = link.record;
      }
    }
    if (!found || !volume.IsDirectory(*found)) return std::nullopt;
    folder = *found;
  }
  return folder;
}

}  // namespace tessaline
