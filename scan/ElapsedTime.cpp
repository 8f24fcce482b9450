#include "scan/ElapsedTime.h"

#include <cstdlib>

namespace tessaline {
namespace {

std::wstring TwoDigits(std::int64_t value) {
  return std::wstring(value < 10 ? L"0" : L"") + std::to_wstring(value);
}

}  // namespace

std::wstring FormatElapsedTime(std::int32_t seconds) {
  // A count of seconds read as a time of day: whole days drop out and the hours start again at
  // 00. A negative count shows its distance from midnight, as a negative time of day does.
  const std::int64_t ofDay = std::llabs(static_cast<std::int64_t>(seconds)) % 86400;
  return TwoDigits(ofDay / 3600) + L" hrs " + TwoDigits(ofDay / 60 % 60) + L" mins " +
         TwoDigits(ofDay % 60) + L" secs";
}

}  // namespace tessaline
