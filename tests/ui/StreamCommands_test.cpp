// The main window's stream commands, headless on a real NTFS volume: removal, extraction, the
// creation dialog's showing and the report, with every message's text and flags, the dialogs'
// settings, and the list left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ops/SpecialFolder.h"
#include "ops/StreamExtraction.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "tests/support/ExactPaths.h"
#include "tests/support/HostileNames.h"
#include "tests/support/Skips.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/FormCreateAds.h"

namespace tessaline::test {
namespace {

constexpr unsigned kConfirm = 0x50034;
constexpr unsigned kInformation = 0x50040;
constexpr unsigned kWarning = 0x50030;
constexpr char kNoAttributes[] = "Wine keeps no NTFS attributes";

struct Expected {
  std::wstring text;
  unsigned flags;
};

// Natively: XDG_CONFIG_HOME, where the user's folders are looked up, set to a folder for the life
// of the object. Under Wine it changes nothing.
class ConfigHome {
 public:
  explicit ConfigHome(const std::string& folder) {
#if !defined(_WIN32)
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
#else
    (void)folder;
#endif
  }
  ~ConfigHome() {
#if !defined(_WIN32)
    if (old_) {
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
#endif
  }
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

 private:
  std::optional<std::string> old_;
};

class StreamCommands : public MainWindow {
 protected:
  StreamCommands() {
    Form2 = &app->CreateForm<TForm2>();
    app->Services().shellOpen = [this](std::wstring_view target) {
      opened.emplace_back(target);
    };
    app->Services().saveFile = [this](const forms::SaveDialogOptions& options) {
      saveDialogs.push_back(options);
      return saveAnswer;
    };
  }
  ~StreamCommands() override { Form2 = nullptr; }

  // A row as the walker would list it.
  void List(std::wstring_view host, const std::wstring& stream, const std::wstring& base = L"File") {
    form->Lv.AddRow(volume.Path(host), {stream, L"$DATA", L"Unknown", base, L"3"}, test::Exact(volume, host));
  }
  void Select(int row) {
    driver->ClickRow(form->Lv, row);
    app->ProcessMessages();
  }
  // Opens the list's popup menu and chooses the item, as a person does.
  void Choose(forms::MenuItem& item) {
    driver->RightClick(form->Lv);
    driver->ChooseMenuItem(item);
    app->ProcessMessages();
  }
  void ChooseFromMenuBar(forms::MenuItem& item) {
    driver->ChooseMenuItem(item);
    app->ProcessMessages();
  }
  std::vector<std::wstring> Captions() {
    std::vector<std::wstring> captions;
    for (int i = 0; i < form->Lv.RowCount(); ++i) captions.push_back(form->Lv.Row(i).Caption());
    return captions;
  }
  // The boxes shown since the last call, as text and flags, all with the application's title.
  std::vector<std::pair<std::wstring, unsigned>> TakeBoxes() {
    std::vector<std::pair<std::wstring, unsigned>> shown;
    for (const ShownBox& box : boxes) {
      EXPECT_EQ(box.caption, L"Tessaline");
      shown.emplace_back(box.text, box.flags);
    }
    boxes.clear();
    return shown;
  }
  bool Exists(std::wstring_view relative) {
    return GetFileAttributesW(volume.Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::vector<std::wstring> opened;
  std::vector<forms::SaveDialogOptions> saveDialogs;
  std::optional<std::wstring> saveAnswer;
  std::optional<ConfigHome> desktopConfig;
};

using Shown = std::vector<std::pair<std::wstring, unsigned>>;
const std::pair<std::wstring, unsigned> kConfirmStream{
    L"Are you sure you want to delete the stream ?", kConfirm};
const std::pair<std::wstring, unsigned> kConfirmAll{
    L"Are you sure you want to delete all streams ?", kConfirm};
const std::pair<std::wstring, unsigned> kConfirmFile{
    L"Are you sure you want to delete the file ?", kConfirm};

TEST_F(StreamCommands, DeleteStream) {
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "host"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s", "one"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"t", "two"));
  ASSERT_TRUE(volume.SetAttributes(L"a.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  List(L"a.txt", L"s");
  List(L"a.txt", L"t");
  const std::vector<std::wstring> rows = Captions();

  form->DeleteStream1Click(*form);  // nothing selected: not even a question
  EXPECT_EQ(TakeBoxes(), Shown{});

  Select(0);
  answers = {forms::kIdNo};
  Choose(form->DeleteStream1);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmStream}));
  EXPECT_TRUE(Exists(L"a.txt:s"));

  Choose(form->DeleteStream1);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmStream, {L"Stream deleted successfully.", kInformation}}));
  EXPECT_FALSE(Exists(L"a.txt:s"));
  EXPECT_TRUE(Exists(L"a.txt:t"));
  if (!LeaveOutUnderWine("the host keeps its attributes", kNoAttributes)) {
    EXPECT_EQ(GetFileAttributesW(volume.Path(L"a.txt").c_str()) &
                  (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  }

  // The same row again: the stream is gone.
  Choose(form->DeleteStream1);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmStream, {L"Failed to delete stream.", kWarning}}));

