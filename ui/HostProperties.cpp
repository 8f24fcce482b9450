#include "ui/HostProperties.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

#include "platform/uFuncUtils.h"
#include "streams/StreamEnumerator.h"

namespace tessaline {
namespace {

std::optional<int> CountNamedStreams(const std::wstring& path) {
  TFindStreamData data;
  if (!StreamsFindFirst(path, {siAlternate}, data)) {
    // A file that opened but holds no named stream reads as a search that found nothing.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return 0;
    return std::nullopt;
  }
  int count = 1;
  while (StreamsFindNext(data)) ++count;
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  StreamsFindClose(data);
  if (!complete) return std::nullopt;
  return count;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), after H. Hinnant's algorithm.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::optional<HostProperties> ReadHostProperties(const std::wstring& path) {
  if (!FileExists(path)) return std::nullopt;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(path.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  HostProperties properties;
  properties.path = path;
  properties.size = (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
  properties.created = entry.ftCreationTime;
  properties.modified = entry.ftLastWriteTime;
  properties.accessed = entry.ftLastAccessTime;
  properties.attributes = entry.dwFileAttributes;
  properties.namedStreams = CountNamedStreams(path);
  return properties;
}

std::wstring FormatFileTime(FILETIME time) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  if (ticks == 0) return L"unknown";
  // FILETIME counts 100-nanosecond ticks since 1601-01-01 UTC; 1601 to 1970 is 11644473600 s.
  const std::int64_t seconds = static_cast<std::int64_t>(ticks / 10000000) - 11644473600LL;
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, year, month, day);
  wchar_t text[48];
  std::swprintf(text, std::size(text), L"%04lld-%02u-%02u %02lld:%02lld:%02lld UTC",
                static_cast<long long>(year), month, day, static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

std::wstring FormatByteCount(ULONGLONG bytes) {
  std::wstring digits = std::to_wstring(bytes);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<std::size_t>(i), 1, L',');
  }
  return digits + (bytes == 1 ? L" byte" : L" bytes");
}

std::wstring FormatAttributes(DWORD attributes) {
  struct Named {
    DWORD bit;
    const wchar_t* name;
  };
  static constexpr Named kNames[] = {
      {FILE_ATTRIBUTE_READONLY, L"Read-only"},
      {FILE_ATTRIBUTE_HIDDEN, L"Hidden"},
      {FILE_ATTRIBUTE_SYSTEM, L"System"},
      {FILE_ATTRIBUTE_ARCHIVE, L"Archive"},
      {FILE_ATTRIBUTE_TEMPORARY, L"Temporary"},
      {FILE_ATTRIBUTE_SPARSE_FILE, L"Sparse"},
      {FILE_ATTRIBUTE_REPARSE_POINT, L"Reparse point"},
      {FILE_ATTRIBUTE_COMPRESSED, L"Compressed"},
      {FILE_ATTRIBUTE_OFFLINE, L"Offline"},
      {FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, L"Not content-indexed"},
      {FILE_ATTRIBUTE_ENCRYPTED, L"Encrypted"},
  };
  std::wstring text;
  for (const Named& named : kNames) {
    if ((attributes & named.bit) == 0) continue;
    if (!text.empty()) text += L", ";
    text += named.name;
  }
  return text.empty() ? L"None" : text;
}

}  // namespace tessaline
