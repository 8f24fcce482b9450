#include "scan/Finding.h"

namespace tessaline {

StreamRow ListRow(const Finding& finding) {
  StreamRow row;
  row.Caption = finding.shownHost;
  row.SubItems[StreamRow::kStreamName] = finding.streamName;
  row.SubItems[StreamRow::kStreamType] = finding.streamType;
  row.SubItems[StreamRow::kContentType] = finding.executable ? L"Executable" : L"Unknown";
  row.SubItems[StreamRow::kBaseType] = finding.folder ? L"Folder" : L"File";
  if (finding.deleted) row.SubItems[StreamRow::kBaseType] += L" (deleted)";
  row.SubItems[StreamRow::kSize] = std::to_wstring(finding.size);
  row.Host = finding.host;
  return row;
}

}  // namespace tessaline
