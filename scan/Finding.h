// What either walker found: one named stream of one host, typed. The folder walker and the raw
// walker both emit it; the window's list row (StreamRow, ListRow below) and every output format
// of the companion are written from it, each in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ExactPath.h"
#include "scan/StreamRow.h"
#include "streams/HostTimes.h"
#include "streams/StreamHashes.h"
#include "streams/ZoneProbe.h"

namespace tessaline {

// A file's identity on its volume: its MFT record number and the sequence number that record had
// when the file was there. The pair names one file for as long as the volume lives; a record
// number alone may since hold another. The sequence is missing where the engine cannot learn it.
struct FileIdentity {
  std::uint64_t record = 0;
  std::optional<std::uint16_t> sequence;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity in a file ID as the system gives it (GetFileInformationByHandle's file index): the
// record in the low 48 bits, the sequence in the high 16. NTFS never gives a record in use the
// sequence 0 (it skips 0 when the count wraps), so 0 there is a layer that does not know it (the
// Linux layer, whose ntfs-3g inode numbers are record numbers alone): no sequence.
FileIdentity IdentityFromFileIndex(std::uint64_t fileIndex);

// One digest of a stream's content, in lower-case hex.
struct Digest {
  HashAlgorithm algorithm = HashAlgorithm::Sha256;
  std::string hex;
  friend bool operator==(const Digest&, const Digest&) = default;
};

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
  // The raw walker: the shown host path leads to another entry first (a live file of the same
  // name, say), so only the host's record reaches it: its Base Type then also gives the record
  // and sequence as a path, "File (deleted, \<record 1234-3>)".
  bool pathShared = false;
  // A Zone.Identifier stream's whole zone-transfer record, read once by the walker; nothing for
  // any other stream.
  std::optional<ZoneTransferRecord> zone;
  // Evidence a responder matches on; each only where the engine could give it.
  // The host's identity (the file ID through the system, the record in the raw engine).
  std::optional<FileIdentity> identity;
  // The stream attribute's id inside its record (the raw engine): with the identity, one stable
  // id for the stream.
  std::optional<std::uint16_t> attributeId;
  // The host's four $STANDARD_INFORMATION times.
  std::optional<HostTimes> times;
  // The four $FILE_NAME times of the name the host is listed under (the raw engine).
  std::optional<HostTimes> nameTimes;
  // The stream's digests in lower-case hex, in the order the scan asked for them; empty when none
  // were asked for or the stream could not be read (that is reported on its own).
  std::vector<Digest> hashes;
  // The host's names below the scanned folder, one per level, as the volume holds them: a name
  // may hold "\\" or a control character, which the joined path cannot tell from a separator or
  // print faithfully. Empty where no folder chain reaches the host (the raw walker's
  // "<unreachable>" rows).
  std::vector<std::wstring> hostComponents;

  // The stream's own exact path; empty when the host has none.
  ExactPath StreamPath() const { return ExactPath::Stream(host, streamName); }
};

// The result list's row for a finding: the one place its texts are made.
StreamRow ListRow(const Finding& finding);

}  // namespace tessaline
