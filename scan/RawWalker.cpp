// scan's raw engine: the rows the walker makes, read from the volume's structures instead of
// through the file system. The walk follows the walker's rules (the mask on files and folders
// alike, folders named ".…" skipped, mount points neither listed nor entered, a folder's streams
// before its contents, the chosen folder's own streams never listed); the probes read the
// stream's bytes through the same reader, so nothing is opened through the file system at all.
//
// A file with several hard links is listed under each of its names, as the walker finds each in
// its folder; its DOS 8.3 alias is no name of its own. Differences from the walker, by nature: a
// directory symbolic link is not followed (its own streams are listed, and it holds no entries of
// its own); a name is read as stored, so an entry whose name Win32 cannot open (a backslash in it)
// is still listed, with its streams.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/ScanOutput.h"
#include "cli/Text.h"
#include "ntfs/Partitions.h"
#include "ntfs/Volume.h"
#include "ops/Interruption.h"
#include "platform/Console.h"
#include "platform/ExactPath.h"
#include "platform/RawVolume.h"
#include "platform/rules/PeImage.h"
#include "platform/rules/SearchMask.h"
#include "streams/TextLoader.h"
#include "streams/ZoneProbe.h"

namespace tessaline::cli {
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

std::wstring WideAscii(std::string_view text) { return FromUtf8(text); }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  return folder.ends_with(L'\\') ? folder + name : folder + L"\\" + name;
}

class RawWalk {
 public:
  RawWalk(const ntfs::Volume& volume, const ScanOptions& options, ScanOutput& output)
      : volume_(volume),
        options_(options),
        output_(output),
        mask_(options.mask, [&volume](char16_t c) { return volume.UpCase(c); }) {}

  std::int32_t streamsFound = 0;
  int problems = 0;

  // Depth first, pre-order, each folder's entries in its index order; an explicit stack, so a
  // hostile image's depth cannot exhaust the program's.
  void Walk(std::uint32_t top, const std::wstring& caption) {
    struct Level {
      std::span<const ntfs::Link> entries;
      std::size_t next;
      std::wstring path;
    };
    std::vector<Level> stack;
    std::vector<bool> entered(volume_.RecordCount(), false);
    entered[top] = true;
    stack.push_back({volume_.Children(top), 0, caption});
    // A failed output or an interruption ends the walk; nothing is written to the volume, so
    // there is nothing to undo.
    while (!stack.empty() && !outputFailed_ && !InterruptionRequested()) {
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
      const std::wstring path = JoinPath(level.path, name);
      if (!directory) {
        ListStreams(link.record, path, L"File");
        continue;
      }
      if (name.starts_with(L'.') || volume_.IsMountPoint(link.record)) continue;
      ListStreams(link.record, path, L"Folder");
      // A folder reached twice (only a damaged or hostile volume links one folder into two) is
      // entered once.
      if (options_.recurse && !entered[link.record]) {
        entered[link.record] = true;
        stack.push_back({volume_.Children(link.record), 0, path});
      }
    }
  }

  // The zone record of the stream in hand, for JSON.
  std::optional<ZoneRecord> CurrentZone() {
    if (current_ == nullptr || !IsZoneRecord(*current_)) return std::nullopt;
    std::wstring text;
    ntfs::Content content;
    if (!Open(*current_, content) ||
        !ReadText(Reader(content), kZoneRecordBytes, text)) {
      return std::nullopt;
    }
    return ParseZoneRecord(text);
  }

 private:
  void ListStreams(std::uint32_t record, const std::wstring& path, const wchar_t* base) {
    for (const ntfs::StreamInfo& stream : volume_.Streams(record)) {
      current_ = &stream;
      currentPath_ = &path;
      const std::wstring name = Wide(volume_.Name(stream));
      if (!options_.includeZoneRecords && IsZoneRecord(stream)) continue;
      StreamRow row;
      // A mounted folder's rows carry the exact path of their host, as the walker's do, and show
      // it as the walker does; an image's hosts have no path outside the image.
      row.Caption = options_.image ? path : DisplayPath(path);
      if (!options_.image) row.HostPath = path;
      row.SubItems = {name, L"$DATA", IsImage(stream) ? L"Executable" : L"Unknown", base,
                      std::to_wstring(stream.size)};
      ++streamsFound;
      // Rows nobody receives are not worth finding: a failed output ends the walk.
      if (!output_.Add(row)) outputFailed_ = true;
    }
    current_ = nullptr;
  }

  bool Open(const ntfs::StreamInfo& stream, ntfs::Content& content) {
    std::string error;
    if (volume_.OpenStream(stream, content, error)) return true;
    Report(stream, error);
    return false;
  }

  void Report(const ntfs::StreamInfo& stream, const std::string& error) {
    ++problems;
    WriteError(DisplayPath(*currentPath_) + L":" + Wide(volume_.Name(stream)) +
               L": cannot be read: " + WideAscii(error));
  }

