// Peak resident memory of the running process, shared by the benchmark programs.
#pragma once

#include <fstream>
#include <string>

// VmHWM from /proc/self/status, in KiB; -1 when it cannot be read.
inline long PeakKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
