// The whole [ZoneTransfer] section of a Zone.Identifier stream, every key as it is written, for
// a responder to match on (HostIpAddress, LastWriterPackageFamilyName, AppZoneId and whatever a
// writer adds).
#pragma once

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

// The record in decoded text (streams/ZoneProbe.h reads it from a stream), read as Windows reads
// a profile section: the first [ZoneTransfer] section (its name in any case), keys compared
// without case and the first of equal keys taken, lines ending in CR LF, CR or LF. Whatever is
// malformed (a line without "=", an empty key, a ZoneId that is no number) is skipped; nothing
// fails.
ZoneTransferRecord ParseZoneTransferRecord(std::wstring_view text);

// The value of `key` (compared without case, as the parser compares keys); nothing when the
// record lacks it. ZoneId is not among the entries: it is `zoneId`.
std::optional<std::wstring_view> ZoneValue(const ZoneTransferRecord& record, std::wstring_view key);

}  // namespace tessaline
