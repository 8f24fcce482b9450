// The main window as it opens, and what it does without a scan: start-up, drops, browsing, the
// popup menu's states, the row colour and Exit.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>
#include <utility>
#include <vector>
#include <string>

#include "ops/SpecialFolder.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "tests/support/ExactPaths.h"
#include "tests/ui/MainWindowFixture.h"

namespace tessaline::test {
namespace {

std::string RealExecutable() {
  std::ifstream in(TESSALINE_TEST_DATA "/tiny.exe", std::ios::binary);
  EXPECT_TRUE(in.good()) << "test data " TESSALINE_TEST_DATA "/tiny.exe is missing";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using MainWindowOpens = MainWindow;

// The root of the drive that holds the Windows folder: Wine's C:\windows, and natively the first
// mapped drive that holds an NTFS volume, which is the test's own.
std::wstring WindowsDrive(const NtfsVolume& volume) {
  return RunningUnderWine() ? L"C:\\" : volume.Root();
}

// What start-up hands the message filter, in the place of user32's ChangeWindowMessageFilter.
std::vector<std::pair<UINT, DWORD>> filterCalls;
BOOL WINAPI RecordMessageFilter(UINT message, DWORD action) {
  filterCalls.emplace_back(message, action);
  return TRUE;
}

TEST_F(MainWindowOpens, WithItsLayoutCaptionsAndInitialStates) {
  TForm1& f = *form;
  EXPECT_EQ(L"Tessaline v1.1", f.Caption());
  EXPECT_EQ((forms::Size{999, 468}), f.ClientSize());
  EXPECT_EQ(2, f.BorderWidth()) << "the inner border between frame and client area";
  EXPECT_EQ(forms::FormPosition::DesktopCenter, f.Position());
  EXPECT_EQ(WindowsDrive(volume), f.edDir.Text());
  EXPECT_EQ(L"*.*", f.edMask.Text());
  EXPECT_TRUE(f.cbRecurse.Checked());
  EXPECT_TRUE(f.cbIgnoreZoneIdentifier.Checked());
  EXPECT_TRUE(f.AcceptFiles()) << "registered for drops at creation";
  EXPECT_FALSE(f.Timer1.Enabled());
  EXPECT_EQ(1000, f.Timer1.Interval());

  const std::vector<forms::NativeColumn> columns{{L"Filename", 345},     {L"Stream Name", 150},
                                                 {L"Stream Type", 150},  {L"Content Type", 130},
                                                 {L"Base Type", 100},    {L"Size", 100}};
  EXPECT_EQ(columns, driver->Columns(f.Lv));
  EXPECT_EQ(0, f.Lv.RowCount());
  EXPECT_EQ((forms::Rect{10, 108, 979, 238}), driver->Inspect(f.Lv).bounds);
  EXPECT_EQ((forms::Rect{11, 0, 977, 26}), driver->Inspect(f.ProgressBar1).bounds);
  EXPECT_EQ((forms::NativeProgress{0, 100, 0, false}), driver->Progress(f.ProgressBar1));
  EXPECT_EQ((std::vector<std::wstring>{L"Scan Status: Ready...",
                                       L"Elapsed Time: 00 hrs 00 mins 00 secs", L"Streams Found: 0"}),
            driver->PanelTexts(f.StatusBar1));

  // Tab runs through the folder and mask controls, then the button row (Pause last, but it is
  // disabled now), then the list.
  std::vector<std::string> tabs;
  for (forms::Control* c : f.TabSequence()) tabs.push_back(c->Name());
  EXPECT_EQ((std::vector<std::string>{"edDir", "edMask", "Button2", "cbRecurse",
                                      "cbIgnoreZoneIdentifier", "Button1", "Button3", "Button4",
                                      "Button5", "Button6", "Lv"}),
            tabs);

  const std::vector<forms::NativeMenuItem> file{
      {L"Open \"Extracts\" Folder", true, true}, {L"Create File Alternate Data Stream", true, true},
      {L"-", true, true},                        {L"Open Changelog", true, true},
      {L"Open EULA", true, true},                {L"-", true, true},
      {L"Exit", true, true}};
  EXPECT_EQ(file, driver->SubmenuItems(f.File1));
  const std::vector<forms::NativeMenuItem> help{{L"Homepage", true, true}, {L"About", true, true}};
  EXPECT_EQ(help, driver->SubmenuItems(f.Help1));
}

TEST_F(MainWindowOpens, WithTheMainIconAsItsWindowIcon) {
  std::ifstream in(TESSALINE_MAIN_ICON, std::ios::binary);
  ASSERT_TRUE(in.good()) << TESSALINE_MAIN_ICON;
  const std::string ico{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::span<const unsigned char> icon = form->Icon();
  EXPECT_EQ(ico, std::string(icon.begin(), icon.end()));
  EXPECT_EQ((std::vector<int>{16, 32, 48, 64, 128, 256}), driver->IconSizes(*form));
}

TEST_F(MainWindowOpens, EnablingPrivileges0To100AndLettingDropsThroughTheMessageFilter) {
  struct PrivilegeCall {
    unsigned long privilege;
    bool enable, currentThread;
    bool operator==(const PrivilegeCall&) const = default;
  };
  std::vector<PrivilegeCall> privileges;
  RecordPrivilegeCalls([&](unsigned long privilege, bool enable, bool currentThread) {
    privileges.push_back({privilege, enable, currentThread});
  });
  std::vector<std::pair<std::wstring, std::string>> lookups;
  form->onFindSystemFunction = [&](const std::wstring& module, const char* name) {
    lookups.emplace_back(module, name);
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordMessageFilter));
  };
  filterCalls.clear();
  form->SetAcceptFiles(false);
  form->FormCreate(*form);
  RecordPrivilegeCalls(nullptr);

  std::vector<PrivilegeCall> expected;
  for (unsigned long n = 0; n <= 100; ++n) expected.push_back({n, true, false});
  EXPECT_EQ(expected.size(), privileges.size());
  EXPECT_TRUE(privileges == expected) << "each number from 0 to 100 in order, to be enabled in the "
                                         "process token rather than a thread's";
  EXPECT_EQ((std::vector<std::pair<std::wstring, std::string>>{{L"user32.dll", "ChangeWindowMessageFilter"}}),
            lookups);
  // WM_DROPFILES, WM_COPYDATA and WM_COPYGLOBALDATA, each with MSGFLT_ADD.
  EXPECT_EQ((std::vector<std::pair<UINT, DWORD>>{{0x233, 1}, {0x4A, 1}, {0x49, 1}}), filterCalls);
  EXPECT_TRUE(form->AcceptFiles());

  // A system without the function: start-up goes on, and the window still takes drops.
  filterCalls.clear();
  form->onFindSystemFunction = [](const std::wstring&, const char*) -> FARPROC { return nullptr; };
  form->SetAcceptFiles(false);
  form->FormCreate(*form);
  EXPECT_TRUE(filterCalls.empty());
  EXPECT_TRUE(form->AcceptFiles());
}

TEST_F(MainWindowOpens, ResizingGivesTheChangeToTheListAndTheProgressBar) {
  driver->ResizeClient(*form, {1199, 568});
  app->ProcessMessages();
  EXPECT_EQ((forms::Rect{10, 108, 1179, 338}), driver->Inspect(form->Lv).bounds);
  EXPECT_EQ((forms::Rect{411, 31, 107, 26}), driver->Inspect(form->Button2).bounds);
  EXPECT_EQ((forms::Rect{562, 14, 130, 28}), driver->Inspect(form->Button5).bounds);
}

TEST_F(MainWindowOpens, AndMakesTheExtractsFolderBesideTheProgram) {
  // The fixture's window already ran its creation handler once.
  const std::wstring extracts = GetExtractsFolder();
  ASSERT_FALSE(extracts.empty());
  EXPECT_TRUE(DirectoryExists(extracts));

  // An existing folder is left as it is, content and all.
  const std::wstring kept = extracts + L"\\kept.bin";
  HANDLE h = CreateFileW(kept.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  form->FormCreate(*form);
  EXPECT_TRUE(FileExists(kept));
  DeleteFileW(kept.c_str());

  // A plain file in the way: start-up goes on, and the file stays a file.
  ASSERT_TRUE(RemoveDirectoryW(extracts.c_str()));
  h = CreateFileW(extracts.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  form->FormCreate(*form);
  EXPECT_TRUE(FileExists(extracts));
  DeleteFileW(extracts.c_str());

  // A missing folder is made again at the next start.
  form->FormCreate(*form);
  EXPECT_TRUE(DirectoryExists(extracts));
}

TEST_F(MainWindow, DropsSetTheFolderBoxToTheLastAcceptableFolder) {
  ASSERT_TRUE(volume.MakeDir(L"a"));
  ASSERT_TRUE(volume.MakeDir(L"b"));
  ASSERT_TRUE(volume.MakeDir(L"c"));
  ASSERT_TRUE(volume.WriteFile(L"file.txt", "x"));
  const std::wstring a = volume.Path(L"a"), b = volume.Path(L"b"), c = volume.Path(L"c");
  const std::wstring file = volume.Path(L"file.txt");
  // A drop buffer of 256 characters holds a name of 255. Both names below are existing folders:
  // the first is 255 characters long and is where a name over 255 cut to fit would land, the
  // second is its subfolder, 257 characters long. Skipping the long name leaves the box as it was;
  // cutting it gives the first folder; taking it whole gives the second.
  const std::wstring fits = std::wstring(255 - volume.Root().size(), L'x');
  ASSERT_TRUE(volume.MakeDir(fits + L"\\y"));
  const std::wstring longest = volume.Path(fits), tooLong = volume.Path(fits + L"\\y");
  ASSERT_EQ(longest.size(), 255u);
  ASSERT_EQ(tooLong.size(), 257u);
  ASSERT_TRUE(DirectoryExists(longest));
  ASSERT_TRUE(DirectoryExists(tooLong));

  struct Case {
    const char* what;
    std::vector<std::wstring> names;
    std::wstring expected;
  };
  const std::wstring start = L"start";
  const Case cases[] = {
      {"three folders", {a, b, c}, c},
      {"a folder, then a file", {b, file}, b},
      {"only files", {file, file}, start},
      {"a path that no longer exists", {volume.Path(L"gone")}, start},
      {"a name of 255 characters", {longest}, longest},
      {"a name over 255 characters: skipped, never cut", {tooLong}, start},
      {"a folder, then a name over 255 characters", {a, tooLong}, a},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    form->edDir.SetText(start);
    driver->DropFiles(*form, k.names);
    app->ProcessMessages();
    EXPECT_EQ(k.expected, form->edDir.Text());
  }
}

TEST_F(MainWindow, ADroppedFolderThatIsAListedHostIsTakenForItsRow) {
  ASSERT_TRUE(volume.MakeDir(L"Host"));
  form->Lv.AddRow(volume.Path(L"Host"), {L"s", L"$DATA", L"Unknown", L"Folder", L"1"}, test::Exact(volume, L"Host"));
  std::wstring otherCase = volume.Path(L"HOST");
  form->edDir.SetText(L"start");
  driver->DropFiles(*form, {otherCase});
  app->ProcessMessages();
  EXPECT_EQ(L"start", form->edDir.Text());
}

TEST_F(MainWindow, AFolderDroppedDuringAScanReplacesTheDisabledBoxButNotTheScan) {
  SKIP_WITHOUT_BACKUP_READ();
  ASSERT_TRUE(volume.MakeDir(L"scanned"));
  ASSERT_TRUE(volume.MakeDir(L"other"));
  for (const wchar_t* name : {L"scanned\\1", L"scanned\\2", L"scanned\\3"}) {
    ASSERT_TRUE(volume.WriteFile(name, "x"));
    ASSERT_TRUE(volume.WriteStream(name, L"s", "y"));
  }
  bool dropped = false;
  form->onWalkerPump = [&] {
    if (dropped) return;
    dropped = true;
    driver->DropFiles(*form, {volume.Path(L"other")});
  };
  Scan(volume.Path(L"scanned"));
  EXPECT_EQ(volume.Path(L"other"), form->edDir.Text());
  ASSERT_EQ(3, form->Lv.RowCount());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(form->Lv.Row(i).Caption().starts_with(volume.Path(L"scanned")));
}

TEST_F(MainWindow, BrowseIsRootedAtTheWindowsDrive) {
  folderAnswer = volume.Path(L"");
  form->edDir.SetText(L"before");
  Press(form->Button2);
  ASSERT_EQ(1u, folderDialogs.size());
  EXPECT_EQ(WindowsDrive(volume), folderDialogs[0].root);
  EXPECT_EQ(volume.Path(L""), form->edDir.Text());

  folderAnswer.reset();  // cancelled
  Press(form->Button2);
  EXPECT_EQ(volume.Path(L""), form->edDir.Text());
}

TEST_F(MainWindow, PopupItemsFollowTheSelection) {
  ASSERT_TRUE(volume.MakeDir(L"dir"));
  ASSERT_TRUE(volume.WriteFile(L"file.txt", "x"));
  // Order: File Properties, Search, Open Containing Folder, Delete File, Delete Stream,
  // Delete All Streams, Extract Stream.
  using E = std::vector<bool>;
  EXPECT_EQ(E(7, false), PopupEnabled()) << "empty list";

  form->Lv.AddRow(volume.Path(L"file.txt"), {L"s", L"$DATA", L"Unknown", L"File", L"1"}, test::Exact(volume, L"file.txt"));
  form->Lv.AddRow(volume.Path(L"dir"), {L"s", L"$DATA", L"Unknown", L"Folder", L"1"}, test::Exact(volume, L"dir"));
  form->Lv.AddRow(volume.Path(L"deleted.txt"), {L"s", L"$DATA", L"Unknown", L"File", L"1"}, test::Exact(volume, L"deleted.txt"));
  EXPECT_EQ(E({false, false, false, false, false, true, false}), PopupEnabled()) << "no selection";

  driver->ClickRow(form->Lv, 0);
  app->ProcessMessages();
  EXPECT_EQ(E(7, true), PopupEnabled()) << "a file host";

  driver->ClickRow(form->Lv, 1);
  app->ProcessMessages();
  EXPECT_EQ(E({false, true, true, false, true, true, true}), PopupEnabled()) << "a folder host";

  driver->ClickRow(form->Lv, 2);
  app->ProcessMessages();
  EXPECT_EQ(E({false, true, true, false, true, true, true}), PopupEnabled())
      << "a host deleted since the scan";
}

TEST_F(MainWindow, ExecutableStreamsArePaintedLightRedWhileTheyLast) {
  ASSERT_TRUE(volume.WriteFile(L"host.txt", "x"));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"payload.exe", RealExecutable()));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"notes", "plain text"));
  form->Lv.AddRow(volume.Path(L"host.txt"), {L"payload.exe", L"$DATA", L"Executable", L"File", L"1"}, test::Exact(volume, L"host.txt"));
  form->Lv.AddRow(volume.Path(L"host.txt"), {L"notes", L"$DATA", L"Unknown", L"File", L"10"}, test::Exact(volume, L"host.txt"));

