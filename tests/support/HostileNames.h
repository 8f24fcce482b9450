// The names that hidden data really carries, on one real volume: written through the native API
// by malware, by a careless copy, or from Linux. Each is a name that a plain Win32 path reads
// otherwise (trimmed, collapsed, split, taken for a device, or, before names were converted
// losslessly, taken for another name).
#pragma once

#include <string>
#include <vector>

#include "tests/support/NtfsVolume.h"

namespace tessaline::test {

struct HostileStream {
  std::wstring host;    // relative to the volume's root
  std::wstring stream;  // the stream's name as NTFS holds it
  std::string content;  // "[host|stream]", so any read shows which stream it reached
  const char* label;
};

// Makes, under `folder` (relative, made here):
//   host.txt  with the data "host data" and the streams " ", "x.", "x", "a ", "a" and "keep";
//   payload.  and "blank " (trailing dot, trailing blank), each with the stream "s";
//   CON and aux.txt (device names), each with "s";
//   two hosts named "u" followed by an unpaired high or low surrogate, each with "z" and a
//     Zone.Identifier zone record (natively only: only POSIX writes such names);
//   d\ holding a file named "..\victim" (a backslash in its name, natively only) with "v" and a
//     zone record, beside victim, outside d, with "outside" and a zone record;
//   deep\…: a file 300 units deep and one 1,100 units deep, each with "deep".
// Returns every named stream made, in that order: HostileStreamCount() of them. A name that
// cannot be made, or that the volume holds under another spelling, fails the test.
std::vector<HostileStream> MakeHostileNames(NtfsVolume& volume, const std::wstring& folder);

// How many named streams MakeHostileNames makes: 16 natively, 13 under Wine (no surrogates, no
// backslash in a name).
std::size_t HostileStreamCount();

// A stream's content as the fixture wrote it.
std::string HostileContent(const std::wstring& host, const std::wstring& stream);

// "u" + one unpaired surrogate.
std::wstring LoneSurrogateName(wchar_t surrogate);

// The folder, relative, that holds the two deep files, and their paths relative to the volume.
std::wstring DeepFile(const std::wstring& folder, int units);

inline constexpr char kZoneRecord[] = "[ZoneTransfer]\r\nZoneId=3\r\n";

}  // namespace tessaline::test
