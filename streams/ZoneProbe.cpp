#include "streams/ZoneProbe.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <string>

namespace tessaline {
namespace {

std::wstring_view Trim(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// ZoneId as from_chars reads a whole text: digits, an optional leading "-", nothing else.
std::optional<long long> ParseZoneId(std::wstring_view value) {
  std::string digits;
  for (const wchar_t c : value) {
    // Beyond ASCII nothing is a digit; the narrowing below is exact for the rest.
    if (static_cast<std::uint32_t>(c) > 0x7F) return std::nullopt;
    digits += static_cast<char>(c);
  }
  long long id = 0;
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || stop != digits.data() + digits.size() || digits.empty()) {
    return std::nullopt;
  }
  return id;
}

}  // namespace

bool BeginsWithZoneTransfer(const ByteReader& read) {
  // The loader decodes leniently, character by character from the start, so the first fourteen
  // characters depend only on the bytes that carry them: reading the whole stream could not
  // change the answer, it would only cost memory and time.
  std::wstring text;
  return ReadText(read, kZoneProbeBytes, text) && text.starts_with(kZoneTransferMarker);
}

bool IsZoneTransferStream(std::wstring_view streamName, const std::wstring& streamPath) {
  // Ordinal comparison: "zone.identifier" is some other program's stream and is never opened.
  if (streamName != kZoneIdentifierName) return false;
  try {
    // The content test is the one the tests count the reads of: one answer, one limit.
    return WithFileReader(streamPath, BeginsWithZoneTransfer);
  } catch (const std::exception&) {
    // The probe answers, it never reports: a stream that cannot be read is not a zone record.
    return false;
  }
}

}  // namespace tessaline

namespace tessaline {

ZoneRecord ParseZoneRecord(std::wstring_view text) {
  ZoneRecord record;
  bool inTransfer = false;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(L"\r\n");
    const std::wstring_view line = Trim(text.substr(0, end));
    text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end + 1);
    if (line.starts_with(L'[')) {
      inTransfer = line == kZoneTransferMarker;
      continue;
    }
    const std::size_t equals = line.find(L'=');
    if (!inTransfer || equals == std::wstring_view::npos) continue;
    const std::wstring_view key = Trim(line.substr(0, equals));
    const std::wstring_view value = Trim(line.substr(equals + 1));
    if (key == L"ZoneId") {
      record.zoneId = ParseZoneId(value);
    } else if (key == L"HostUrl") {
      record.hostUrl = std::wstring(value);
    } else if (key == L"ReferrerUrl") {
      record.referrerUrl = std::wstring(value);
    }
  }
  return record;
}

std::optional<ZoneRecord> ReadZoneRecord(const ByteReader& read) {
  std::wstring text;
  if (!ReadText(read, kZoneRecordBytes, text) || !text.starts_with(kZoneTransferMarker)) {
    return std::nullopt;
  }
  return ParseZoneRecord(text);
}

std::optional<ZoneRecord> ReadZoneRecord(const ExactPath& stream) {
  if (stream.StreamName() != kZoneIdentifierName) return std::nullopt;
  std::optional<ZoneRecord> record;
  try {
    WithFileReader(stream.Win32(), [&record](const ByteReader& read) {
      record = ReadZoneRecord(read);
      return true;
    });
  } catch (const std::exception&) {
    // Like the probe: a stream that cannot be read holds no record.
    return std::nullopt;
  }
  return record;
}

}  // namespace tessaline
