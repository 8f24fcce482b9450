// How a scan's duration is shown: in the window's clock panel, its report and the console's.
#pragma once

#include <cstdint>
#include <string>

namespace tessaline {

// Seconds as a time of day, "01 hrs 02 mins 05 secs"; whole days are dropped.
std::wstring FormatElapsedTime(std::int32_t seconds);

}  // namespace tessaline