  // The box has no owner, so the list stays live behind it: whatever happens to the selection
  // while it is up, the stream deleted is the one selected when it was asked.
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"u", "three"));
  List(L"a.txt", L"u");
  const auto answerYes = app->Services().messageBox;
  for (const int moveTo : {2, -1}) {
    ASSERT_TRUE(volume.WriteStream(L"a.txt", L"t", "two"));
    Select(1);
    app->Services().messageBox = [&](std::wstring_view text, std::wstring_view caption,
                                     unsigned flags) {
      form->Lv.SetSelectedIndex(moveTo);
      return answerYes(text, caption, flags);
    };
    Choose(form->DeleteStream1);
    app->Services().messageBox = answerYes;
    EXPECT_EQ(TakeBoxes(), (Shown{kConfirmStream, {L"Stream deleted successfully.", kInformation}}))
        << moveTo;
    EXPECT_FALSE(Exists(L"a.txt:t")) << moveTo;
    EXPECT_TRUE(Exists(L"a.txt:u")) << moveTo;
  }
  EXPECT_EQ(Captions().size(), rows.size() + 1);
}

TEST_F(StreamCommands, DeleteAllStreamsCountsWhatCouldNotBeDeleted) {
  form->DeleteAllStreams1Click(*form);  // empty list: not even a question
  EXPECT_EQ(TakeBoxes(), Shown{});

  ASSERT_TRUE(volume.WriteFile(L"many.txt", "host"));
  for (int i = 0; i < 99; ++i) {
    ASSERT_TRUE(volume.WriteStream(L"many.txt", L"s" + std::to_wstring(i), "x"));
    List(L"many.txt", L"s" + std::to_wstring(i));
  }
  ASSERT_TRUE(volume.MakeDir(L"folder"));
  ASSERT_TRUE(volume.WriteStream(L"folder", L"f", "x"));
  List(L"folder", L"f", L"Folder");
  ASSERT_TRUE(volume.WriteFile(L"held.txt", "host"));
  ASSERT_TRUE(volume.WriteStream(L"held.txt", L"h", "x"));
  List(L"held.txt", L"h");
  ASSERT_EQ(form->Lv.RowCount(), 101);
  const std::vector<std::wstring> rows = Captions();

  answers = {forms::kIdNo};
  Choose(form->DeleteAllStreams1);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmAll}));
  EXPECT_TRUE(Exists(L"many.txt:s0"));

  // Removed beforehand: gone is no failure. Held without delete sharing: a failure.
  ASSERT_TRUE(DeleteFileW(volume.Path(L"many.txt:s7").c_str()));
  int pumps = 0;
  form->onWalkerPump = [&] { ++pumps; };
  std::vector<std::pair<int, DWORD>> sleeps;  // row, milliseconds
  form->onSleep = [&](DWORD milliseconds) { sleeps.emplace_back(pumps - 1, milliseconds); };
  {
    ScopedHandle held(volume.Path(L"held.txt:h"), GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(held.valid()) << held.error();
    Choose(form->DeleteAllStreams1);
  }
  form->onSleep = nullptr;
  EXPECT_EQ(pumps, 101) << "the queue is pumped before every row";
  EXPECT_EQ(sleeps, (std::vector<std::pair<int, DWORD>>{{0, 1}, {50, 1}, {100, 1}}))
      << "a breather of 1 ms at every fiftieth row, the first included";
  EXPECT_EQ(TakeBoxes(),
            (Shown{kConfirmAll, {L"1 of 101 streams could not be deleted.", kWarning}}));
  EXPECT_FALSE(Exists(L"many.txt:s0"));
  EXPECT_FALSE(Exists(L"many.txt:s98"));
  EXPECT_FALSE(Exists(L"folder:f"));
  EXPECT_TRUE(Exists(L"held.txt:h"));
  EXPECT_EQ(Captions(), rows);

  // Now everything but the held stream is gone, and it is free.
  Choose(form->DeleteAllStreams1);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmAll, {L"All streams have been deleted.", kInformation}}));
  EXPECT_FALSE(Exists(L"held.txt:h"));
  Choose(form->DeleteAllStreams1);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmAll, {L"All streams have been deleted.", kInformation}}));
}

