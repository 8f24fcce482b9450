#include "streams/ZoneProbe.h"

#include <exception>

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

}  // namespace tessaline
