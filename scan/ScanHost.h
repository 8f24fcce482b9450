// What the folder walker needs of the main window, and nothing more: the walker knows no
// windows. The main window implements it; tests implement it to watch and steer a walk.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "scan/Finding.h"

namespace tessaline {

class ScanHost {
 public:
  virtual ~ScanHost() = default;

  // One stream found: the window adds its row at the end of the result list.
  virtual void Found(const Finding& finding) = 0;
  // The two options, read at each use: a click during the walk counts from the next use.
  virtual bool RecurseChecked() = 0;               // "Scan Sub Directories"
  virtual bool IgnoreZoneIdentifierChecked() = 0;  // "Ignore Zone.Identifier Streams"
  // The third status panel.
  virtual void SetStreamsFoundText(const std::wstring& text) = 0;
  // Handles every message waiting in the window thread's queue, then returns.
  virtual void ProcessMessages() = 0;
  // The walk's pacing sleep. Only tests replace it, to see where the walk sleeps without
  // timing anything.
  virtual void Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }

  // Paths of this many UTF-16 units or more, in their plain form, are not reached: the window
  // lists what plain Win32 paths reach, so the walk keeps MAX_PATH's limit although it addresses
  // every object by its exact path. 0: no limit but the file system's own.
  virtual std::size_t PlainPathLimit() { return MAX_PATH; }

  // Evidence beyond the row, asked once when the walk starts; the window asks for none, so its
  // walk opens nothing more. The digests of every stream's content, in this order (a stream
  // that cannot be read for them is a ReadFailed of the stream's path, and its finding has
  // none):
  virtual std::vector<HashAlgorithm> Hashes() { return {}; }
  // the host's identity (its file ID) and its $STANDARD_INFORMATION times, read once per host
  // (a host whose record cannot be read is a ReadFailed of its path, and its findings lack them).
  virtual bool HostEvidenceWanted() { return false; }

  // What a host that accounts for the walk overrides; the window keeps both silent.
  // A folder the walk is about to search, the top folder included.
  virtual void EnteringFolder(const std::wstring& /*folder*/) {}
  // A folder that could not be searched or an entry whose streams could not be read (among them
  // an entry whose name no Win32 path can carry, ERROR_INVALID_NAME), with the platform's error
  // code. "Nothing matches the mask" and "no streams" are not failures.
  virtual void ReadFailed(const std::wstring& /*path*/, DWORD /*error*/) {}
  // A folder where another volume is mounted, which a recursive walk does not enter.
  virtual void MountNotEntered(const std::wstring& /*folder*/) {}
};

}  // namespace tessaline
