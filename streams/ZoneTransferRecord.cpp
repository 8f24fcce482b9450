/*
 * Turns decoded text into a zone record in one pass over its lines, and looks values up in the
 * result. Section names, keys and later lookups share one comparison that folds only A to Z, so a
 * lookup matches by the same rule that dropped repeated keys. The ZoneId number is kept apart from
 * the other entries, and malformed input only leaves something out of the record.
 */
#include "streams/ZoneTransferRecord.h"

namespace tessaline {
namespace {

constexpr std::wstring_view kSection = L"ZoneTransfer";
constexpr std::wstring_view kZoneId = L"ZoneId";

std::wstring_view Trim(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

bool SameKey(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// A whole decimal number with an optional sign, within long long.
std::optional<long long> WholeNumber(std::wstring_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == L'-' || text[0] == L'+')) {
    negative = text[0] == L'-';
    text.remove_prefix(1);
  }
  // Nineteen digits reach at most 9999999999999999999, which fits in 64 unsigned bits, so the loop
  // below cannot wrap. Leading zeros count towards the limit.
  if (text.empty() || text.size() > 19) return std::nullopt;
  unsigned long long value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  constexpr unsigned long long kMax = 9'223'372'036'854'775'807ULL;
  if (value > kMax + (negative ? 1 : 0)) return std::nullopt;
  if (!negative) return static_cast<long long>(value);
  // The lowest long long has no positive counterpart, so "-9223372036854775808" is built directly
  // instead of by negation.
  return value == kMax + 1 ? static_cast<long long>(-kMax - 1) : -static_cast<long long>(value);
}

}  // namespace

ZoneTransferRecord ParseZoneTransferRecord(std::wstring_view text) {
  ZoneTransferRecord record;
  bool inSection = false;
  bool seenSection = false;
  bool seenZoneId = false;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(L"\r\n");
    const std::wstring_view line = Trim(text.substr(0, end));
    // Only one character is dropped, so CR LF leaves an empty line behind its LF; that line has no
    // "=" and is skipped.
    text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end + 1);
    if (line.starts_with(L'[')) {
      const std::size_t close = line.find(L']');
      const bool transfer =
          close != std::wstring_view::npos && SameKey(Trim(line.substr(1, close - 1)), kSection);
      // Only the first section of that name is read, as Windows reads a profile.
      inSection = transfer && !seenSection;
      seenSection = seenSection || transfer;
      continue;
    }
    const std::size_t equals = line.find(L'=');
    if (!inSection || equals == std::wstring_view::npos) continue;
    const std::wstring_view key = Trim(line.substr(0, equals));
    const std::wstring_view value = Trim(line.substr(equals + 1));
    if (key.empty()) continue;
    if (SameKey(key, kZoneId)) {
      // The first ZoneId decides even when it is malformed: "x" followed by "3" leaves zoneId
      // empty.
      if (!seenZoneId) record.zoneId = WholeNumber(value);
      seenZoneId = true;
      continue;
    }
    bool repeated = false;
    for (const auto& entry : record.entries) repeated = repeated || SameKey(entry.first, key);
    if (!repeated) record.entries.emplace_back(key, value);
  }
  return record;
}

std::optional<std::wstring_view> ZoneValue(const ZoneTransferRecord& record, std::wstring_view key) {
  for (const auto& [name, value] : record.entries) {
    // The view points into the record's own string, so it must not outlive the record or a change
    // to its entries.
    if (SameKey(name, key)) return value;
  }
  return std::nullopt;
}

}  // namespace tessaline
