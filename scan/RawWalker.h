// The raw walker: the folder walker's findings, read from the volume's structures (ntfs/)
// instead of through the file system. The probes read the stream's bytes through the same reader,
// so nothing is opened through the file system at all.
//
// The walk follows the folder walker's rules: the mask on files and folders alike, folders named
// ".…" skipped, mount points neither listed nor entered (each volume mount point told to the sink
// when the walk recurses, a junction passed over in silence), a folder's streams before its contents,
// the chosen folder's own streams never listed, each folder entered once. A file with several
// hard links is listed under each of its names, as the folder walker finds each in its folder;
// its DOS 8.3 alias is no name of its own.
//
// Where it differs from the folder walker, it does so by nature, and only here:
// - a directory symbolic link is not followed: its own streams are listed, and it holds no
//   entries of its own;
// - a name is read as stored, so an entry whose name no Win32 path can carry (a backslash in it)
//   is still listed, with its streams, under its shown path and without an exact one;
// - paths of any length are listed: no plain-path limit applies;
// - a walk of the whole volume (recursive, from the root) also lists the records no folder chain
//   from the root reaches, under "\<unreachable>", a folder's contents below it, without an
//   exact host;
// - on a volume loaded with its deleted records, their streams are found too, marked deleted;
//   from a bare $MFT only resident streams' bytes are at hand, and the others are marked unread
//   (and get no digests: their rows say why, so that is no problem of the walk's); a stream
//   whose hashing a stop cut short is not listed;
// - a deleted entry's path may be a live entry's too (or another deleted one's); where the path
//   leads elsewhere first (scan/VolumeAddress.h), its rows say the host's record, which does;
// - each finding carries its host's record and sequence, the stream attribute's id, and beside
//   the $STANDARD_INFORMATION times the $FILE_NAME times of the name it is listed under, as the
//   volume's pass found them: no record is read again for them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ntfs/Volume.h"
#include "platform/ExactPath.h"
#include "scan/Finding.h"

namespace tessaline {

struct RawWalkOptions {
  std::wstring mask = L"*.*";
  bool recurse = false;
  bool includeZoneRecords = false;
  // The digests to give every stream whose bytes are at hand, in this order; none by default.
  std::vector<HashAlgorithm> hashes;
  // Asked between entries and between pieces of a stream being hashed: true ends the walk there.
  std::function<bool()> stopRequested = [] { return false; };
};

struct RawWalkSink {
  // Each finding as it is made; false ends the walk (its rows would reach nobody).
  std::function<bool(const Finding&)> found;
  // A stream the walk could not read (`where` is host:name as shown), with the reader's reason.
  std::function<void(const std::wstring& where, const std::string& why)> unreadable;
  // A folder where another volume is mounted (shown as the findings' hosts are), which a
  // recursive walk does not enter.
  std::function<void(const std::wstring& folder)> mountNotEntered;
};

struct RawWalkResult {
  std::int32_t streamsFound = 0;
  int problems = 0;
};

// Walks the folder record `top` of `volume`: depth first, pre-order, each folder's entries in its
// index order, on an explicit stack, so a hostile image's depth cannot exhaust the program's.
// `topPath`: the folder's exact path when the volume is mounted, so that findings carry exact
// hosts; empty for an image, whose hosts have no path outside it. `shownTop`: the folder as the
// findings' shown hosts begin. From the root and recursive, the unreachable records follow.
RawWalkResult WalkVolume(const ntfs::Volume& volume, std::uint32_t top, const ExactPath& topPath,
                         const std::wstring& shownTop, const RawWalkOptions& options,
                         const RawWalkSink& sink);

// A name as the volume stores it (UTF-16) in the program's wide text: the same units on Windows;
// on Linux paired surrogates become their code point and an unpaired one stays as its own value,
// so no two names become one.
std::wstring WideName(std::u16string_view units);

}  // namespace tessaline
