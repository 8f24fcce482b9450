#include "cli/ConsoleHost.h"

#include "ops/Interruption.h"
#include "scan/FolderWalker.h"
#include "scan/ScanFlags.h"

namespace tessaline::cli {

void ConsoleHost::ProcessMessages() {
  // An interrupt ends the walk where the window's Stop would: between entries.
  if (InterruptionRequested()) StopRequested = true;
  progress_.Update(EntriesVisited, StreamsFound, folder_);
}

void RunScan(ConsoleHost& host, const std::wstring& folder, const std::wstring& mask) {
  StopRequested = false;
  PauseRequested = false;
  StreamsFound = 0;
  EntriesVisited = 0;
  // Names and sizes are all the rows need: the platform's stream search gives them in fewer
  // trips than backup records, and the rows come out the same.
  ScanFolder(host, ExactPath::FromTyped(folder), mask, NewFindStreamCursor);
}

}  // namespace tessaline::cli
