// The scan's findings as text for scripts and terminals: an aligned table, RFC 4180 CSV and JSON
// Lines, each written from the finding in one place. The table and CSV show the window's row
// (ListRow); JSON gives the typed fields. The fourth format, the window's report, comes from the
// report builder of ops/.
#pragma once

#include <span>
#include <string>

#include "scan/Finding.h"

namespace tessaline::cli {

// The list's column titles, "Filename" first.
inline constexpr const wchar_t* kColumnTitles[] = {L"Filename",     L"Stream Name", L"Stream Type",
                                                   L"Content Type", L"Base Type",   L"Size"};

// Titles and rows in columns two blanks apart, the size right-aligned; each line ends in LF.
std::string TableText(std::span<const Finding> findings);

// One CSV record (UTF-8, CR LF): fields holding a comma, a quote, CR or LF are quoted, quotes
// doubled.
std::string CsvHeader();
std::string CsvRecord(const Finding& finding);

// One JSON object on one line, LF-terminated: host, stream, type, content, base, size (a number),
// and for a zone record "zone" with its parsed fields.
std::string JsonLine(const Finding& finding);

}  // namespace tessaline::cli
