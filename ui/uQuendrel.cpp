#include "ui/uQuendrel.h"

#include "ops/SpecialFolder.h"
#include "platform/ExactPath.h"
#include "platform/StreamListing.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "scan/FolderWalker.h"
#include "scan/ScanFlags.h"
#include "streams/ImageProbe.h"
#include "streams/StreamListingRemedy.h"
#include "streams/VolumeProbes.h"
#include "ui/MessageFlags.h"
#include "ui_resources.h"

namespace tessaline {

TForm1* Form1 = nullptr;

namespace {

// Unpaused clock ticks of the current scan, one a second; only the clock's display reads it.
std::int32_t ElapsedSeconds = 0;

// user32's ChangeWindowMessageFilter, where the system has it (Vista and later); looked up at
// run time so the program still starts where it is missing.
using ChangeWindowMessageFilterProc = BOOL(WINAPI*)(UINT message, DWORD action);
ChangeWindowMessageFilterProc ChangeWindowMessageFilterPtr = nullptr;

constexpr UINT kWmDropFiles = 0x0233;
constexpr UINT kWmCopyData = 0x004A;
// The message with which the system copies dropped data into the receiving process.
constexpr UINT kWmCopyGlobalData = 0x0049;
constexpr DWORD kMsgFilterAdd = 1;

const wchar_t* const kElapsedZero = L"Elapsed Time: 00 hrs 00 mins 00 secs";

}  // namespace

TForm1::TForm1(Application& app) : Form(app, "Form1") {
  LoadLayout(LookupResource(embedded::kUiResources, "uQuendrel.layout")->Text(),
             embedded::kUiResources);

  OnCreate = [this](Component& s) { FormCreate(s); };
  OnCloseQuery = [this](Component& s, bool& canClose) { FormCloseQuery(s, canClose); };
  OnDropFiles = [this](Component&, const std::vector<std::wstring>& names) { WMDROPFILES(names); };

  Button1.OnClick = [this](Component& s) { Button1Click(s); };
  Button2.OnClick = [this](Component& s) { Button2Click(s); };
  Button3.OnClick = [this](Component& s) { Button3Click(s); };
  Button4.OnClick = [this](Component& s) { Button4Click(s); };
  Button5.OnClick = [this](Component& s) { Button5Click(s); };
  Button6.OnClick = [this](Component& s) { Button6Click(s); };
  Timer1.OnTimer = [this](Component& s) { Timer1Timer(s); };
  Lv.OnCustomDrawItem = [this](ListView& s, const ListItem& item, RowState state, bool& draw) {
    LvCustomDrawItem(s, item, state, draw);
  };
  Menu.OnPopup = [this](Component& s) { MenuPopup(s); };

  OpenExtractsFolde1.OnClick = [this](Component& s) { OpenExtractsFolde1Click(s); };
  CreateFileStream1.OnClick = [this](Component& s) { CreateFileStream1Click(s); };
  OpenChangelog1.OnClick = [this](Component& s) { OpenChangelog1Click(s); };
  OpenEULA1.OnClick = [this](Component& s) { OpenEULA1Click(s); };
  Exit1.OnClick = [this](Component& s) { Exit1Click(s); };
  Homepage1.OnClick = [this](Component& s) { Homepage1Click(s); };
  About1.OnClick = [this](Component& s) { About1Click(s); };

  FileProperties1.OnClick = [this](Component& s) { FileProperties1Click(s); };
  SearchFileonGoogle1.OnClick = [this](Component& s) { SearchFileonGoogle1Click(s); };
  OpenFileLocation1.OnClick = [this](Component& s) { OpenFileLocation1Click(s); };
  DeleteFile1.OnClick = [this](Component& s) { DeleteFile1Click(s); };
  DeleteStream1.OnClick = [this](Component& s) { DeleteStream1Click(s); };
  DeleteAllStreams1.OnClick = [this](Component& s) { DeleteAllStreams1Click(s); };
  ExtractStream1.OnClick = [this](Component& s) { ExtractStream1Click(s); };
}

// ---- Start-up ---------------------------------------------------------------------------------

void TForm1::EnableAllPrivileges() { EnablePrivilegesUpTo(100); }

void TForm1::FormCreate(Component&) {
  EnableAllPrivileges();
  edDir.SetText(GetWindowsDir().substr(0, 3));
  // An existing folder stays as it is; a failure (read-only media, a file in the way) is silent
  // and only extraction will notice.
  ForceDirectories(GetExtractsFolder());

  // The program runs elevated; without the filter, a file manager running without elevation
  // could not drop folders onto it.
  const FARPROC found = FindSystemFunction(L"user32.dll", "ChangeWindowMessageFilter");
  // GetProcAddress answers with a generic function pointer; the cast through void* is the
  // documented way to give it its real type.
  ChangeWindowMessageFilterPtr =
      reinterpret_cast<ChangeWindowMessageFilterProc>(reinterpret_cast<void*>(found));
  if (ChangeWindowMessageFilterPtr != nullptr) {
    ChangeWindowMessageFilterPtr(kWmDropFiles, kMsgFilterAdd);
    ChangeWindowMessageFilterPtr(kWmCopyData, kMsgFilterAdd);
    ChangeWindowMessageFilterPtr(kWmCopyGlobalData, kMsgFilterAdd);
  }
  SetAcceptFiles(true);
}

FARPROC TForm1::FindSystemFunction(const std::wstring& module, const char* name) {
  return GetProcAddress(static_cast<HMODULE>(GetModuleBase(module)), name);
}

// ---- The window -------------------------------------------------------------------------------

void TForm1::WMDROPFILES(const std::vector<std::wstring>& names) {
  // The framework has fetched each name through the 256-character drop buffer; a name that does
  // not fit is not among them.
  for (const std::wstring& name : names) {
    // A folder that already carries a listed stream is taken for a drop onto its row.
    if (Lv.FindCaption(name) >= 0) continue;
    if (DirectoryExists(name)) edDir.SetText(name);
  }
}

void TForm1::Button2Click(Component&) {
  FolderDialogOptions options;
  options.root = GetWindowsDir().substr(0, 3);
  if (auto folder = App().Services().browseFolder(options)) edDir.SetText(*folder);
}

void TForm1::LvCustomDrawItem(ListView& sender, const ListItem& item, RowState, bool&) {
  // Decided from the stream's bytes at every paint, not from the row's Content Type text: a
  // stream deleted or rewritten since the scan loses or gains the colour.
  if (IsExecutableImage(RowStreamPath(item).Win32())) {
    sender.Canvas().SetBrushColor(kExecutableRowColor);
  }
}

void TForm1::MenuPopup(Component&) {
  const ListItem* row = Lv.Selected();
  // Links are followed: a link to an existing file counts as a file, a folder never does.
  const bool fileHost = row != nullptr && FileExists(RowHostPath(*row).Win32());
  FileProperties1.SetEnabled(fileHost);
  SearchFileonGoogle1.SetEnabled(row != nullptr);
  DeleteFile1.SetEnabled(fileHost);
  DeleteStream1.SetEnabled(row != nullptr);
  ExtractStream1.SetEnabled(row != nullptr);
  OpenFileLocation1.SetEnabled(row != nullptr);
  DeleteAllStreams1.SetEnabled(Lv.RowCount() > 0);
}

void TForm1::Button5Click(Component&) { Close(); }

void TForm1::Exit1Click(Component&) { Close(); }

// ---- Scan control -----------------------------------------------------------------------------

void TForm1::Button1Click(Component&) {
  const std::wstring folder = edDir.Text();
  if (!DirectoryExists(folder)) {
    Message(L"The folder does not exist.", kMessageWarning);
    return;
  }
  // An NTFS volume whose streams cannot be listed (only on Linux, where a desktop mounts a drive
  // without ntfs-3g's Windows stream interface) is told apart from one that is not NTFS: the
  // user learns what to type to see its streams.
  if (const std::optional<UnlistedStreamsVolume> volume = VolumeWithoutStreamListing(folder)) {
    // One command a line: a message box wraps long lines, and a command cut mid-path would be
    // hard to read.
    std::wstring text = UnlistedStreamsReason(*volume) + L"\n\nTo list them, mount it again:";
    for (const std::wstring& command : RemountCommands(*volume)) text += L"\n" + command;
    Message(text, kMessageWarning);
    return;
  }
  // The first character is taken as the drive letter whatever the text is, so a network path
  // or a path with a leading backslash is refused here.
  if (!IsNtfsDrive(std::wstring_view(folder).substr(0, 1))) {
    Message(L"The drive selected is not NTFS.", kMessageWarning);
    return;
  }
  EntriesVisited = 0;
  Lv.Clear();
  Button3.SetEnabled(true);
  Button6.SetEnabled(true);
  // The emptied list and the two buttons repaint before the walk begins.
  App().ProcessMessages();
  Button1.SetEnabled(false);
  cbRecurse.SetEnabled(false);
  cbIgnoreZoneIdentifier.SetEnabled(false);
  StopRequested = false;
  PauseRequested = false;
  edDir.SetEnabled(false);
  Button2.SetEnabled(false);
  edMask.SetEnabled(false);
  Button4.SetEnabled(false);
  ElapsedSeconds = 0;
  StatusBar1.SetPanelText(1, kElapsedZero);
  Timer1.SetEnabled(true);
  StreamsFound = 0;
  ProgressBar1.SetStyle(ProgressStyle::Marquee);
  StatusBar1.SetPanelText(0, L"Scan Status: Scanning...");
  StatusBar1.SetPanelText(2, L"Streams Found: 0");

  // The texts are read again: a handler run by the pump above may have changed them. The folder
  // gets its trailing backslash first, so a bare drive ("C:") is that drive's root and not the
  // drive's current folder, then is taken now, made absolute against the current folder of this
  // moment, and walked by that exact path; the mask goes as typed, for the platform's directory
  // search to judge.
  std::wstring typedFolder = edDir.Text();
  if (!typedFolder.empty() && typedFolder.back() != L'\\') typedFolder += L'\\';
  const ExactPath taken = ExactPath::FromTyped(typedFolder);
  const std::wstring mask = edMask.Text();
  ScanFolder(*this, taken, mask);

  Timer1.SetEnabled(false);
  ProgressBar1.SetStyle(ProgressStyle::Normal);
  StatusBar1.SetPanelText(0, StopRequested ? L"Scan Status: Stopped" : L"Scan Status: Completed");
  Button1.SetEnabled(true);
  cbRecurse.SetEnabled(true);
  cbIgnoreZoneIdentifier.SetEnabled(true);
  Button3.SetEnabled(false);
  Button6.SetEnabled(false);
  edDir.SetEnabled(true);
  Button2.SetEnabled(true);
  edMask.SetEnabled(true);
  Button4.SetEnabled(Lv.RowCount() > 0);
  StopRequested = false;
  PauseRequested = false;
  Button6.SetCaption(L"Pause");
}

void TForm1::Button6Click(Component&) {
  if (!PauseRequested) {
    Button6.SetCaption(L"Resume");
    PauseRequested = true;
    StatusBar1.SetPanelText(0, L"Scan Status: Paused");
    ProgressBar1.SetStyle(ProgressStyle::Normal);
  } else {
    Button6.SetCaption(L"Pause");
    PauseRequested = false;
    StatusBar1.SetPanelText(0, L"Scan Status: Scanning...");
    ProgressBar1.SetStyle(ProgressStyle::Marquee);
  }
}

void TForm1::Button3Click(Component&) { StopRequested = true; }

void TForm1::Timer1Timer(Component&) {
  // The timer runs on during a pause; its ticks are simply not counted.
  if (PauseRequested) return;
  ++ElapsedSeconds;
  StatusBar1.SetPanelText(1, L"Elapsed Time: " + FormatElapsedTime(ElapsedSeconds));
}

void TForm1::FormCloseQuery(Component&, bool& canClose) {
  // A paused walk leaves its wait and a running one returns; the Scan handler finishes before
  // control is back in the message loop, which then ends.
  PauseRequested = false;
  StopRequested = true;
  canClose = true;
}

// ---- The walker's host ------------------------------------------------------------------------

void TForm1::Found(const Finding& finding) {
  StreamRow row = ListRow(finding);
  Lv.AddRow(std::move(row.Caption), {row.SubItems.begin(), row.SubItems.end()},
            std::move(row.Host));
}

bool TForm1::RecurseChecked() { return cbRecurse.Checked(); }

bool TForm1::IgnoreZoneIdentifierChecked() { return cbIgnoreZoneIdentifier.Checked(); }

void TForm1::SetStreamsFoundText(const std::wstring& text) { StatusBar1.SetPanelText(2, text); }

void TForm1::ProcessMessages() { App().ProcessMessages(); }

// ---- Shared by the commands -------------------------------------------------------------------

// Every row the walk adds carries its host's exact path; the caption is only what the list shows
// and is never read back as a path. A row without one names nothing, and its actions fail.
ExactPath TForm1::RowHostPath(const ListItem& row) {
  const ExactPath* host = std::any_cast<ExactPath>(&row.Data());
  return host != nullptr ? *host : ExactPath();
}

ExactPath TForm1::RowStreamPath(const ListItem& row) {
  return ExactPath::Stream(RowHostPath(row), row.SubItems().at(StreamRow::kStreamName));
}

int TForm1::Message(const std::wstring& text, unsigned flags) {
  return App().ShowMessageBox(text, App().Title(), flags);
}

}  // namespace tessaline
