// The scan's flags and counters: process-wide plain values on the one window thread. Scan
// control sets and clears them around a walk; the walker raises the counters and reads the flags
// after every hand-over to the message loop.
#pragma once

#include <cstdint>

namespace tessaline {

extern bool StopRequested;           // Stop pressed or the main window closing
extern bool PauseRequested;          // toggled by Pause/Resume
extern std::int32_t StreamsFound;    // rows added in this scan
extern std::uint32_t EntriesVisited; // directory entries seen in this scan, "." and ".." too

}  // namespace tessaline
