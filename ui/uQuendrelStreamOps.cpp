// The main window's stream commands: removal, extraction, the creation dialog and the report.
// Each reads the list, calls one operation of ops/, and shows the outcome; none changes the list.
#include <string>
#include <vector>

#include "ops/ScanReport.h"
#include "ops/SpecialFolder.h"
#include "ops/StreamExtraction.h"
#include "ops/StreamRemoval.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "ui/FormCreateAds.h"
#include "ui/MessageFlags.h"
#include "ui/uQuendrel.h"

namespace tessaline {
namespace {

constexpr wchar_t kConfirmDeleteStream[] = L"Are you sure you want to delete the stream ?";
constexpr wchar_t kStreamDeleted[] = L"Stream deleted successfully.";
constexpr wchar_t kStreamNotDeleted[] = L"Failed to delete stream.";
constexpr wchar_t kConfirmDeleteAll[] = L"Are you sure you want to delete all streams ?";
constexpr wchar_t kAllDeleted[] = L"All streams have been deleted.";
constexpr wchar_t kConfirmDeleteFile[] = L"Are you sure you want to delete the file ?";
constexpr wchar_t kFileDeleted[] = L"File deleted successfully.";
constexpr wchar_t kFileDeletedAtReboot[] = L"File will be deleted on the next reboot.";
constexpr wchar_t kFileNotMarked[] = L"Failed to mark the file for deletion.";

// "3 of 10 streams could not be deleted."
std::wstring NotDeletedText(int failed, int listed) {
  return std::to_wstring(failed) + L" of " + std::to_wstring(listed) +
         L" streams could not be deleted.";
}

// Delete All Streams gives up the processor on every fiftieth row, so the rest of the system
// keeps up with a long list.
constexpr int kRowsBetweenNaps = 50;

// The save dialog of Export.
constexpr wchar_t kReportDialogTitle[] = L"Save file as...";
constexpr wchar_t kReportFilter[] = L"Log File (*.log)|*.log";
constexpr wchar_t kReportExtension[] = L"log";
constexpr wchar_t kReportName[] = L"AlternateDataStreams_Log";

StreamRow RowOf(const ListItem& item) {
  StreamRow row;
  row.Caption = item.Caption();
  const std::vector<std::wstring>& subItems = item.SubItems();
  for (std::size_t i = 0; i < row.SubItems.size() && i < subItems.size(); ++i) {
    row.SubItems[i] = subItems[i];
  }
  return row;
}

}  // namespace

// ---- Removal ----------------------------------------------------------------------------------

void TForm1::DeleteStream1Click(Component&) {
  const ListItem* row = Lv.Selected();
  if (row == nullptr) return;
  // Taken when the question is asked: the box has no owner, and whatever the user does to the
  // list while it is up, the stream deleted is the one the question was about.
  const ExactPath stream = RowStreamPath(*row);
  if (Message(kConfirmDeleteStream, kMessageConfirm) == kIdNo) return;
  if (ForceDeleteFile(stream)) {
    Message(kStreamDeleted, kMessageInformation);
  } else {
    Message(kStreamNotDeleted, kMessageWarning);
  }
}

void TForm1::DeleteAllStreams1Click(Component&) {
  if (Lv.RowCount() == 0) return;
  if (Message(kConfirmDeleteAll, kMessageConfirm) == kIdNo) return;
  // Exactly the streams listed when the user said yes: whatever the pump below lets happen to
  // the list (a scan started from it replaces it), no other stream is deleted.
  std::vector<ExactPath> confirmed;
  const int count = Lv.RowCount();
  confirmed.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) confirmed.push_back(RowStreamPath(Lv.Row(i)));
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    ProcessMessages();
    if (i % kRowsBetweenNaps == 0) Sleep(1);
    // A stream already gone (deleted by another command, or by someone else) is no failure.
    if (RemoveListedStream(confirmed[static_cast<std::size_t>(i)]) == StreamRemoval::Failed) {
      ++failed;
    }
  }
  if (failed == 0) {
    Message(kAllDeleted, kMessageInformation);
  } else {
    Message(NotDeletedText(failed, count), kMessageWarning);
  }
}

void TForm1::DeleteFile1Click(Component&) {
  const ListItem* row = Lv.Selected();
  if (row == nullptr) return;
  // Taken when the question is asked, as Delete Stream takes its stream.
  const ExactPath host = RowHostPath(*row);
  if (Message(kConfirmDeleteFile, kMessageConfirm) == kIdNo) return;
  // A folder host ends here: the test refuses directories.
  if (!FileExists(host.Win32())) return;
  switch (RemoveFile(host)) {
    case FileRemoval::Deleted:
      Message(kFileDeleted, kMessageInformation);
      break;
    case FileRemoval::AtRestart:
      Message(kFileDeletedAtReboot, kMessageInformation);
      break;
    case FileRemoval::Failed:
      Message(kFileNotMarked, kMessageWarning);
      break;
  }
}

// ---- Extraction -------------------------------------------------------------------------------

void TForm1::ExtractStream1Click(Component&) {
  const ListItem* row = Lv.Selected();
  if (row == nullptr) return;
  // Silent whatever happens: a failure (out of memory included) simply ends the command.
  try {
    const std::wstring extracts = GetExtractsFolder();
    if (ExtractStream(RowStreamPath(*row), extracts)) {
      App().Services().shellOpen(extracts);
    }
  } catch (...) {
  }
}

void TForm1::OpenExtractsFolde1Click(Component&) {
  // Only opened, never made here: a folder the user deleted stays deleted until an extraction.
  const std::wstring extracts = GetExtractsFolder();
  if (DirectoryExists(extracts)) App().Services().shellOpen(extracts);
}

// ---- Creation ---------------------------------------------------------------------------------

void TForm1::CreateFileStream1Click(Component&) {
  if (Form2 == nullptr || Form2->IsShowing()) return;
  // Centred over the main window at every showing, wherever the user left it last time.
  Form2->SetPosition(FormPosition::OwnerFormCenter);
  Form2->ShowModal();
}

// ---- Report -----------------------------------------------------------------------------------

void TForm1::Button4Click(Component&) {
  if (Lv.RowCount() == 0) return;
  // Built before the dialog opens: the report shows the list and the status bar as they were
  // when the button was pressed.
  ReportHeader header;
  header.title = App().Title();
  header.status = StatusBar1.PanelText(0);
  header.elapsed = StatusBar1.PanelText(1);
  header.streamsFound = StatusBar1.PanelText(2);
  std::vector<StreamRow> rows;
  const int count = Lv.RowCount();
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) rows.push_back(RowOf(Lv.Row(i)));
  const std::wstring text = JoinReportLines(ScanReportLines(header, rows));

  SaveDialogOptions options;
  options.owner = this;
  options.title = kReportDialogTitle;
  options.initialDir = GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
  options.filter = kReportFilter;
  options.defaultExt = kReportExtension;
  options.fileName = kReportName;
  const std::optional<std::wstring> chosen = App().Services().saveFile(options);
  if (!chosen.has_value()) return;
  // A file that cannot be written is not reported.
  try {
    WriteReportFile(*chosen, EncodeReport(text, GetACP()));
  } catch (...) {
  }
}

}  // namespace tessaline
