// How a path from an image's root names an entry of its volume, for extract and for scan's
// folder argument, and whether the path a raw row shows leads back to that row's host.
//
// A path is made of the names a folder chain holds ("\docs\a.txt"), matched exactly, else as the
// volume compares names; where two entries of one folder answer to one name, a live entry wins
// over a deleted one, then the exact name over one that differs in case, then the first in the
// folder's order. Three more forms begin at the root, as the raw walker prints them:
//   \<unreachable>\<folder 812>\name   a name whose folder no chain from the root reaches
//   \<unreachable>\<record 907>        a record with streams and no usable name
//   \<record 1234> or \<record 1234-3> MFT record 1234 itself (with the sequence number it must
//                                      have, so a record used again since is never taken for it)
// These names belong to the address forms: NTFS holds "<" only in POSIX names, so a real entry
// of the root may be called "<unreachable>" or "<record 7>", and it would otherwise turn what a
// row says into another file's bytes, by accident or by design. Such an entry is reached through
// its record instead, and its rows say so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ntfs/Volume.h"

namespace tessaline {

// The root's name for what no folder chain reaches, and the names below it.
inline constexpr std::wstring_view kUnreachableName = L"<unreachable>";
std::wstring UnreachableFolderName(std::uint32_t folder);  // "<folder 812>"
std::wstring UnreachableRecordName(std::uint32_t record);  // "<record 907>"
// "\<record 1234-3>": a record and its sequence number, as a host path from the root.
std::wstring RecordAddress(std::uint64_t record, std::uint16_t sequence);

// Whether `name`, held by the root folder, is one of the address forms rather than its entry.
bool IsAddressName(std::wstring_view name);

// The file or folder at `inside` ("\docs\a.txt", or one of the forms above); the root for "\";
// its record, and the name it was reached by (none for the root and a record named directly).
// `why`, when given, says why nothing was found where a plain "no such entry" would mislead.
struct VolumeEntry {
  std::uint32_t record = ntfs::Volume::kRootRecord;
  std::optional<ntfs::Link> link;
};
std::optional<VolumeEntry> FindVolumeEntry(const ntfs::Volume& volume, std::wstring_view inside,
                                           std::wstring* why = nullptr);
// The folder at `inside`, found the same way.
std::optional<std::uint32_t> FindVolumeFolder(const ntfs::Volume& volume, std::wstring_view inside);
// The stream of `record` named `name` (exactly, or else as the volume compares names).
const ntfs::StreamInfo* FindVolumeStream(const ntfs::Volume& volume, std::uint32_t record,
                                         std::wstring_view name);

// Of `candidates` (names in one folder), the one that `name` reaches, by the rule above; nothing
// when none has that name.
std::optional<std::size_t> PickByName(const ntfs::Volume& volume,
                                      std::span<const ntfs::Link> candidates, std::wstring_view name);
// Whether children[index] is the one its own name reaches in its folder; `children` in
// Volume::Children's order, where names that differ only in case lie side by side.
bool NameReaches(const ntfs::Volume& volume, std::span<const ntfs::Link> children,
                 std::size_t index);
// For each of Volume::Unreachable()'s names, whether its "\<unreachable>\…" path reaches it.
std::vector<bool> UnreachableReached(const ntfs::Volume& volume);

}  // namespace tessaline