  // A sequential reader over the stream's bytes, as the text loader reads.
  static ByteReader Reader(ntfs::Content& content) {
    auto position = std::make_shared<std::uint64_t>(0);
    return [&content, position](BYTE* buffer, DWORD count, DWORD& delivered) {
      const std::uint64_t left = content.Size() - *position;
      delivered = static_cast<DWORD>(std::min<std::uint64_t>(count, left));
      std::string error;
      if (!content.Read(*position, std::span(reinterpret_cast<std::byte*>(buffer), delivered), error)) {
        delivered = 0;
        return false;
      }
      *position += delivered;
      return true;
    };
  }

  bool IsZoneRecord(const ntfs::StreamInfo& stream) {
    const std::u16string_view name = volume_.Name(stream);
    if (name != u"Zone.Identifier") return false;
    ntfs::Content content;
    return Open(stream, content) && BeginsWithZoneTransfer(Reader(content));
  }

  // The loader's checks over the stream's bytes, read from the disk; nothing is mapped.
  bool IsImage(const ntfs::StreamInfo& stream) {
    // Below a DOS header, or without its "MZ", no image can be valid; spare the read.
    if (stream.size < 64 || (stream.resident && stream.head != 0x5A4D)) return false;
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
    if (failed) Report(stream, error);
    return loadable;
  }

  const ntfs::Volume& volume_;
  const ScanOptions& options_;
  ScanOutput& output_;
  platform::SearchMask mask_;
  const ntfs::StreamInfo* current_ = nullptr;
  bool outputFailed_ = false;
  const std::wstring* currentPath_ = nullptr;
};

// The folder at `inside` ("\docs\sub"), each component compared as the volume compares names;
// an exact match wins over one that differs in case.
std::optional<std::uint32_t> FindFolder(const ntfs::Volume& volume, std::wstring_view inside) {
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

}  // namespace

int RawScan(const ScanOptions& options) {
  std::wstring devicePath;
  std::wstring inside;
  DWORD error = 0;
  if (options.image) {
    devicePath = *options.image;
    inside = options.folder;
  } else {
    platform::VolumeBeneath beneath;
    if (!platform::FindVolumeBeneath(options.folder, beneath, error)) {
      WriteError(DisplayPath(options.folder) + L": the volume beneath this folder cannot be read directly: " +
                 L"error " + std::to_wstring(error) + L": " + SystemErrorMessage(error));
      return kBadUsage;
    }
    devicePath = beneath.device;
    inside = beneath.inside;
  }
  const std::unique_ptr<platform::RawDevice> device = platform::OpenRawDevice(devicePath, error);
  if (!device) {
    if (error == ERROR_ACCESS_DENIED && !options.image) {
      WriteError(DisplayPath(devicePath) + L": reading a volume directly needs an elevated prompt (Run as "
                              L"administrator) or the backup privilege");
    } else {
      WriteError(DisplayPath(devicePath) + L": cannot be opened: error " + std::to_wstring(error) + L": " +
                 SystemErrorMessage(error));
    }
    return kBadUsage;
  }
  const ntfs::ReadAt read = [&device](std::uint64_t offset, std::span<std::byte> out) {
    return device->ReadAt(offset, out);
  };

  std::string why;
  std::uint64_t start = 0;
  if (options.offset) {
    start = *options.offset;
  } else if (!ntfs::FindNtfsStart(read, start, why)) {
    WriteError(DisplayPath(devicePath) + L": " + WideAscii(why));
    return kBadUsage;
  }
  const auto started = std::chrono::steady_clock::now();
  const std::unique_ptr<ntfs::Volume> volume = ntfs::Volume::Open(read, start, why);
  if (!volume) {
    WriteError(DisplayPath(devicePath) + L": not a readable NTFS volume: " + WideAscii(why));
    return kBadUsage;
  }
  int problems = 0;
  volume->Load([&problems, &devicePath](const std::string& problem) {
    ++problems;
    WriteError(DisplayPath(devicePath) + L": " + WideAscii(problem));
  });
  const std::optional<std::uint32_t> folder = FindFolder(*volume, inside);
  if (!folder) {
    WriteError(DisplayPath(options.folder) + L": The folder does not exist.");
    return kBadUsage;
  }

  RawWalk* walkPointer = nullptr;
  ScanOutput output(options.format, [&walkPointer](const StreamRow&) {
    return walkPointer->CurrentZone();
  });
  RawWalk walk(*volume, options, output);
  walkPointer = &walk;
  // An image's rows name their hosts from the volume's root; a mounted folder's, as typed.
  std::wstring caption = options.folder;
  if (options.image) {
    for (wchar_t& c : caption) {
      if (c == L'/') c = L'\\';
    }
    if (!caption.starts_with(L'\\')) caption.insert(caption.begin(), L'\\');
  }
  walk.Walk(*folder, caption);
  // An interrupted walk has no table to align and no completed scan to report.
  if (InterruptionRequested()) return problems + walk.problems > 0 ? kSomeFailed : kAllDone;
  output.Finish(std::chrono::steady_clock::now() - started, walk.streamsFound);
  return problems + walk.problems > 0 ? kSomeFailed : kAllDone;
}

}  // namespace tessaline::cli
