// The walker's host on a console: findings go to a callback as they are made, the two options are
// fixed for the walk, the pacing sleep and the message pump are gone (there are no windows to
// keep alive), and what the walk could not read becomes a problem line instead of silence.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "scan/ScanHost.h"

namespace tessaline::cli {

class ConsoleHost : public ScanHost {
 public:
  ConsoleHost(bool recurse, bool ignoreZoneIdentifier, Problems& problems,
              std::function<void(const Finding&)> onFinding)
      : recurse_(recurse),
        ignoreZoneIdentifier_(ignoreZoneIdentifier),
        problems_(problems),
        onFinding_(std::move(onFinding)) {}

  // The evidence the walk adds to each finding (none unless asked).
  void WantEvidence(std::vector<HashAlgorithm> hashes, bool hostEvidence) {
    hashes_ = std::move(hashes);
    hostEvidence_ = hostEvidence;
  }

  void Found(const Finding& finding) override { onFinding_(finding); }
  std::vector<HashAlgorithm> Hashes() override { return hashes_; }
  bool HostEvidenceWanted() override { return hostEvidence_; }
  bool RecurseChecked() override { return recurse_; }
  bool IgnoreZoneIdentifierChecked() override { return ignoreZoneIdentifier_; }
  void SetStreamsFoundText(const std::wstring&) override {}
  // The walker calls it between entries and streams: the one place to redraw the progress line.
  void ProcessMessages() override;
  void Sleep(DWORD) override {}
  // Whatever NTFS holds, up to its 32,767 units: the window's MAX_PATH limit is not the console's.
  std::size_t PlainPathLimit() override { return 0; }
  void EnteringFolder(const std::wstring& folder) override { folder_ = folder; }
  void ReadFailed(const std::wstring& path, DWORD error) override {
    problems_.Report(path, error);
  }
  void MountNotEntered(const std::wstring& folder) override {
    problems_.MountNotEntered(folder);
  }

 private:
  bool recurse_;
  bool ignoreZoneIdentifier_;
  Problems& problems_;
  std::function<void(const Finding&)> onFinding_;
  std::vector<HashAlgorithm> hashes_;
  bool hostEvidence_ = false;
  Progress progress_;
  std::wstring folder_;
};

// Resets the scan's flags and counters and walks `folder` with `mask` through `host`.
void RunScan(ConsoleHost& host, const std::wstring& folder, const std::wstring& mask);

}  // namespace tessaline::cli