TEST_F(StreamCommands, DeleteAllStreamsDeletesExactlyTheStreamsConfirmed) {
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "host"));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s" + std::to_wstring(i), "x"));
    List(L"a.txt", L"s" + std::to_wstring(i));
  }
  ASSERT_TRUE(volume.WriteFile(L"b.txt", "host"));
  ASSERT_TRUE(volume.WriteStream(L"b.txt", L"keep", "never confirmed"));
  form->edDir.SetText(volume.Root());
  int pumps = 0;
  bool scanned = false;
  form->onWalkerPump = [&] {
    if (++pumps != 6 || scanned) return;
    scanned = true;
    // A scan started from the pump runs while the deletion goes on: it replaces the list with
    // what the volume holds now, 5 streams of a.txt already gone...
    form->Button1Click(*form);
    EXPECT_EQ(form->StatusBar1.PanelText(0), L"Scan Status: Completed");
    // (Under Wine a scan lists nothing: BackupRead is a stub.)
    EXPECT_EQ(form->Lv.RowCount(), RunningUnderWine() ? 0 : 16);
    EXPECT_TRUE(form->Button1.Enabled());
    // ...and the streams deleted are still the ones the user confirmed, not the new list's.
  };
  Choose(form->DeleteAllStreams1);
  EXPECT_TRUE(scanned);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmAll, {L"All streams have been deleted.", kInformation}}));
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(Exists(L"a.txt:s" + std::to_wstring(i))) << i;
  EXPECT_EQ(volume.ReadStream(L"b.txt", L"keep"), "never confirmed");
  const std::vector<std::wstring> captions = Captions();
  EXPECT_EQ(std::find(captions.begin(), captions.end(), volume.Path(L"b.txt")) != captions.end(),
            !RunningUnderWine());
  // A Delete All started from the pump of another one deletes what it confirmed, and the outer
  // one goes on with its own.
  form->onWalkerPump = nullptr;
  form->Lv.Clear();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(volume.WriteStream(L"a.txt", L"s" + std::to_wstring(i), "x"));
    List(L"a.txt", L"s" + std::to_wstring(i));
  }
  bool nested = false;
  form->onWalkerPump = [&] {
    if (nested) return;
    nested = true;
    form->Lv.Clear();
    List(L"b.txt", L"keep");
    Choose(form->DeleteAllStreams1);
  };
  Choose(form->DeleteAllStreams1);
  form->onWalkerPump = nullptr;
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmAll, kConfirmAll,
                                {L"All streams have been deleted.", kInformation},
                                {L"All streams have been deleted.", kInformation}}));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Exists(L"a.txt:s" + std::to_wstring(i))) << i;
  EXPECT_FALSE(Exists(L"b.txt:keep"));
}

