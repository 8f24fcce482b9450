#include "cli/ConsoleHost.h"

#include "scan/FolderWalker.h"
#include "scan/ScanFlags.h"

namespace tessaline::cli {

void ConsoleHost::ProcessMessages() { progress_.Update(EntriesVisited, StreamsFound, folder_); }

void RunScan(ConsoleHost& host, const std::wstring& folder, const std::wstring& mask) {
  StopRequested = false;
  PauseRequested = false;
  StreamsFound = 0;
  EntriesVisited = 0;
  // Names and sizes are all the rows need: the platform's stream search gives them in fewer
  // trips than backup records, and the rows come out the same.
  ScanFolder(host, folder, mask, NewFindStreamCursor);
}

}  // namespace tessaline::cli
