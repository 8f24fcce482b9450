#include "scan/FolderWalker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ExactPath.h"
#include "platform/uFuncUtils.h"
#include "scan/EnteredFolders.h"
#include "scan/ScanFlags.h"
#include "scan/StreamCursor.h"
#include "streams/HostTimes.h"
#include "streams/ImageProbe.h"
#include "streams/StreamHashes.h"
#include "streams/StreamNames.h"
#include "streams/VolumeProbes.h"
#include "streams/ZoneProbe.h"

namespace tessaline {
namespace {

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.ends_with(L'\\')) folder += L'\\';
  return folder;
}

// Closes on every way out, so an exception thrown by the host (a handler run inside a pump)
// leaves no search behind as it travels to the caller.
class SearchCloser {
 public:
  explicit SearchCloser(HANDLE search) : search_(search) {}
  ~SearchCloser() { FindClose(search_); }
  SearchCloser(const SearchCloser&) = delete;
  SearchCloser& operator=(const SearchCloser&) = delete;

 private:
  HANDLE search_;
};

class Walk {
 public:
  Walk(ScanHost& host, const std::wstring& mask, StreamCursorFactory newCursor)
      : host_(host),
        mask_(mask),
        newCursor_(newCursor),
        hashes_(host.Hashes()),
        hostEvidence_(host.HostEvidenceWanted()) {}

  void Top(const ExactPath& top) {
    // Below it every path is the exact one of a listed name.
    if (top.Empty()) {
      host_.ReadFailed(L"", ERROR_PATH_NOT_FOUND);
      return;
    }
    // The top folder counts as entered, so a link inside the tree that leads back to it is not
    // walked a second time.
    entered_.Enter(top.Win32());
    Folder(top);
  }

 private:
  // Whether the plain form of an exact path is within the host's limit; `more`: units that a
  // longer form of the same path adds.
  bool Reachable(const std::wstring& path, std::size_t more = 0) {
    const std::size_t limit = host_.PlainPathLimit();
    return limit == 0 || Utf16Units(DisplayPath(path)) + more < limit;
  }

