// The scan's rows as text for scripts and terminals: an aligned table, RFC 4180 CSV and JSON
// Lines. The fourth format, the window's report, comes from the report builder of ops/.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "scan/StreamRow.h"

namespace tessaline::cli {

// The list's column titles, "Filename" first.
inline constexpr const wchar_t* kColumnTitles[] = {L"Filename",     L"Stream Name", L"Stream Type",
                                                   L"Content Type", L"Base Type",   L"Size"};

// Titles and rows in columns two blanks apart, the size right-aligned; each line ends in LF.
std::string TableText(std::span<const StreamRow> rows);

// One CSV record (UTF-8, CR LF): fields holding a comma, a quote, CR or LF are quoted, quotes
// doubled.
std::string CsvHeader();
std::string CsvRecord(const StreamRow& row);

// The parsed fields of a zone-transfer record: ZoneId as a number, the two addresses as text,
// each only where the record has it.
struct ZoneRecord {
  std::optional<long long> zoneId;
  std::optional<std::wstring> hostUrl;
  std::optional<std::wstring> referrerUrl;
};
// The record's text as a browser writes it ("[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=…").
ZoneRecord ParseZoneRecord(std::wstring_view text);
// Zone records are a few lines; a stream far longer is read only this far.
inline constexpr std::size_t kZoneRecordBytes = 64 * 1024;
// The record of a listed stream when it is a Zone.Identifier stream holding one.
std::optional<ZoneRecord> ReadZoneRecord(const StreamRow& row);

// One JSON object on one line, LF-terminated: host, stream, type, content, base, size, and for a
// zone record "zone" with its parsed fields.
std::string JsonLine(const StreamRow& row, const std::optional<ZoneRecord>& zone);

}  // namespace tessaline::cli
