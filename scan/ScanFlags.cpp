#include "scan/ScanFlags.h"

namespace tessaline {

bool StopRequested = false;
bool PauseRequested = false;
std::int32_t StreamsFound = 0;
std::uint32_t EntriesVisited = 0;

}  // namespace tessaline