  void Folder(const ExactPath& folder) {
    const std::wstring shown = folder.Plain();
    host_.EnteringFolder(shown);
    host_.ProcessMessages();
    if (StopRequested) return;

    // The platform matches the mask itself, against folders as well as files: a subfolder whose
    // name does not match is neither listed nor entered. Every kind of entry is returned.
    const std::wstring pattern = WithBackslash(folder.Win32()) + mask_;
    if (!Reachable(pattern)) {
      host_.ReadFailed(shown, ERROR_FILENAME_EXCED_RANGE);
      return;
    }
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      // No name matching the mask is an empty folder, not a fault.
      if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        host_.ReadFailed(shown, error);
      }
      return;
    }
    const SearchCloser closer(search);
    do {
      while (PauseRequested) {
        host_.ProcessMessages();
        host_.Sleep(1);
        if (StopRequested) break;
      }
      host_.ProcessMessages();
      if (StopRequested) return;
      // Pacing over the whole scan: the message loop and the disk get a breather on every tenth
      // entry, whatever the level.
      if (++EntriesVisited % 10 == 0) host_.Sleep(1);

      const bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // ".", ".." and folders such as .git are passed over whole: no streams, no descent.
      if (directory && entry.cFileName[0] == L'.') continue;
      // The name as the volume holds it, never parsed again. One that no Win32 path can carry
      // (a "\" written from Linux, say) is unreadable like any entry that cannot be opened:
      // joined, it would name another object.
      const std::optional<ExactPath> child = ExactPath::Child(folder, entry.cFileName);
      if (!child) {
        host_.ReadFailed(WithBackslash(shown) + entry.cFileName, ERROR_INVALID_NAME);
        continue;
      }
      const ExactPath& path = *child;
      // The entry's name ends the components while its streams are listed and it is walked.
      names_.push_back(entry.cFileName);
      if (!directory) {
        ListStreams(path, false);
      } else {
        // A mount point leads to another volume or elsewhere on this one: neither listed nor
        // entered.
        const bool mountPoint = IsMountPointDir(entry);
        if (!mountPoint) ListStreams(path, true);
        // Another volume is left to a walk of its own; a host that accounts for the walk says so.
        if (mountPoint && host_.RecurseChecked() && IsVolumeMountPoint(path.Win32())) {
          host_.MountNotEntered(path.Plain());
        }
        if (host_.RecurseChecked() && !mountPoint && entered_.Enter(path.Win32())) Folder(path);
        host_.ProcessMessages();
      }
      names_.pop_back();
    } while (FindNextFileW(search, &entry));
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
      host_.ReadFailed(shown, error);
    }
  }

  void ListStreams(const ExactPath& path, bool directory) {
    // Its own cursor per entry, closed on every way out, an exception from the host included.
    const std::wstring shown = path.Plain();
    if (!Reachable(path.Win32())) {
      host_.ReadFailed(shown, ERROR_FILENAME_EXCED_RANGE);
      return;
    }
    const std::unique_ptr<StreamCursor> streams = newCursor_();
    if (!streams->First(path.Win32(), directory)) {
      // An object without streams reads like a search that found nothing.
      if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        host_.ReadFailed(shown, error);
      }
      return;
    }
    // The host's record is read once, for all its streams.
    std::optional<HostRecord> record;
    if (hostEvidence_) {
      DWORD error = ERROR_SUCCESS;
      record = ReadHostRecord(path.Win32(), error);
      if (!record) host_.ReadFailed(shown, error);
    }
    do {
      host_.ProcessMessages();
      Finding finding;
      if (record) {
        finding.identity = IdentityFromFileIndex(record->fileIndex);
        finding.times = record->times;
      }
      finding.host = path;
      finding.shownHost = shown;
      finding.hostComponents = names_;
      finding.streamName = ExtractStreamName(streams->Name());
      finding.streamType = ExtractStreamType(streams->Name());
      finding.size = static_cast<std::uint64_t>(streams->Size());
      const ExactPath stream = ExactPath::Stream(path, finding.streamName);
      // A probe the limit keeps from the stream answers as a probe that cannot open it. The
      // limit counts the stream's qualified form (host:name:$DATA), as a plain path names it.
      const bool probed = Reachable(stream.Win32(), 1 + Utf16Units(finding.streamType));
      if (probed) finding.zone = ReadZoneRecord(stream);
      if (host_.IgnoreZoneIdentifierChecked() && finding.zone) continue;
      finding.executable = probed && IsExecutableImage(stream.Win32());
      // Decided by the host path now, links followed, not by the entry's directory bit.
      finding.folder = !FileExists(path.Win32());
      // A stop that came while the stream was hashed leaves it out: its row is not complete.
      if (!hashes_.empty() && !Hash(stream, probed, finding)) return;
      host_.Found(finding);
      ++StreamsFound;
      host_.SetStreamsFoundText(L"Streams Found: " + std::to_wstring(StreamsFound));
    } while (streams->Next());
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
      host_.ReadFailed(shown, error);
    }
  }

  // The stream's digests into the finding, or its failure to the host. False when a stop came
  // while it was read: the host is asked between pieces, as it is between entries.
  bool Hash(const ExactPath& stream, bool reachable, Finding& finding) {
    DWORD error = ERROR_FILENAME_EXCED_RANGE;
    const auto stopped = [this] {
      host_.ProcessMessages();
      return StopRequested;
    };
    const auto digests =
        reachable ? HashStream(stream.Win32(), hashes_, error, stopped) : std::nullopt;
    if (!digests) {
      if (error == ERROR_OPERATION_ABORTED) return false;
      host_.ReadFailed(stream.Plain(), error);
      return true;
    }
    for (std::size_t i = 0; i < hashes_.size(); ++i) {
      finding.hashes.push_back(Digest{hashes_[i], (*digests)[i]});
    }
    return true;
  }

  ScanHost& host_;
  const std::wstring& mask_;
  StreamCursorFactory newCursor_;
  const std::vector<HashAlgorithm> hashes_;
  const bool hostEvidence_;
  EnteredFolders entered_;
  // The names from the top folder down to the entry being looked at.
  std::vector<std::wstring> names_;
};

}  // namespace

void ScanFolder(ScanHost& host, const ExactPath& folder, const std::wstring& mask,
                StreamCursorFactory newCursor) {
  Walk(host, mask, newCursor).Top(folder);
}

}  // namespace tessaline
