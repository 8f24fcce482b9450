// Is a stream the zone-transfer record that browsers attach to downloaded files, and what does
// it say?
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ExactPath.h"
#include "streams/TextLoader.h"
#include "streams/ZoneTransferRecord.h"

namespace tessaline {

inline constexpr std::wstring_view kZoneIdentifierName = L"Zone.Identifier";
inline constexpr std::wstring_view kZoneTransferMarker = L"[ZoneTransfer]";
// Bytes the probe reads at most: a byte-order mark and the marker's 14 characters at up to four
// bytes each, rounded up. What follows cannot change the answer.
inline constexpr std::size_t kZoneProbeBytes = 64;

// True when `streamName` is exactly "Zone.Identifier" (case matters) and the text at
// `streamPath` begins with "[ZoneTransfer]", as BeginsWithZoneTransfer reads it. Every failure,
// an unopenable stream included, is false. Only the start of the stream is read, so a stream of
// any size costs the same.
bool IsZoneTransferStream(std::wstring_view streamName, const std::wstring& streamPath);

// The content test alone, over any byte source: true when the text it yields begins with the
// marker. Reads at most kZoneProbeBytes.
bool BeginsWithZoneTransfer(const ByteReader& read);

// Zone records are a few lines; a stream far longer is read only this far.
inline constexpr std::size_t kZoneRecordBytes = 64 * 1024;
// The record a Zone.Identifier stream holds, read once: the start of the text tells whether it
// is one (as BeginsWithZoneTransfer answers), the same text gives the whole [ZoneTransfer]
// section (ParseZoneTransferRecord). Nothing for a stream that holds no record or whose first
// kZoneRecordBytes cannot be read.
std::optional<ZoneTransferRecord> ReadZoneRecord(const ByteReader& read);
// The same for the stream `stream`, when its name is exactly "Zone.Identifier"; any other
// stream is never opened.
std::optional<ZoneTransferRecord> ReadZoneRecord(const ExactPath& stream);

}  // namespace tessaline
