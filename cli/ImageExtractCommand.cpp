// extract --image and --mft: a stream's exact bytes copied out of a disk image, a device or a
// bare $MFT through the raw reader (ntfs/): resident or not, holes as zeros, compressed units
// decompressed, runs followed into extension records. The output end is extract's own.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExtractOutput.h"
#include "cli/RawVolume.h"
#include "cli/Text.h"
#include "ops/Interruption.h"
#include "ops/StreamExtraction.h"
#include "platform/Console.h"
#include "scan/RawWalker.h"
#include "scan/VolumeAddress.h"

namespace tessaline::cli {
namespace {

constexpr std::wstring_view kDataSuffix = L":$DATA";

// "\docs\a.txt:s" as typed: the host's path from the root and the stream's name, "" for the
// host's own data ("a.txt::$DATA"). Nothing when no stream is named.
struct ImageStreamPath {
  std::wstring host;
  std::wstring stream;
};
std::optional<ImageStreamPath> SplitImageStreamPath(std::wstring typed) {
  std::replace(typed.begin(), typed.end(), L'/', L'\\');
  bool typeGiven = false;
  if (typed.size() > kDataSuffix.size()) {
    std::wstring tail = typed.substr(typed.size() - kDataSuffix.size());
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; });
    if (tail == kDataSuffix) {
      typed.resize(typed.size() - kDataSuffix.size());
      typeGiven = true;
    }
  }
  // Stream names never hold ":"; a name that NTFS keeps in its POSIX namespace may.
  const std::size_t lastPart = typed.rfind(L'\\');
  const std::size_t colon = typed.rfind(L':');
  if (colon == std::wstring::npos || (lastPart != std::wstring::npos && colon < lastPart)) return std::nullopt;
  ImageStreamPath path{typed.substr(0, colon), typed.substr(colon + 1)};
  if (path.stream.empty() && !typeGiven) return std::nullopt;
  if (path.stream.find(L'\\') != std::wstring::npos) return std::nullopt;
  if (!path.host.starts_with(L'\\')) path.host.insert(path.host.begin(), L'\\');
  return path;
}

// What the load found amiss, kept until the stream asked for is known: a line that names a
// record ("MFT record 42 …") is told when that record holds the host or the stream; any line is
// told when the host or stream is not found, since it may be why.
class LoadProblems {
 public:
  explicit LoadProblems(std::wstring image) : image_(std::move(image)) {}
  void Add(const std::string& problem) { problems_.push_back(problem); }
  void TellAll() const {
    for (const std::string& problem : problems_) Tell(problem);
  }
  void TellOf(std::initializer_list<std::uint64_t> records) const {
    for (const std::string& problem : problems_) {
      const std::optional<std::uint64_t> record = RecordOf(problem);
      if (record && std::find(records.begin(), records.end(), *record) != records.end()) Tell(problem);
    }
  }

 private:
  void Tell(const std::string& problem) const { WriteError(image_ + L": " + FromUtf8(problem)); }
  // The record a problem line names, as the reader words them (ntfs::ProblemSink).
  static std::optional<std::uint64_t> RecordOf(std::string_view problem) {
    constexpr std::string_view kPrefix = "MFT record ";
    if (!problem.starts_with(kPrefix)) return std::nullopt;
    std::uint64_t record = 0;
    std::size_t at = kPrefix.size();
    for (; at < problem.size() && problem[at] >= '0' && problem[at] <= '9' && at < kPrefix.size() + 19; ++at) {
      record = record * 10 + static_cast<std::uint64_t>(problem[at] - '0');
    }
    if (at == kPrefix.size() || at == problem.size() || (problem[at] != ' ' && problem[at] != ':')) {
      return std::nullopt;
    }
    return record;
  }

  std::wstring image_;
  std::vector<std::string> problems_;
};

}  // namespace

int ImageExtract(const ImageExtractOptions& options) {
  std::optional<ImageStreamPath> path = SplitImageStreamPath(options.stream);
  if (!path) {
    WriteError(options.stream + L": not a stream path (\\path\\host:name, or \\path\\host::$DATA for "
                                L"the host's own data)");
    return kBadUsage;
  }
  const std::optional<RawVolume> opened = OpenRawVolume(options.image, options.offset, options.mft, false);
  if (!opened) return kBadUsage;
  const ntfs::Volume& volume = *opened->volume;
  // What the load finds amiss is told where it touches the stream; it fails the extraction only
  // when it costs the stream.
  LoadProblems problems(DisplayPath(options.image));
  opened->volume->Load([&problems](const std::string& problem) { problems.Add(problem); },
                       [] { return InterruptionRequested(); }, ntfs::LoadOptions{.deleted = options.deleted});
  if (volume.Interrupted()) return kSomeFailed;

  std::wstring shown = path->host + L":" + (path->stream.empty() ? L":$DATA" : path->stream);
  std::wstring notFound;
  const std::optional<VolumeEntry> host = FindVolumeEntry(volume, path->host, &notFound);
  if (!host) {
    problems.TellAll();
    WriteError(path->host + L": no such file or folder in the volume" + (notFound.empty() ? L"" : L": " + notFound));
    return kSomeFailed;
  }
  ntfs::Content content;
  std::string why;
  if (path->stream.empty()) {
    problems.TellOf({host->record});
    if (!volume.OpenData(host->record, content, why)) {
      WriteError(shown + L": cannot be read: " + FromUtf8(why));
      return kSomeFailed;
    }
  } else {
    const ntfs::StreamInfo* stream = FindVolumeStream(volume, host->record, path->stream);
    if (stream == nullptr) {
      problems.TellAll();
      WriteError(shown + L": no such stream");
      return kSomeFailed;
    }
    problems.TellOf({host->record, stream->holder});
    // Named as stored, whatever case it was typed in.
    path->stream = WideName(volume.Name(*stream));
    shown = path->host + L":" + path->stream;
    if (!volume.HoldsContent(*stream)) {
      WriteError(shown + L": its content lies on the volume, outside the $MFT file; a bare $MFT "
                         L"holds only resident streams' content");
      return kSomeFailed;
    }
    if (!volume.OpenStream(*stream, content, why)) {
      WriteError(shown + L": cannot be read: " + FromUtf8(why));
      return kSomeFailed;
    }
  }

  ExtractSource source;
  source.shown = shown;
  source.defaultName = ExtractOutputName(path->host, path->stream.empty() ? L"$DATA" : path->stream);
  source.copy = [&content, &why](const ByteWriter& write, CopyFault& fault) {
    constexpr std::uint64_t kPiece = kCopyPiece;
    std::vector<std::byte> piece(static_cast<std::size_t>(std::min(content.Size(), kPiece)));
    for (std::uint64_t done = 0; done < content.Size();) {
      if (InterruptionRequested()) {
        fault = CopyFault::Interrupted;
        SetLastError(ERROR_OPERATION_ABORTED);
        return false;
      }
      const std::span<std::byte> bytes(piece.data(),
                                       static_cast<std::size_t>(std::min(content.Size() - done, kPiece)));
      if (!content.Read(done, bytes, why)) {
        fault = CopyFault::Source;
        return false;
      }
      if (!write(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) {
        fault = CopyFault::Target;
        return false;
      }
      done += bytes.size();
    }
    fault = CopyFault::None;
    return true;
  };
  source.failed = [&shown, &why] { WriteError(shown + L": cannot be read: " + FromUtf8(why)); };
  return WriteExtract(source, options.output);
}

}  // namespace tessaline::cli
