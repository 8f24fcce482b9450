#include "streams/ZoneProbe.h"

#include <exception>
#include <string>

namespace tessaline {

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

std::optional<ZoneTransferRecord> ReadZoneRecord(const ByteReader& read) {
  std::wstring text;
  if (!ReadText(read, kZoneRecordBytes, text) || !text.starts_with(kZoneTransferMarker)) {
    return std::nullopt;
  }
  return ParseZoneTransferRecord(text);
}

std::optional<ZoneTransferRecord> ReadZoneRecord(const ExactPath& stream) {
  if (stream.StreamName() != kZoneIdentifierName) return std::nullopt;
  std::optional<ZoneTransferRecord> record;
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
