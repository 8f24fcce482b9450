// What either walker found: one named stream of one host, typed. The folder walker and the raw
// walker both emit it; the window's list row (StreamRow, ListRow below) and every output format
// of the companion are written from it, each in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ExactPath.h"
#include "scan/StreamRow.h"
#include "streams/ZoneProbe.h"

namespace tessaline {

struct Finding {
  // The host's exact path, by which every action reaches it. Empty when nothing outside the
  // walk can reach the host: an image's hosts, and an entry of a raw walk whose name no Win32
  // path can carry.
  ExactPath host;
  // The host's path as the list shows it and messages print it.
  std::wstring shownHost;
  std::wstring streamName;
  std::wstring streamType = L"$DATA";
  std::uint64_t size = 0;
  // The host is a folder (the folder walker asks the host path, links followed).
  bool folder = false;
  // The stream is an image the Windows loader would accept.
  bool executable = false;
  // False when the stream's bytes were not at hand to probe (a bare $MFT holds only resident
  // data): its Content Type is then Unknown for want of a look, not by a look.
  bool contentRead = true;
  // The raw walker's --deleted: the host is a deleted file or folder whose record still holds
  // the stream. Its Base Type then reads "File (deleted)" or "Folder (deleted)".
  bool deleted = false;
  // A Zone.Identifier stream's zone-transfer record, read once by the walker; nothing for any
  // other stream.
  std::optional<ZoneRecord> zone;
  // Evidence that later belongs here, typed like the rest: the host's file identity, its times,
  // the stream's hashes.

  // The stream's own exact path; empty when the host has none.
  ExactPath StreamPath() const { return ExactPath::Stream(host, streamName); }
};

// The result list's row for a finding: the one place its texts are made.
StreamRow ListRow(const Finding& finding);

}  // namespace tessaline
