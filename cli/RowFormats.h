// The scan's findings as text for scripts and terminals: an aligned table, RFC 4180 CSV and JSON
// Lines, each written from the finding in one place. The table and CSV show the window's row
// (ListRow); JSON gives the typed fields. The fourth format, the window's report, comes from the
// report builder of ops/.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "scan/Finding.h"

namespace tessaline::cli {

// The list's column titles, "Filename" first.
inline constexpr const wchar_t* kColumnTitles[] = {L"Filename",     L"Stream Name", L"Stream Type",
                                                   L"Content Type", L"Base Type",   L"Size"};

// Titles and rows in columns two blanks apart, the size right-aligned; each line ends in LF.
std::string TableText(std::span<const Finding> findings);

// The columns CSV gives after the list's six: one per digest, titled by its algorithm ("SHA256"),
// in the order the scan hashes them; then each group asked for, in the order asked: id (Record,
// Sequence, Attribute Id), times and name_times (Created, Modified, MFT Changed, Accessed; the
// second titled "Name …"), zone (ZoneId, HostUrl, ReferrerUrl, HostIpAddress). A field the
// finding lacks is an empty cell.
struct CsvColumns {
  std::vector<HashAlgorithm> hashes;
  std::vector<CsvGroup> groups;
};

// One CSV record (UTF-8, CR LF): fields holding a comma, a quote, CR or LF are quoted, quotes
// doubled. The header has a title for each field of the record.
std::string CsvHeader(const CsvColumns& columns = {});
std::string CsvRecord(const Finding& finding, const CsvColumns& columns = {});

// One JSON object on one line, LF-terminated: host, stream, type, content, base, size (a number),
// for a zone record "zone" with every key of its [ZoneTransfer] section (ZoneId a number), and
// the evidence the engine gave: "id", "hashes", "times", "name_times".
std::string JsonLine(const Finding& finding);

}  // namespace tessaline::cli
