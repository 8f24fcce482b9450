// Is a stream the zone-transfer record that browsers attach to downloaded files?
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "streams/TextLoader.h"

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

}  // namespace tessaline