TEST_F(StreamCommands, DeleteFile) {
  ASSERT_TRUE(volume.WriteFile(L"ro.txt", "read-only"));
  ASSERT_TRUE(volume.SetAttributes(L"ro.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(volume.WriteFile(L"held.txt", "held"));
  ASSERT_TRUE(volume.SetAttributes(L"held.txt", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(volume.MakeDir(L"folder"));
  List(L"ro.txt", L"s");
  List(L"held.txt", L"s");
  List(L"folder", L"s", L"Folder");
  List(L"missing.txt", L"s");
  const std::vector<std::wstring> rows = Captions();

  Select(0);
  answers = {forms::kIdNo};
  Choose(form->DeleteFile1);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmFile}));
  EXPECT_TRUE(Exists(L"ro.txt"));
  // The menu item is disabled on folder and missing hosts; the handler checks again itself.
  form->DeleteFile1Click(*form);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmFile, {L"File deleted successfully.", kInformation}}));
  EXPECT_FALSE(Exists(L"ro.txt"));

  {
    // Open elsewhere without delete sharing: registered for deletion at the next start of
    // Windows where that exists; Linux has no such thing and says so.
    ScopedHandle held(volume.Path(L"held.txt"), GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(held.valid()) << held.error();
    Select(1);
    form->DeleteFile1Click(*form);
  }
  const std::pair<std::wstring, unsigned> outcome =
      RunningUnderWine() ? std::pair<std::wstring, unsigned>{L"File will be deleted on the next reboot.",
                                                             kInformation}
                         : std::pair<std::wstring, unsigned>{L"Failed to mark the file for deletion.",
                                                             kWarning};
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmFile, outcome}));
  EXPECT_TRUE(Exists(L"held.txt"));
  if (!LeaveOutUnderWine("the held file keeps its attributes", kNoAttributes)) {
    EXPECT_EQ(GetFileAttributesW(volume.Path(L"held.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN,
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  }

  for (int row : {2, 3}) {  // a folder host, a host gone since the scan
    Select(row);
    form->DeleteFile1Click(*form);
    EXPECT_EQ(TakeBoxes(), (Shown{kConfirmFile})) << "row " << row;
  }
  EXPECT_TRUE(DirectoryExists(volume.Path(L"folder")));
  EXPECT_EQ(Captions(), rows);

  // The file deleted is the one selected when the question was asked, wherever the selection
  // went while it was up.
  ASSERT_TRUE(volume.WriteFile(L"asked.txt", "asked"));
  ASSERT_TRUE(volume.WriteFile(L"other.txt", "other"));
  List(L"asked.txt", L"s");
  List(L"other.txt", L"s");
  Select(4);
  const auto answerYes = app->Services().messageBox;
  app->Services().messageBox = [&](std::wstring_view text, std::wstring_view caption,
                                   unsigned flags) {
    form->Lv.SetSelectedIndex(5);
    return answerYes(text, caption, flags);
  };
  Choose(form->DeleteFile1);
  app->Services().messageBox = answerYes;
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmFile, {L"File deleted successfully.", kInformation}}));
  EXPECT_FALSE(Exists(L"asked.txt"));
  EXPECT_TRUE(Exists(L"other.txt"));
}

std::string ReadWhole(const std::wstring& path) {
  std::string bytes;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open " << Narrow(path) << ": " << GetLastError();
    return bytes;
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

TEST_F(StreamCommands, ExtractStreamAndOpenTheExtractsFolder) {
  const std::wstring extracts = GetExtractsFolder();
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "host"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"payload", "stream bytes"));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"empty", ""));
  ASSERT_TRUE(volume.WriteStream(L"a.txt", L"gone", "x"));
  List(L"a.txt", L"payload");
  List(L"a.txt", L"empty");
  List(L"a.txt", L"gone");
  ASSERT_TRUE(DeleteFileW(volume.Path(L"a.txt:gone").c_str()));

  // Deleted while the program runs: Open does nothing, the next extraction makes it again.
  for (const wchar_t* name : {L"a.txt - payload", L"a.txt - empty"}) {
    DeleteFileW((extracts + L"\\" + name).c_str());
  }
  RemoveDirectoryW(extracts.c_str());
  ASSERT_FALSE(DirectoryExists(extracts));
  ChooseFromMenuBar(form->OpenExtractsFolde1);
  EXPECT_EQ(opened, std::vector<std::wstring>{});
  EXPECT_FALSE(DirectoryExists(extracts)) << "Open does not make the folder";

  Select(0);
  Choose(form->ExtractStream1);
  EXPECT_EQ(ReadWhole(extracts + L"\\a.txt - payload"), "stream bytes");
  Select(1);
  Choose(form->ExtractStream1);
  EXPECT_EQ(ReadWhole(extracts + L"\\a.txt - empty"), "");
  EXPECT_EQ(opened, (std::vector<std::wstring>{extracts, extracts}));

  Select(2);
  Choose(form->ExtractStream1);
  EXPECT_FALSE(FileExists(extracts + L"\\a.txt - gone"));
  EXPECT_EQ(opened.size(), 2u) << "nothing extracted, nothing opened";

  ChooseFromMenuBar(form->OpenExtractsFolde1);
  EXPECT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened.back(), extracts);
  EXPECT_EQ(TakeBoxes(), Shown{});
}

