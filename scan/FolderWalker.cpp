#include "scan/FolderWalker.h"

#include "platform/uFuncUtils.h"
#include "scan/EnteredFolders.h"
#include "scan/ScanFlags.h"
#include "streams/ImageProbe.h"
#include "streams/StreamEnumerator.h"
#include "streams/StreamNames.h"
#include "streams/VolumeProbes.h"
#include "streams/ZoneProbe.h"

namespace tessaline {
namespace {

std::wstring WithBackslash(const std::wstring& folder) {
  return folder.ends_with(L'\\') ? folder : folder + L'\\';
}

// Both close on every way out, so an exception thrown by the host (a handler run inside a pump)
// leaves no search or backup context behind as it travels to the caller.
class SearchCloser {
 public:
  explicit SearchCloser(HANDLE search) : search_(search) {}
  ~SearchCloser() { FindClose(search_); }
  SearchCloser(const SearchCloser&) = delete;
  SearchCloser& operator=(const SearchCloser&) = delete;

 private:
  HANDLE search_;
};

class EnumerationCloser {
 public:
  explicit EnumerationCloser(TFindStreamData& data) : data_(data) {}
  ~EnumerationCloser() { StreamsFindClose(data_); }
  EnumerationCloser(const EnumerationCloser&) = delete;
  EnumerationCloser& operator=(const EnumerationCloser&) = delete;

 private:
  TFindStreamData& data_;
};

class Walk {
 public:
  Walk(ScanHost& host, const std::wstring& mask) : host_(host), mask_(mask) {}

  void Top(const std::wstring& folder) {
    // The top folder counts as entered, so a link inside the tree that leads back to it is not
    // walked a second time.
    entered_.Enter(folder);
    Folder(folder);
  }

 private:
  void Folder(const std::wstring& folder) {
    host_.ProcessMessages();
    if (StopRequested) return;

    host_.EnteringFolder(folder);
    const std::wstring prefix = WithBackslash(folder);
    // The platform matches the mask itself, against folders as well as files: a subfolder whose
    // name does not match is neither listed nor entered. Every kind of entry is returned.
    const std::wstring pattern = prefix + mask_;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      // No name matching the mask is an empty folder, not a fault.
      if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        host_.ReadFailed(folder, error);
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

      const std::wstring path = prefix + entry.cFileName;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ListStreams(path);
      } else if (entry.cFileName[0] != L'.') {
        // ".", ".." and folders such as .git are passed over whole. A mount point leads to
        // another volume or elsewhere on this one: neither listed nor entered.
        const bool mountPoint = IsMountPointDir(entry);
        if (!mountPoint) ListStreams(path);
        if (host_.RecurseChecked() && !mountPoint && entered_.Enter(path)) Folder(path);
        host_.ProcessMessages();
      }
    } while (FindNextFileW(search, &entry));
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
      host_.ReadFailed(folder, error);
    }
  }

  void ListStreams(const std::wstring& path) {
    TFindStreamData data;
    if (!StreamsFindFirst(path, TStreamIds{siAlternate}, data)) {
      // The enumerator answers an object without streams as a search that found nothing.
      if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        host_.ReadFailed(path, error);
      }
      return;
    }
    const EnumerationCloser closer(data);
    do {
      host_.ProcessMessages();
      const std::wstring name = ExtractStreamName(data.Name);
      const std::wstring streamPath = QualifiedStreamPath(path, data.Name);
      if (host_.IgnoreZoneIdentifierChecked() && IsZoneTransferStream(name, streamPath)) continue;

      StreamRow row;
      row.Caption = path;
      row.SubItems[StreamRow::kStreamName] = name;
      row.SubItems[StreamRow::kStreamType] = ExtractStreamType(data.Name);
      row.SubItems[StreamRow::kContentType] =
          IsExecutableImage(streamPath) ? L"Executable" : L"Unknown";
      // Decided by the host path now, links followed, not by the entry's directory bit.
      row.SubItems[StreamRow::kBaseType] = FileExists(path) ? L"File" : L"Folder";
      row.SubItems[StreamRow::kSize] = std::to_wstring(data.Size);
      host_.AppendRow(row);
      ++StreamsFound;
      host_.SetStreamsFoundText(L"Streams Found: " + std::to_wstring(StreamsFound));
    } while (StreamsFindNext(data));
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
      host_.ReadFailed(path, error);
    }
  }

  ScanHost& host_;
  const std::wstring& mask_;
  EnteredFolders entered_;
};

}  // namespace

void ScanFolder(ScanHost& host, const std::wstring& folder, const std::wstring& mask) {
  Walk(host, mask).Top(folder);
}

}  // namespace tessaline
