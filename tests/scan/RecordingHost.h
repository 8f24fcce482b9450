// A scan host that records what the walker does and lets a test steer it from inside the
// message pump, the way the Pause and Stop buttons do in the running program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scan/FolderWalker.h"
#include "scan/ScanFlags.h"
#include "scan/ScanHost.h"
#include "tests/support/NtfsVolume.h"

namespace tessaline::test {

class RecordingHost : public ScanHost {
 public:
  enum class Event { Pump, Row, Sleep };
  struct Logged {
    Event event;
    std::uint32_t entriesVisited;  // EntriesVisited when it happened
    bool paused;                   // PauseRequested when it happened
  };

  bool recurse = true;
  bool ignoreZoneIdentifier = true;
  // Called inside every pump, after it was logged.
  std::function<void(RecordingHost&)> onPump;

  std::vector<StreamRow> rows;      // as the window lists them
  std::vector<Finding> findings;    // as the walker made them
  std::vector<std::wstring> streamsFoundTexts;
  std::vector<Logged> log;

  void Found(const Finding& finding) override {
    rows.push_back(ListRow(finding));
    findings.push_back(finding);
    Log(Event::Row);
  }
  bool RecurseChecked() override { return recurse; }
  bool IgnoreZoneIdentifierChecked() override { return ignoreZoneIdentifier; }
  void SetStreamsFoundText(const std::wstring& text) override { streamsFoundTexts.push_back(text); }
  void ProcessMessages() override {
    Log(Event::Pump);
    if (onPump) onPump(*this);
  }
  void Sleep(DWORD milliseconds) override {
    EXPECT_EQ(1u, milliseconds);
    Log(Event::Sleep);
  }

  std::size_t Count(Event event) const {
    std::size_t n = 0;
    for (const Logged& l : log) n += l.event == event ? 1 : 0;
    return n;
  }

  // Rows as "caption relative to root|name|type|content|base|size", for readable failures.
  std::vector<std::string> RowTexts(const std::wstring& root) const {
    std::vector<std::string> texts;
    for (const StreamRow& row : rows) {
      std::wstring caption = row.Caption;
      if (caption.starts_with(root)) caption.erase(0, root.size());
      std::wstring text = caption;
      for (const std::wstring& item : row.SubItems) text += L"|" + item;
      texts.push_back(Narrow(text));
    }
    return texts;
  }

 private:
  void Log(Event event) { log.push_back({event, EntriesVisited, PauseRequested}); }
};

// What the Scan button does around a walk: flags and counters cleared first.
inline void Scan(RecordingHost& host, const std::wstring& folder, const std::wstring& mask) {
  StopRequested = false;
  PauseRequested = false;
  StreamsFound = 0;
  EntriesVisited = 0;
  ScanFolder(host, ExactPath::FromTyped(folder), mask);
}

}  // namespace tessaline::test