TEST_F(StreamCommands, CreateFileStreamShowsTheDialogCentredOverTheMainWindow) {
  form->MoveFrame({100, 50});
  Form2->MoveFrame({0, 0});
  Form2->SetPosition(forms::FormPosition::Designed);
  bool shownModal = false;
  forms::Rect placed{};
  // Chosen first, so the check below runs inside the dialog's modal loop.
  driver->ChooseMenuItem(form->CreateFileStream1);
  driver->Post([&] {
    shownModal = Form2->IsShowing() && Form2->IsModal();
    placed = Form2->FrameBounds();
    // A second choice while it is up does nothing more.
    form->CreateFileStream1Click(*form);
    Form2->Close();
  });
  app->ProcessMessages();
  EXPECT_TRUE(shownModal);
  EXPECT_FALSE(Form2->IsShowing());
  const forms::Rect main = form->FrameBounds();
  EXPECT_EQ(placed.left, main.left + (main.width - placed.width) / 2);
  EXPECT_EQ(placed.top, main.top + (main.height - placed.height) / 2);
}

TEST_F(StreamCommands, ExportWritesTheReportWhereTheSaveDialogSays) {
  Press(form->Button4);  // disabled with an empty list; the handler itself ends there too
  form->Button4Click(*form);
  EXPECT_TRUE(saveDialogs.empty());

  // The dialog starts in the user's desktop folder: Wine's for the prefix's user, natively a
  // folder on the volume that the XDG configuration names.
  std::wstring desktop;
  if (RunningUnderWine()) {
    const char* user = std::getenv("USERNAME");
    ASSERT_NE(user, nullptr);
    desktop = L"C:\\users\\" + Widen(user) + L"\\Desktop";
  } else {
    ASSERT_TRUE(volume.MakeDir(L"Desktop"));
    ASSERT_TRUE(volume.MakeDir(L"config"));
    ASSERT_TRUE(volume.WriteFile(L"config\\user-dirs.dirs",
                                 "XDG_DESKTOP_DIR=\"" + volume.PosixPath(L"Desktop") + "\"\n"));
    desktopConfig.emplace(volume.PosixPath(L"config"));
    desktop = volume.Path(L"Desktop");
  }
  List(L"a.txt", L"Zone.Identifier");
  form->Lv.AddRow(volume.Path(L"Folder"), {L"hidden.exe", L"$DATA", L"Executable", L"Folder", L"4096"}, test::Exact(volume, L"Folder"));
  form->StatusBar1.SetPanelText(0, L"Scan Status: Stopped");
  form->StatusBar1.SetPanelText(1, L"Elapsed Time: 00 hrs 00 mins 07 secs");
  form->StatusBar1.SetPanelText(2, L"Streams Found: 2");
  form->Button4Click(*form);  // cancelled
  ASSERT_EQ(saveDialogs.size(), 1u);
  const forms::SaveDialogOptions& options = saveDialogs.front();
  EXPECT_EQ(options.owner, form);
  EXPECT_EQ(options.title, L"Save file as...");
  EXPECT_EQ(options.initialDir, desktop);
  EXPECT_EQ(options.filter, L"Log File (*.log)|*.log");
  EXPECT_EQ(options.defaultExt, L"log");
  EXPECT_EQ(options.fileName, L"AlternateDataStreams_Log");

  const std::string text = "Tessaline\r\nhttps://www.example.com/tessaline/\r\n\r\n"
                           "Scan Status: Stopped\r\nElapsed Time: 00 hrs 00 mins 07 secs\r\n"
                           "Streams Found: 2\r\n\r\nList of NTFS Alternate Data Streams (ADS):\r\n"
                           "\r\n\r\nFilename: " + Narrow(volume.Path(L"a.txt")) +
                           "\r\nStream Name: Zone.Identifier\r\nStream Type: $DATA\r\n"
                           "Content Type: Unknown\r\nBase Type: File\r\nSize: 3\r\n\r\n"
                           "Filename: " + Narrow(volume.Path(L"Folder")) +
                           "\r\nStream Name: hidden.exe\r\nStream Type: $DATA\r\n"
                           "Content Type: Executable\r\nBase Type: Folder\r\nSize: 4096\r\n\r\n";
  const std::string mark = GetACP() == CP_UTF8 ? "\xEF\xBB\xBF" : "";
  ASSERT_TRUE(volume.WriteFile(L"report.log", "an older and much longer report than this one"));
  saveAnswer = volume.Path(L"report.log");
  for (int time = 0; time < 2; ++time) {  // the second time replaces the first
    form->Button4Click(*form);
    EXPECT_EQ(volume.ReadStream(L"report.log", L""), mark + text);
  }
  if (!LeaveOutUnderWine("a read-only report file is left as it was", kNoAttributes)) {
    ASSERT_TRUE(volume.SetAttributes(L"report.log", FILE_ATTRIBUTE_READONLY));
    form->StatusBar1.SetPanelText(0, L"Scan Status: Completed");
    form->Button4Click(*form);
    EXPECT_EQ(volume.ReadStream(L"report.log", L""), mark + text);
  }
  EXPECT_EQ(TakeBoxes(), Shown{});
  EXPECT_EQ(form->Lv.RowCount(), 2);
}

