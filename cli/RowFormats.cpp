#include "cli/RowFormats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/Text.h"
#include "platform/ExactPath.h"
#include "streams/TextLoader.h"
#include "streams/ZoneProbe.h"

namespace tessaline::cli {
namespace {

constexpr std::size_t kColumns = 6;

std::array<std::wstring_view, kColumns> Cells(const StreamRow& row) {
  return {row.Caption,
          row.SubItems[StreamRow::kStreamName],
          row.SubItems[StreamRow::kStreamType],
          row.SubItems[StreamRow::kContentType],
          row.SubItems[StreamRow::kBaseType],
          row.SubItems[StreamRow::kSize]};
}

void AppendCell(std::wstring& line, std::wstring_view text, std::size_t width, bool right) {
  const std::wstring pad(width > text.size() ? width - text.size() : 0, L' ');
  if (right) line += pad;
  line += text;
  if (!right) line += pad;
}

std::string CsvField(std::wstring_view text) {
  const std::string bytes = Utf8(text);
  if (bytes.find_first_of(",\"\r\n") == std::string::npos) return bytes;
  std::string quoted = "\"";
  for (const char c : bytes) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string CsvLine(const std::array<std::wstring_view, kColumns>& cells) {
  std::string line;
  for (std::size_t i = 0; i < kColumns; ++i) {
    if (i > 0) line += ',';
    line += CsvField(cells[i]);
  }
  return line + "\r\n";
}

std::wstring_view Trim(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

}  // namespace

std::string TableText(std::span<const StreamRow> rows) {
  std::array<std::size_t, kColumns> widths{};
  for (std::size_t i = 0; i < kColumns; ++i) widths[i] = std::wstring_view(kColumnTitles[i]).size();
  // Names as a terminal may show them: control characters escaped, widths of what is shown.
  std::vector<std::array<std::wstring, kColumns>> shown;
  shown.reserve(rows.size());
  for (const StreamRow& row : rows) {
    const auto cells = Cells(row);
    std::array<std::wstring, kColumns>& escaped = shown.emplace_back();
    for (std::size_t i = 0; i < kColumns; ++i) {
      escaped[i] = TerminalText(cells[i]);
      widths[i] = std::max(widths[i], escaped[i].size());
    }
  }
  const auto line = [&widths](const std::array<std::wstring_view, kColumns>& cells) {
    std::wstring text;
    for (std::size_t i = 0; i < kColumns; ++i) {
      if (i > 0) text += L"  ";
      // The last column is the size, read best right-aligned.
      AppendCell(text, cells[i], widths[i], i + 1 == kColumns);
    }
    return Utf8(text) + "\n";
  };
  std::array<std::wstring_view, kColumns> titles{};
  std::copy(std::begin(kColumnTitles), std::end(kColumnTitles), titles.begin());
  std::string text = line(titles);
  for (const std::array<std::wstring, kColumns>& cells : shown) {
    std::array<std::wstring_view, kColumns> views{};
    std::copy(cells.begin(), cells.end(), views.begin());
    text += line(views);
  }
  return text;
}

std::string CsvHeader() {
  std::array<std::wstring_view, kColumns> titles{};
  std::copy(std::begin(kColumnTitles), std::end(kColumnTitles), titles.begin());
  return CsvLine(titles);
}

std::string CsvRecord(const StreamRow& row) { return CsvLine(Cells(row)); }

ZoneRecord ParseZoneRecord(std::wstring_view text) {
  ZoneRecord record;
  bool inTransfer = false;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(L"\r\n");
    const std::wstring_view line = Trim(text.substr(0, end));
    text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end + 1);
    if (line.starts_with(L'[')) {
      inTransfer = line == kZoneTransferMarker;
      continue;
    }
    const std::size_t equals = line.find(L'=');
    if (!inTransfer || equals == std::wstring_view::npos) continue;
    const std::wstring_view key = Trim(line.substr(0, equals));
    const std::wstring_view value = Trim(line.substr(equals + 1));
    if (key == L"ZoneId") {
      const std::string digits = Utf8(value);
      long long id = 0;
      const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
      if (error == std::errc() && stop == digits.data() + digits.size() && !digits.empty()) {
        record.zoneId = id;
      }
    } else if (key == L"HostUrl") {
      record.hostUrl = std::wstring(value);
    } else if (key == L"ReferrerUrl") {
      record.referrerUrl = std::wstring(value);
    }
  }
  return record;
}

std::optional<ZoneRecord> ReadZoneRecord(const StreamRow& row) {
  const std::wstring& name = row.SubItems[StreamRow::kStreamName];
  const std::wstring path =
      ExactStreamPath(row.HostPath.empty() ? TakeTypedPath(row.Caption) : row.HostPath, name);
  if (!IsZoneTransferStream(name, path)) return std::nullopt;
  std::wstring text;
  if (!LoadText(path, kZoneRecordBytes, text)) return std::nullopt;
  return ParseZoneRecord(text);
}

std::string JsonLine(const StreamRow& row, const std::optional<ZoneRecord>& zone) {
  nlohmann::ordered_json object;
  object["host"] = Utf8(row.Caption);
  object["stream"] = Utf8(row.SubItems[StreamRow::kStreamName]);
  object["type"] = Utf8(row.SubItems[StreamRow::kStreamType]);
  object["content"] = Utf8(row.SubItems[StreamRow::kContentType]);
  object["base"] = Utf8(row.SubItems[StreamRow::kBaseType]);
  const std::string size = Utf8(row.SubItems[StreamRow::kSize]);
  long long bytes = 0;
  std::from_chars(size.data(), size.data() + size.size(), bytes);
  object["size"] = bytes;
  if (zone) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    if (zone->zoneId) fields["ZoneId"] = *zone->zoneId;
    if (zone->hostUrl) fields["HostUrl"] = Utf8(*zone->hostUrl);
    if (zone->referrerUrl) fields["ReferrerUrl"] = Utf8(*zone->referrerUrl);
    object["zone"] = std::move(fields);
  }
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace tessaline::cli