  EXPECT_EQ(forms::Rgb(255, 138, 138), driver->PaintedRowColor(form->Lv, 0));
  EXPECT_EQ(forms::kColorWhite, driver->PaintedRowColor(form->Lv, 1)) << "no colour leaks";

  // The colour comes from the stream's bytes at each paint, not from the row's text.
  const std::wstring payload = volume.Path(L"host.txt:payload.exe");
  ASSERT_TRUE(DeleteFileW(payload.c_str()));
  EXPECT_EQ(forms::kColorWhite, driver->PaintedRowColor(form->Lv, 0));
  ASSERT_TRUE(volume.WriteStream(L"host.txt", L"notes", RealExecutable()));
  EXPECT_EQ(forms::Rgb(255, 138, 138), driver->PaintedRowColor(form->Lv, 1));
  EXPECT_EQ(L"Unknown", form->Lv.Row(1).SubItems()[2]) << "cells keep the scan's texts";
}

// One window per row: the application's Terminated() is set once and never cleared, so a row
// after the first would only see what the first one did.
class ExitCommand : public MainWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(ExitCommand, ClosesTheWindowAndEndsTheProgram) {
  const bool fromMenu = GetParam();
  ASSERT_TRUE(form->IsShowing());
  ASSERT_FALSE(app->Terminated());
  if (fromMenu) {
    driver->ChooseMenuItem(form->Exit1);
    app->ProcessMessages();
  } else {
    Press(form->Button5);
  }
  EXPECT_FALSE(form->IsShowing());
  EXPECT_TRUE(app->Terminated());
}

