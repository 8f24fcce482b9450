#include "streams/IsoTime.h"


namespace tessaline {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kSecondsPerDay = 86'400;
// Days from 0000-03-01 (the start of the proleptic Gregorian era the conversion counts from) to
// 1601-01-01.
constexpr std::int64_t kDaysTo1601 = 584'694;

struct CivilDate {
  std::int64_t year;
  unsigned month, day;
};

// The proleptic Gregorian date `days` days after 0000-03-01, by 400-year eras (146097 days each),
// counting years from March so that the leap day ends a year.
CivilDate DateFromDays(std::int64_t days) {
  const std::int64_t era = days / 146'097;
  const std::int64_t dayOfEra = days - era * 146'097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::optional<std::string> Iso8601FromFileTime(std::uint64_t fileTime) {
  std::string text;
  if (!AppendIso8601FromFileTime(fileTime, text)) return std::nullopt;
  return text;
}

bool AppendIso8601FromFileTime(std::uint64_t fileTime, std::string& text) {
  if (fileTime >= (std::uint64_t{1} << 63)) return false;
  const std::uint64_t seconds = fileTime / kTicksPerSecond;
  const auto fraction = static_cast<unsigned>(fileTime % kTicksPerSecond);
  const auto secondOfDay = static_cast<unsigned>(seconds % kSecondsPerDay);
  const CivilDate date =
      DateFromDays(kDaysTo1601 + static_cast<std::int64_t>(seconds / kSecondsPerDay));
  // Written digit by digit: a scan formats eight of these for every row it lists.
  const auto digits = [&text](std::uint64_t value, int width) {
    char buffer[20];
    int count = 0;
    do {
      buffer[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || count < width);
    while (count > 0) text += buffer[--count];
  };
  if (date.year > 9999) text += '+';
  digits(static_cast<std::uint64_t>(date.year), 4);
  text += '-';
  digits(date.month, 2);
  text += '-';
  digits(date.day, 2);
  text += 'T';
  digits(secondOfDay / 3600, 2);
  text += ':';
  digits(secondOfDay / 60 % 60, 2);
  text += ':';
  digits(secondOfDay % 60, 2);
  text += '.';
  digits(fraction, 7);
  text += 'Z';
  return true;
}

}  // namespace tessaline
