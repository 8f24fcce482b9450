#include "scan/VolumeAddress.h"

#include <algorithm>
#include <limits>

#include "scan/RawWalker.h"

namespace tessaline {
namespace {

// The same name as the volume compares names: each unit upper-cased by its table.
bool SameVolumeName(const ntfs::Volume& volume, std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&volume](wchar_t x, wchar_t y) {
           const auto u = static_cast<std::uint32_t>(x);
           const auto v = static_cast<std::uint32_t>(y);
           return u <= 0xFFFF && v <= 0xFFFF &&
                  volume.UpCase(static_cast<char16_t>(u)) == volume.UpCase(static_cast<char16_t>(v));
         });
}

// The same stored name, as the volume compares names; what a folder index keeps side by side.
bool SameStoredName(const ntfs::Volume& volume, std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&volume](char16_t x, char16_t y) {
           return volume.UpCase(x) == volume.UpCase(y);
         });
}

bool SameAsciiCaseless(std::wstring_view a, std::wstring_view b) {
  const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&lower](wchar_t x, wchar_t y) { return lower(x) == lower(y); });
}

// Decimal digits alone, no larger than `limit`.
std::optional<std::uint64_t> Number(std::wstring_view digits, std::uint64_t limit) {
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - L'0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

// "<folder 812>", "<record 907>", and with `sequenced` also "<record 1234-3>"; the keyword in
// any case.
struct Numbered {
  std::uint32_t number = 0;
  std::optional<std::uint16_t> sequence;
};
std::optional<Numbered> ParseNumbered(std::wstring_view name, std::wstring_view keyword, bool sequenced) {
  if (name.size() < keyword.size() + 4 || name.front() != L'<' || name.back() != L'>' ||
      !SameAsciiCaseless(name.substr(1, keyword.size()), keyword) || name[keyword.size() + 1] != L' ') {
    return std::nullopt;
  }
  std::wstring_view digits = name.substr(keyword.size() + 2, name.size() - keyword.size() - 3);
  Numbered parsed;
  const std::size_t dash = digits.find(L'-');
  if (dash != std::wstring_view::npos) {
    if (!sequenced) return std::nullopt;
    const auto sequence = Number(digits.substr(dash + 1), std::numeric_limits<std::uint16_t>::max());
    if (!sequence) return std::nullopt;
    parsed.sequence = static_cast<std::uint16_t>(*sequence);
    digits = digits.substr(0, dash);
  }
  const auto number = Number(digits, std::numeric_limits<std::uint32_t>::max());
  if (!number) return std::nullopt;
  parsed.number = static_cast<std::uint32_t>(*number);
  return parsed;
}

}  // namespace

std::wstring UnreachableFolderName(std::uint32_t folder) { return L"<folder " + std::to_wstring(folder) + L">"; }

std::wstring UnreachableRecordName(std::uint32_t record) { return L"<record " + std::to_wstring(record) + L">"; }

std::wstring RecordAddress(std::uint64_t record, std::uint16_t sequence) {
  return L"\\<record " + std::to_wstring(record) + L"-" + std::to_wstring(sequence) + L">";
}

bool IsAddressName(std::wstring_view name) {
  return SameAsciiCaseless(name, kUnreachableName) || ParseNumbered(name, L"record", true).has_value();
}

std::optional<std::size_t> PickByName(const ntfs::Volume& volume, std::span<const ntfs::Link> candidates,
                                      std::wstring_view name) {
  std::optional<std::size_t> best;
  int bestRank = 4;
  for (std::size_t i = 0; i < candidates.size() && bestRank > 0; ++i) {
    const std::wstring own = WideName(volume.Name(candidates[i]));
    const bool exact = own == name;
    if (!exact && !SameVolumeName(volume, own, name)) continue;
    const int rank = (volume.IsDeleted(candidates[i].record) ? 2 : 0) + (exact ? 0 : 1);
    if (rank < bestRank) {
      bestRank = rank;
      best = i;
    }
  }
  return best;
}

bool NameReaches(const ntfs::Volume& volume, std::span<const ntfs::Link> children, std::size_t index) {
  const std::u16string_view own = volume.Name(children[index]);
  const auto same = [&](const ntfs::Link& link) { return SameStoredName(volume, volume.Name(link), own); };
  std::size_t first = index;
  while (first > 0 && same(children[first - 1])) --first;
  std::size_t end = index + 1;
  while (end < children.size() && same(children[end])) ++end;
  if (end - first == 1) return true;
  return PickByName(volume, children.subspan(first, end - first), WideName(own)) == index - first;
}

