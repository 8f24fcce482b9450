/*
 * Turns scan rows into a report on disk in four steps, each fed by the one before: lines, one
 * joined text, bytes in a code page, a file. A failed conversion travels as an empty byte string,
 * which the writer refuses before it creates anything, so a caller can chain the last two steps
 * without a check between them.
 */
#include "ops/ScanReport.h"

#include <climits>

#include "ops/FileHandle.h"
#include "ops/PrivateFile.h"
#include "platform/win32.h"

namespace tessaline {

std::vector<std::wstring> ScanReportLines(const ReportHeader& header,
                                          std::span<const StreamRow> rows) {
  std::vector<std::wstring> lines{header.title,
                                  header.webAddress,
                                  L"",
                                  header.status,
                                  header.elapsed,
                                  header.streamsFound,
                                  L"",
                                  L"List of NTFS Alternate Data Streams (ADS):",
                                  L"",
                                  L""};
  lines.reserve(lines.size() + 7 * rows.size());
  for (const StreamRow& row : rows) {
    lines.push_back(L"Filename: " + row.Caption);
    lines.push_back(L"Stream Name: " + row.SubItems[StreamRow::kStreamName]);
    lines.push_back(L"Stream Type: " + row.SubItems[StreamRow::kStreamType]);
    lines.push_back(L"Content Type: " + row.SubItems[StreamRow::kContentType]);
    lines.push_back(L"Base Type: " + row.SubItems[StreamRow::kBaseType]);
    lines.push_back(L"Size: " + row.SubItems[StreamRow::kSize]);
    lines.push_back(L"");
  }
  return lines;
}

std::wstring JoinReportLines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) {
    text += line;
    text += L"\r\n";
  }
  return text;
}

std::string EncodeReport(const std::wstring& text, unsigned codePage) {
  std::string bytes = codePage == CP_UTF8 ? "\xEF\xBB\xBF" : "";
  // An empty text yields the mark alone for UTF-8 and no bytes for another code page, which the
  // writer then takes for a failure.
  if (text.empty()) return bytes;
  // The conversion takes its length as an int; a longer text would not survive the cast below.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int units = static_cast<int>(text.size());
  // Flags 0 and no default character of our own: the code page's own stands in for what it
  // cannot hold (UTF-8 accepts no default-character arguments at all).
  const int size =
      WideCharToMultiByte(codePage, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  const std::size_t start = bytes.size();
  // The first call only measured; the second writes behind the mark. In UTF-8 a lone "é" has start
  // 3 and size 2, so the buffer grows to 5 bytes.
  bytes.resize(start + static_cast<std::size_t>(size));
  if (WideCharToMultiByte(codePage, 0, text.data(), units, bytes.data() + start, size, nullptr,
                          nullptr) != size) {
    return {};
  }
  return bytes;
}

bool WriteReportFile(const std::wstring& path, const std::string& bytes) {
  // A report is never empty: no bytes means the conversion failed, and nothing is written.
  if (bytes.empty() || bytes.size() > 0xFFFFFFFFULL) return false;
  OutputFile file(path);
  if (!file.Valid()) return false;
  const auto size = static_cast<DWORD>(bytes.size());
  DWORD written = 0;
  // The order of the && chain matters: Commit runs only after a complete write. On a failed or
  // short one the destructor of `file` removes the temporary file and the target is never touched.
  return WriteFile(file.Get(), bytes.data(), size, &written, nullptr) && written == size &&
         file.Commit();
}

}  // namespace tessaline