TEST_F(StreamCommands, ExportAfterAStoppedScanReportsWhatTheStatusBarSays) {
  SKIP_WITHOUT_BACKUP_READ();
  ASSERT_TRUE(volume.MakeDir(L"t"));
  for (const wchar_t* name : {L"t\\a.txt", L"t\\b.txt", L"t\\c.txt"}) {
    ASSERT_TRUE(volume.WriteFile(name, "host"));
    ASSERT_TRUE(volume.WriteStream(name, L"s", "x"));
  }
  form->onWalkerPump = [&] {
    if (form->Lv.RowCount() == 1) driver->Click(form->Button3);
  };
  Scan(volume.Path(L"t"));
  form->onWalkerPump = nullptr;
  ASSERT_EQ(form->StatusBar1.PanelText(0), L"Scan Status: Stopped");
  const int rows = form->Lv.RowCount();
  ASSERT_LT(rows, 3) << "the scan stopped early";

  saveAnswer = volume.Path(L"report.log");
  Press(form->Button4);
  std::string report = volume.ReadStream(L"report.log", L"");
  if (report.starts_with("\xEF\xBB\xBF")) report.erase(0, 3);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < report.size();) {
    const std::size_t end = report.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    lines.push_back(report.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(10 + 7 * rows));
  EXPECT_EQ(lines[3], "Scan Status: Stopped");
  EXPECT_EQ(lines[5], "Streams Found: " + std::to_string(rows));
  EXPECT_EQ(lines[10], "Filename: " + Narrow(form->Lv.Row(0).Caption()));
}