std::vector<bool> UnreachableReached(const ntfs::Volume& volume) {
  const std::span<const ntfs::Link> links = volume.Unreachable();
  std::vector<bool> reached(links.size(), true);
  // The names of one folder side by side, those that differ only in case together.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (links[i].nameLength > 0) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (links[a].parent != links[b].parent) return links[a].parent < links[b].parent;
    return volume.NameLess(volume.Name(links[a]), volume.Name(links[b]));
  });
  std::vector<ntfs::Link> group;
  for (std::size_t first = 0; first < order.size();) {
    const ntfs::Link& head = links[order[first]];
    std::size_t end = first + 1;
    while (end < order.size() && links[order[end]].parent == head.parent &&
           SameStoredName(volume, volume.Name(links[order[end]]), volume.Name(head))) {
      ++end;
    }
    if (end - first > 1) {
      group.clear();
      for (std::size_t i = first; i < end; ++i) group.push_back(links[order[i]]);
      for (std::size_t i = first; i < end; ++i) {
        reached[order[i]] = PickByName(volume, group, WideName(volume.Name(links[order[i]]))) == i - first;
      }
    }
    first = end;
  }
  return reached;
}

std::optional<VolumeEntry> FindVolumeEntry(const ntfs::Volume& volume, std::wstring_view inside,
                                           std::wstring* why) {
  std::vector<std::wstring_view> parts;
  while (!inside.empty()) {
    const std::size_t end = inside.find_first_of(L"\\/");
    if (end != 0) parts.push_back(inside.substr(0, end));
    inside = end == std::wstring_view::npos ? std::wstring_view{} : inside.substr(end + 1);
  }
  VolumeEntry entry;
  std::size_t next = 0;
  if (!parts.empty() && SameAsciiCaseless(parts[0], kUnreachableName)) {
    // What the raw walker lists apart: a name of a folder no chain reaches, or a nameless record.
    const std::span<const ntfs::Link> apart = volume.Unreachable();
    std::optional<ntfs::Link> found;
    if (parts.size() >= 2) {
      if (const auto record = ParseNumbered(parts[1], L"record", false)) {
        for (const ntfs::Link& link : apart) {
          if (link.nameLength == 0 && link.record == record->number) found = link;
        }
        next = 2;
      } else if (const auto folder = ParseNumbered(parts[1], L"folder", false); folder && parts.size() >= 3) {
        std::vector<ntfs::Link> named;
        for (const ntfs::Link& link : apart) {
          if (link.nameLength > 0 && link.parent == folder->number) named.push_back(link);
        }
        if (const auto picked = PickByName(volume, named, parts[2])) found = named[*picked];
        next = 3;
      }
    }
    if (!found) return std::nullopt;
    entry.record = found->record;
    entry.link = found;
  } else if (const auto address = parts.empty() ? std::nullopt : ParseNumbered(parts[0], L"record", true)) {
    // A record named directly: it must hold a file or folder as loaded (a deleted one's only
    // when deleted records were read), and the sequence number given, if one was.
    const std::uint16_t sequence = volume.Sequence(address->number);
    if (address->number >= volume.RecordCount() || sequence == 0) {
      if (why != nullptr) *why = L"MFT record " + std::to_wstring(address->number) + L" holds no file or folder";
      return std::nullopt;
    }
    if (address->sequence && *address->sequence != sequence) {
      if (why != nullptr) {
        *why = L"MFT record " + std::to_wstring(address->number) + L" has sequence number " +
               std::to_wstring(sequence) + L", not " + std::to_wstring(*address->sequence);
      }
      return std::nullopt;
    }
    entry.record = address->number;
    next = 1;
  }
  for (; next < parts.size(); ++next) {
    // Only a folder holds names.
    if (!volume.IsDirectory(entry.record)) return std::nullopt;
    const std::span<const ntfs::Link> children = volume.Children(entry.record);
    const std::optional<std::size_t> picked = PickByName(volume, children, parts[next]);
    if (!picked) return std::nullopt;
    entry.record = children[*picked].record;
    entry.link = children[*picked];
  }
  return entry;
}

std::optional<std::uint32_t> FindVolumeFolder(const ntfs::Volume& volume, std::wstring_view inside) {
  const std::optional<VolumeEntry> entry = FindVolumeEntry(volume, inside);
  if (!entry || !volume.IsDirectory(entry->record)) return std::nullopt;
  return entry->record;
}

const ntfs::StreamInfo* FindVolumeStream(const ntfs::Volume& volume, std::uint32_t record,
                                         std::wstring_view name) {
  const ntfs::StreamInfo* found = nullptr;
  for (const ntfs::StreamInfo& stream : volume.Streams(record)) {
    const std::wstring streamName = WideName(volume.Name(stream));
    if (streamName == name) return &stream;
    if (found == nullptr && SameVolumeName(volume, streamName, name)) found = &stream;
  }
  return found;
}

}  // namespace tessaline
