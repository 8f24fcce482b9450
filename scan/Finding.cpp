#include "scan/Finding.h"

#include "scan/VolumeAddress.h"

namespace tessaline {

FileIdentity IdentityFromFileIndex(std::uint64_t fileIndex) {
  FileIdentity identity;
  identity.record = fileIndex & 0xFFFF'FFFF'FFFFULL;
  if (const auto sequence = static_cast<std::uint16_t>(fileIndex >> 48); sequence != 0) {
    identity.sequence = sequence;
  }
  return identity;
}

StreamRow ListRow(const Finding& finding) {
  StreamRow row;
  row.Caption = finding.shownHost;
  row.SubItems[StreamRow::kStreamName] = finding.streamName;
  row.SubItems[StreamRow::kStreamType] = finding.streamType;
  row.SubItems[StreamRow::kContentType] = finding.executable ? L"Executable" : L"Unknown";
  row.SubItems[StreamRow::kBaseType] = finding.folder ? L"Folder" : L"File";
  std::wstring& base = row.SubItems[StreamRow::kBaseType];
  if (finding.pathShared && finding.identity && finding.identity->sequence) {
    const std::wstring address = RecordAddress(finding.identity->record, *finding.identity->sequence);
    base += finding.deleted ? L" (deleted, " + address + L")" : L" (" + address + L")";
  } else if (finding.deleted) {
    base += L" (deleted)";
  }
  row.SubItems[StreamRow::kSize] = std::to_wstring(finding.size);
  row.Host = finding.host;
  return row;
}

}  // namespace tessaline
