// The walker under a minimal host, timed in one run: what tools/bench/scan measures. Prints
// key=value lines. The folder is a Windows path ("N:\tree"); TESSALINE_DRIVES maps the drive.
#include <chrono>
#include <cstdio>
#include <string>

#include "scan/FolderWalker.h"
#include "scan/ScanFlags.h"
#include "scan/ScanHost.h"

#include "PeakMemory.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the main window would do, minus the window: rows are counted, not kept.
class MinimalHost : public tessaline::ScanHost {
 public:
  std::size_t rows = 0;
  void Found(const tessaline::Finding&) override { ++rows; }
  bool RecurseChecked() override { return true; }
  bool IgnoreZoneIdentifierChecked() override { return true; }
  void SetStreamsFoundText(const std::wstring& text) override { text_ = text; }
  void ProcessMessages() override {}

 private:
  std::wstring text_;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The walk's mandated pauses are real sleeps: their cost on this machine is measured, not assumed.
double OneSleepSeconds() {
  constexpr int kSamples = 200;
  const auto start = Clock::now();
  for (int i = 0; i < kSamples; ++i) Sleep(1);
  return Seconds(Clock::now() - start) / kSamples;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan-walker N:\\folder\n");
    return 2;
  }
  const std::string narrow = argv[1];
  const std::wstring folder(narrow.begin(), narrow.end());  // ASCII paths only
  const double sleepSeconds = OneSleepSeconds();

  MinimalHost host;
  tessaline::StopRequested = false;
  tessaline::PauseRequested = false;
  tessaline::StreamsFound = 0;
  tessaline::EntriesVisited = 0;
  const auto start = Clock::now();
  tessaline::ScanFolder(host, tessaline::ExactPath::FromTyped(folder), L"*.*");
  const double walk = Seconds(Clock::now() - start);

  std::printf("walker_seconds=%.3f\n", walk);
  std::printf("entries=%u\n", tessaline::EntriesVisited);
  std::printf("rows=%zu\n", host.rows);
  std::printf("sleep_seconds=%.6f\n", sleepSeconds);
  std::printf("walker_peak_kib=%ld\n", PeakKib());
  return host.rows > 0 ? 0 : 1;
}
