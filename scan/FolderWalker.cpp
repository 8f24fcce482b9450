#include "scan/FolderWalker.h"

#include <memory>
#include <optional>

#include "platform/ExactPath.h"
#include "platform/uFuncUtils.h"
#include "scan/EnteredFolders.h"
#include "scan/ScanFlags.h"
#include "scan/StreamCursor.h"
#include "streams/ImageProbe.h"
#include "streams/StreamNames.h"
#include "streams/VolumeProbes.h"
#include "streams/ZoneProbe.h"

namespace tessaline {
namespace {

std::wstring WithBackslash(const std::wstring& folder) {
  return folder.ends_with(L'\\') ? folder : folder + L'\\';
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
      : host_(host), mask_(mask), newCursor_(newCursor) {}

  void Top(const std::wstring& folder) {
    // Taken as Windows reads it, once; below it every path is the exact one of a listed name.
    const std::wstring exact = TakeTypedPath(folder);
    const std::wstring& top = exact.empty() ? folder : exact;
    // The top folder counts as entered, so a link inside the tree that leads back to it is not
    // walked a second time.
    entered_.Enter(top);
    Folder(top);
  }

 private:
  // Whether the plain form of an exact path is within the host's limit.
  bool Reachable(const std::wstring& path) {
    const std::size_t limit = host_.PlainPathLimit();
    return limit == 0 || Utf16Units(DisplayPath(path)) < limit;
  }

  void Folder(const std::wstring& folder) {
    host_.EnteringFolder(DisplayPath(folder));
    host_.ProcessMessages();
    if (StopRequested) return;

    // The platform matches the mask itself, against folders as well as files: a subfolder whose
    // name does not match is neither listed nor entered. Every kind of entry is returned.
    const std::wstring pattern = WithBackslash(folder) + mask_;
    if (!Reachable(pattern)) {
      host_.ReadFailed(DisplayPath(folder), ERROR_FILENAME_EXCED_RANGE);
      return;
    }
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      // No name matching the mask is an empty folder, not a fault.
      if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        host_.ReadFailed(DisplayPath(folder), error);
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
      const std::optional<std::wstring> child = ExactChildPath(folder, entry.cFileName);
      if (!child) {
        host_.ReadFailed(WithBackslash(DisplayPath(folder)) + entry.cFileName, ERROR_INVALID_NAME);
        continue;
      }
      const std::wstring& path = *child;
      if (!directory) {
        ListStreams(path, false);
      } else {
        // A mount point leads to another volume or elsewhere on this one: neither listed nor
        // entered.
        const bool mountPoint = IsMountPointDir(entry);
        if (!mountPoint) ListStreams(path, true);
        if (host_.RecurseChecked() && !mountPoint && entered_.Enter(path)) Folder(path);
        host_.ProcessMessages();
      }
    } while (FindNextFileW(search, &entry));
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
      host_.ReadFailed(DisplayPath(folder), error);
    }
  }

  void ListStreams(const std::wstring& path, bool directory) {
    // Its own cursor per entry, closed on every way out, an exception from the host included.
    const std::wstring shown = DisplayPath(path);
    if (!Reachable(path)) {
      host_.ReadFailed(shown, ERROR_FILENAME_EXCED_RANGE);
      return;
    }
    const std::unique_ptr<StreamCursor> streams = newCursor_();
    if (!streams->First(path, directory)) {
      // An object without streams reads like a search that found nothing.
      if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        host_.ReadFailed(shown, error);
      }
      return;
    }
    do {
      host_.ProcessMessages();
      const std::wstring name = ExtractStreamName(streams->Name());
      const std::wstring streamPath = QualifiedStreamPath(path, streams->Name());
      // A probe the limit keeps from the stream answers as a probe that cannot open it.
      const bool probed = Reachable(streamPath);
      if (host_.IgnoreZoneIdentifierChecked() && probed && IsZoneTransferStream(name, streamPath)) {
        continue;
      }

      StreamRow row;
      row.Caption = shown;
      row.HostPath = path;
      row.SubItems[StreamRow::kStreamName] = name;
      row.SubItems[StreamRow::kStreamType] = ExtractStreamType(streams->Name());
      row.SubItems[StreamRow::kContentType] =
          probed && IsExecutableImage(streamPath) ? L"Executable" : L"Unknown";
      // Decided by the host path now, links followed, not by the entry's directory bit.
      row.SubItems[StreamRow::kBaseType] = FileExists(path) ? L"File" : L"Folder";
      row.SubItems[StreamRow::kSize] = std::to_wstring(streams->Size());
      host_.AppendRow(row);
      ++StreamsFound;
      host_.SetStreamsFoundText(L"Streams Found: " + std::to_wstring(StreamsFound));
    } while (streams->Next());
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
      host_.ReadFailed(shown, error);
    }
  }

  ScanHost& host_;
  const std::wstring& mask_;
  StreamCursorFactory newCursor_;
  EnteredFolders entered_;
};

}  // namespace

void ScanFolder(ScanHost& host, const std::wstring& folder, const std::wstring& mask,
                StreamCursorFactory newCursor) {
  Walk(host, mask, newCursor).Top(folder);
}

}  // namespace tessaline
