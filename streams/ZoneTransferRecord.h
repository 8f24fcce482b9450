// The whole [ZoneTransfer] section of a Zone.Identifier stream, every key as it is written, for
// a responder to match on (HostIpAddress, LastWriterPackageFamilyName, AppZoneId and whatever a
// writer adds).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaline {

struct ZoneTransferRecord {
  // The ZoneId key's value when it is a whole decimal number ("3", "-1"); nothing when the key is
  // missing or its value is anything else.
  std::optional<long long> zoneId;
  // Every other key of the section with its value, both as written (spaces around them
  // trimmed), in the order written.
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  friend bool operator==(const ZoneTransferRecord&, const ZoneTransferRecord&) = default;
};

// Zone records are a few lines; a stream far longer is read only this far.
inline constexpr std::size_t kZoneTransferBytes = 64 * 1024;

// The record in decoded text, read as Windows reads a profile section: the first [ZoneTransfer]
// section (its name in any case), keys compared without case and the first of equal keys taken,
// lines ending in CR LF, CR or LF. Whatever is malformed (a line without "=", an empty key, a
// ZoneId that is no number) is skipped; nothing fails.
ZoneTransferRecord ParseZoneTransferRecord(std::wstring_view text);

// The same from a stream's bytes: UTF-8 or UTF-16 by their byte-order mark, UTF-16LE without
// one when the text starts with a character of one byte and a zero ("[" 00), else the ANSI code
// page.
ZoneTransferRecord ParseZoneTransferBytes(std::string_view bytes);

// Reads at most kZoneTransferBytes of the stream at `streamPath` and parses them; nothing when
// it cannot be opened or read.
std::optional<ZoneTransferRecord> ReadZoneTransferRecord(const std::wstring& streamPath);

}  // namespace tessaline