INSTANTIATE_TEST_SUITE_P(ButtonAndMenu, ExitCommand, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return row.param ? "Exit1" : "Button5";
                         });

// The colour is decided by the stream the row names, even where a plain path would name another:
// "x." of the host "payload." holds the executable, "x" beside it text.
TEST_F(MainWindow, TheRowColourComesFromTheRowsOwnStream) {
  SKIP_WITHOUT_BACKUP_READ();
  ASSERT_TRUE(volume.MakeDir(L"h"));
  ASSERT_TRUE(volume.WriteFile(L"h\\payload.", "x"));
  ASSERT_TRUE(volume.WriteStream(L"h\\payload.", L"x.", RealExecutable()));
  ASSERT_TRUE(volume.WriteStream(L"h\\payload.", L"x", "plain text"));
  Scan(volume.Path(L"h"));
  ASSERT_EQ(2, form->Lv.RowCount());
  for (int i = 0; i < 2; ++i) {
    const bool executable = form->Lv.Row(i).SubItems().at(0) == L"x.";
    EXPECT_EQ(executable ? L"Executable" : L"Unknown", form->Lv.Row(i).SubItems().at(2));
    EXPECT_EQ(executable ? forms::Rgb(255, 138, 138) : forms::kColorWhite,
              driver->PaintedRowColor(form->Lv, i))
        << Narrow(form->Lv.Row(i).SubItems().at(0));
  }
}

}  // namespace
}  // namespace tessaline::test