// Names that a plain path reads otherwise (trimmed, taken for a device, differing only in an
// unpaired surrogate): every row action reaches the row's own object, the host's data and its
// other streams stay, and every message tells what happened.
TEST_F(StreamCommands, RowActionsReachExactlyTheObjectTheirRowNames) {
  SKIP_WITHOUT_BACKUP_READ();
  const std::vector<HostileStream> made = MakeHostileNames(volume, L"h");
  ASSERT_EQ(HostileStreamCount(), made.size()) << "every hostile name is made";
  std::vector<std::wstring> properties;
  app->Services().shellProperties = [&](void*, std::wstring_view path) {
    properties.emplace_back(path);
    return true;
  };
  Scan(volume.Path(L"h"));
  auto rowOf = [&](const HostileStream& stream) {
    for (int i = 0; i < form->Lv.RowCount(); ++i) {
      const forms::ListItem& row = form->Lv.Row(i);
      if (row.Caption() == volume.Path(stream.host) && row.SubItems().at(0) == stream.stream) {
        return i;
      }
    }
    return -1;
  };
  // What the walk lists: all but the name holding a backslash and the paths past MAX_PATH.
  std::vector<HostileStream> listed;
  for (const HostileStream& stream : made) {
    const bool unlisted = stream.host.find(L"..\\") != std::wstring::npos ||
                          stream.host.find(L"\\deep\\") != std::wstring::npos;
    EXPECT_EQ(unlisted, rowOf(stream) < 0) << Narrow(stream.host) << ":" << Narrow(stream.stream);
    if (!unlisted) listed.push_back(stream);
  }
  ASSERT_EQ(form->Lv.RowCount(), static_cast<int>(listed.size()));

  // Extract Stream: each stream's own bytes, under a name that keeps trailing dots and blanks.
  const std::wstring extracts = GetExtractsFolder();
  for (const HostileStream& stream : listed) {
    Select(rowOf(stream));
    Choose(form->ExtractStream1);
    const std::wstring output = extracts + L"\\" + ExtractOutputName(stream.host, stream.stream);
    EXPECT_EQ(ReadWhole(output), stream.content)
        << Narrow(stream.host) << ":" << Narrow(stream.stream);
    // The Extracts folder belongs to every test of this program.
    DeleteFileW(output.c_str());
  }

  // The shell is handed the host itself: "payload." is not "payload".
  const HostileStream payload{L"h\\payload.", L"s", {}, ""};
  Select(rowOf(payload));
  Choose(form->FileProperties1);
  EXPECT_EQ(properties, std::vector<std::wstring>{L"\\\\?\\" + volume.Path(L"h\\payload.")});

  // Delete Stream, on each row: that stream goes, nothing else.
  std::vector<std::string> remaining = volume.StreamNames(L"h\\host.txt");
  for (const HostileStream& stream : listed) {
    if (stream.host != L"h\\host.txt" || stream.stream == L"keep") continue;
    Select(rowOf(stream));
    Choose(form->DeleteStream1);
    EXPECT_EQ(TakeBoxes(), (Shown{kConfirmStream, {L"Stream deleted successfully.", kInformation}}))
        << "\"" << Narrow(stream.stream) << "\"";
    std::erase(remaining, NarrowName(stream.stream));
    EXPECT_EQ(volume.StreamNames(L"h\\host.txt"), remaining) << "\"" << Narrow(stream.stream) << "\"";
    EXPECT_EQ(volume.ReadStream(L"h\\host.txt", L""), "host data");
  }
  EXPECT_EQ(remaining, std::vector<std::string>{"keep"});

  // Delete All Streams: every listed stream goes; what was not listed stays.
  answers = {forms::kIdYes};
  Choose(form->DeleteAllStreams1);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmAll, {L"All streams have been deleted.", kInformation}}));
  for (const HostileStream& stream : made) {
    const bool wasListed = rowOf(stream) >= 0;
    bool present = volume.PosixExists("h/d/..\\victim:v");
    if (stream.host.find(L"..\\") == std::wstring::npos) {
      const std::vector<std::string> names = volume.StreamNames(stream.host);
      present = std::find(names.begin(), names.end(), NarrowName(stream.stream)) != names.end();
    }
    EXPECT_EQ(!wasListed, present) << Narrow(stream.host) << ":" << Narrow(stream.stream);
  }
  EXPECT_TRUE(volume.PosixExists("h/d/..\\victim:v")) << "never reached";
  EXPECT_EQ(volume.ReadStream(L"h\\host.txt", L""), "host data");

  // Delete File: the host "payload.", which no plain path names.
  Select(rowOf(payload));
  Choose(form->DeleteFile1);
  EXPECT_EQ(TakeBoxes(), (Shown{kConfirmFile, {L"File deleted successfully.", kInformation}}));
  const std::vector<std::string> names = volume.FolderNames(L"h");
  EXPECT_EQ(std::find(names.begin(), names.end(), "payload."), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "blank "), names.end());
}

}  // namespace
}  // namespace tessaline::test
