// Scan, Pause/Resume, Stop, the clock and closing, through the main window's controls, with the
// walker running for real on an NTFS volume.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <tuple>

#include "scan/ScanFlags.h"
#include "tests/support/Skips.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/MessageFlags.h"

namespace tessaline::test {
namespace {

// What a person sees of the controls that change with the scan's phase.
struct Phase {
  bool scan, pause, stop, exportButton, inputs, timer, marquee;
  std::wstring pauseCaption, status;
  friend bool operator==(const Phase&, const Phase&) = default;
};

void PrintTo(const Phase& p, std::ostream* os) {
  *os << "{scan " << p.scan << ", pause " << p.pause << ", stop " << p.stop << ", export "
      << p.exportButton << ", inputs " << p.inputs << ", timer " << p.timer << ", marquee "
      << p.marquee << ", \"" << Narrow(p.pauseCaption) << "\", \"" << Narrow(p.status) << "\"}";
}

const Phase kIdle{true, false, false, false, true, false, false, L"Pause", L"Scan Status: Ready..."};
const Phase kScanning{false, true, true, false, false, true, true, L"Pause",
                      L"Scan Status: Scanning..."};
const Phase kPaused{false, true, true, false, false, true, false, L"Resume", L"Scan Status: Paused"};

// The process's current folder, for one scope (natively: a POSIX folder).
class InCurrentFolder {
 public:
  explicit InCurrentFolder(const std::string& folder) {
    EXPECT_NE(nullptr, getcwd(previous_, sizeof previous_));
    EXPECT_EQ(0, chdir(folder.c_str())) << folder;
  }
  ~InCurrentFolder() { EXPECT_EQ(0, chdir(previous_)); }
  InCurrentFolder(const InCurrentFolder&) = delete;
  InCurrentFolder& operator=(const InCurrentFolder&) = delete;

 private:
  char previous_[4096] = {};
};

class ScanControl : public MainWindow {
 protected:
  Phase Seen() {
    TForm1& f = *form;
    const bool inputs = driver->Inspect(f.edDir).enabled;
    // The inputs go together: any one of them out of step is a fault of its own.
    for (forms::Control* c : {static_cast<forms::Control*>(&f.Button2), static_cast<forms::Control*>(&f.edMask),
                              static_cast<forms::Control*>(&f.cbRecurse),
                              static_cast<forms::Control*>(&f.cbIgnoreZoneIdentifier)})
      EXPECT_EQ(inputs, driver->Inspect(*c).enabled) << c->Name();
    return {driver->Inspect(f.Button1).enabled,
            driver->Inspect(f.Button6).enabled,
            driver->Inspect(f.Button3).enabled,
            driver->Inspect(f.Button4).enabled,
            inputs,
            f.Timer1.Enabled(),
            driver->Progress(f.ProgressBar1).marquee,
            driver->Inspect(f.Button6).text,
            driver->PanelTexts(f.StatusBar1).at(0)};
  }
  std::wstring Panel(int index) { return driver->PanelTexts(form->StatusBar1).at(index); }

  // A folder with `files` files, each carrying one stream, so a scan has entries to pump between.
  std::wstring TreeWithStreams(int files) {
    EXPECT_TRUE(volume.MakeDir(L"tree"));
    for (int i = 0; i < files; ++i) {
      const std::wstring name = L"tree\\f" + std::to_wstring(i) + L".txt";
      EXPECT_TRUE(volume.WriteFile(name, "x"));
      EXPECT_TRUE(volume.WriteStream(name, L"note", "hidden"));
    }
    return volume.Path(L"tree");
  }
  std::wstring EmptyFolder() {
    EXPECT_TRUE(volume.MakeDir(L"empty"));
    return volume.Path(L"empty");
  }
};

TEST_F(ScanControl, EveryControlFollowsThePhase) {
  EXPECT_EQ(kIdle, Seen()) << "before the first scan";
  EXPECT_EQ(L"Elapsed Time: 00 hrs 00 mins 00 secs", Panel(1));
  EXPECT_EQ(L"Streams Found: 0", Panel(2));

  const std::wstring tree = TreeWithStreams(3);
  std::vector<Phase> during;
  int pumps = 0;
  form->onWalkerPump = [&] {
    ++pumps;
    if (pumps == 2) {
      during.push_back(Seen());
      driver->Click(form->Button6);  // Pause, handled by this very pump
    } else if (pumps == 3) {
      during.push_back(Seen());
      driver->Click(form->Button6);  // Resume
    } else if (pumps == 4) {
      during.push_back(Seen());
    }
  };
  Scan(tree);
  ASSERT_EQ(3u, during.size());
  EXPECT_EQ(kScanning, during[0]);
  EXPECT_EQ(kPaused, during[1]);
  EXPECT_EQ(kScanning, during[2]) << "after Resume";

  Phase completed = kIdle;
  completed.status = L"Scan Status: Completed";
  // Export only with rows; Wine's BackupRead is a stub, so a scan there lists none.
  completed.exportButton = !RunningUnderWine();
  EXPECT_EQ(completed, Seen());
  if (!LeaveOutUnderWine("Streams Found: 3", "its BackupRead is a stub, so no stream is listed")) {
    EXPECT_EQ(L"Streams Found: 3", Panel(2));
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ScanControl, ExportFollowsTheRowsOfTheLastScan) {
  SKIP_WITHOUT_BACKUP_READ();
  const std::wstring tree = TreeWithStreams(1);
  const std::wstring empty = EmptyFolder();
  Scan(tree);
  EXPECT_EQ(1, form->Lv.RowCount());
  EXPECT_TRUE(driver->Inspect(form->Button4).enabled);
  Scan(empty);
  EXPECT_EQ(0, form->Lv.RowCount());
  EXPECT_FALSE(driver->Inspect(form->Button4).enabled);
  EXPECT_EQ(L"Scan Status: Completed", Panel(0));
  EXPECT_EQ(L"Streams Found: 0", Panel(2));
}

TEST_F(ScanControl, RefusalsShowTheirMessageAndKeepThePreviousRows) {
  SKIP_WITHOUT_BACKUP_READ();
  const std::wstring tree = TreeWithStreams(2);
  Scan(tree);
  ASSERT_EQ(2, form->Lv.RowCount());
  const Phase before = Seen();
  const std::wstring clock = Panel(1);

  struct Case {
    std::wstring folder;
    const wchar_t* message;
  };
  const Case cases[] = {
      {L"", L"The folder does not exist."},
      {volume.Path(L"missing"), L"The folder does not exist."},
      {volume.Path(L"tree\\f0.txt"), L"The folder does not exist."},  // a file is no folder
      // C: is the Linux root, which is no NTFS volume.
      {L"C:\\", L"The drive selected is not NTFS."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.folder));
    boxes.clear();
    Scan(c.folder);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(c.message, boxes[0].text);
    EXPECT_EQ(L"Tessaline", boxes[0].caption);
    EXPECT_EQ(kMessageWarning, boxes[0].flags);
    EXPECT_EQ(2, form->Lv.RowCount());
    EXPECT_EQ(before, Seen());
    EXPECT_EQ(clock, Panel(1));
  }
}

#if !defined(_WIN32)
// The Linux port tells an NTFS drive mounted as a desktop mounts it (ntfs-3g without its Windows
// stream interface) from one that is not NTFS, names it and says what to type; the folder is
// not walked and the rows stay. A real non-NTFS folder keeps "not NTFS" (the table above).
TEST_F(ScanControl, AnNtfsDriveMountedWithoutTheStreamInterfaceGetsTheRemountCommand) {
  NtfsVolume desktop({.streams = "xattr"});
  ASSERT_TRUE(desktop.Ok());
  ASSERT_TRUE(desktop.MakeDir(L"Downloads"));
  const std::wstring point = Widen(desktop.PosixPath(L""));
  const std::wstring image = point.substr(0, point.rfind(L'/')) + L"/volume.img";
  const std::wstring expected =
      L"The volume " + point + L" (" + image +
      L") is NTFS, mounted without ntfs-3g's Windows stream interface, so its named streams "
      L"cannot be listed.\n\nTo list them, mount it again:\nsudo umount " + point +
      L"\nsudo mkdir -p " + point + L"\nsudo ntfs-3g -o streams_interface=windows " + image +
      L" " + point;
  for (const std::wstring& folder : {desktop.Root(), desktop.Path(L"Downloads")}) {
    SCOPED_TRACE(Narrow(folder));
    boxes.clear();
    const Phase before = Seen();
    Scan(folder);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(expected, boxes[0].text);
    EXPECT_EQ(kMessageWarning, boxes[0].flags);
    EXPECT_EQ(before, Seen());
  }
}
#endif

TEST_F(ScanControl, ABareDriveScansItsRootAndNotItsCurrentFolder) {
  SKIP_WITHOUT_BACKUP_READ();
  ASSERT_TRUE(volume.RootIsDriveRoot());
  const std::wstring tree = TreeWithStreams(2);
  ASSERT_TRUE(volume.WriteFile(L"top.txt", "t"));
  ASSERT_TRUE(volume.WriteStream(L"top.txt", L"s", "1"));
  const std::wstring drive = volume.Root().substr(0, 2);  // "N:"
  // The process stands in the tree, so Windows, and the layer, read "N:" as that folder.
  const InCurrentFolder inTree(volume.PosixPath(L"tree"));
  wchar_t full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameW(drive.c_str(), MAX_PATH, full, nullptr);
  ASSERT_EQ(tree, std::wstring(full, length));
  form->cbRecurse.SetChecked(false);
  for (const std::wstring& typed : {drive, drive + L"\\"}) {
    Scan(typed);
    ASSERT_EQ(1, form->Lv.RowCount()) << Narrow(typed);
    EXPECT_EQ(volume.Path(L"top.txt"), form->Lv.Row(0).Caption()) << Narrow(typed);
  }
}

TEST_F(ScanControl, PauseFreezesTheClockAndResumeContinuesIt) {
  const std::wstring tree = TreeWithStreams(2);
  std::vector<std::wstring> clock;
  int pumps = 0;
  bool resumed = false;
  form->onWalkerPump = [&] {
    ++pumps;
    if (pumps == 1) {
      driver->Elapse(1000);  // one tick, counted at this pump
    } else if (pumps == 2) {
      clock.push_back(Panel(1));
      driver->Click(form->Button6);  // Pause
    } else if (PauseRequested && pumps < 6) {
      driver->Elapse(1000);  // ticks while paused are not counted
    } else if (PauseRequested) {
      clock.push_back(Panel(1));
      driver->Click(form->Button6);  // Resume
      resumed = true;
    } else if (resumed) {
      resumed = false;
      driver->Elapse(1000);
    } else if (clock.size() == 2) {
      clock.push_back(Panel(1));
    }
  };
  Scan(tree);
  ASSERT_EQ(3u, clock.size());
  EXPECT_EQ(L"Elapsed Time: 00 hrs 00 mins 01 secs", clock[0]);
  EXPECT_EQ(L"Elapsed Time: 00 hrs 00 mins 01 secs", clock[1]) << "paused";
  EXPECT_EQ(L"Elapsed Time: 00 hrs 00 mins 02 secs", clock[2]) << "resumed";
  EXPECT_FALSE(form->Timer1.Enabled());

  // A new scan starts the clock again from zero.
  form->onWalkerPump = [&] { clock.push_back(Panel(1)); };
  Scan(tree);
  EXPECT_EQ(L"Elapsed Time: 00 hrs 00 mins 00 secs", clock[3]);
}

TEST_F(ScanControl, StopKeepsTheRowsSoFarEvenWhilePaused) {
  SKIP_WITHOUT_BACKUP_READ();
  const std::wstring tree = TreeWithStreams(6);
  for (const bool pauseFirst : {false, true}) {
    SCOPED_TRACE(pauseFirst ? "stop while paused" : "stop while scanning");
    int rowsAtStop = -1;
    form->onWalkerPump = [&] {
      if (rowsAtStop >= 0 || form->Lv.RowCount() < 2) return;
      if (pauseFirst && !PauseRequested) {
        driver->Click(form->Button6);
        return;
      }
      rowsAtStop = form->Lv.RowCount();
      driver->Click(form->Button3);
    };
    Scan(tree);
    EXPECT_EQ(L"Scan Status: Stopped", Panel(0));
    // The entry in hand finishes its streams (one each here); nothing after it is listed.
    EXPECT_LE(form->Lv.RowCount(), rowsAtStop + 1);
    EXPECT_LT(form->Lv.RowCount(), 6);
    Phase stopped = kIdle;
    stopped.status = L"Scan Status: Stopped";
    stopped.exportButton = true;
    EXPECT_EQ(stopped, Seen()) << "Pause caption back, flags cleared";
    EXPECT_FALSE(StopRequested);
    EXPECT_FALSE(PauseRequested);
  }
}

// One window per row: the application's Terminated() is set once and never cleared, so a row
// after the first would only see what the first one did.
class ClosingDuringAScan : public ScanControl, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosingDuringAScan, StopsItAndEndsTheProgram) {
  SKIP_WITHOUT_BACKUP_READ();
  const bool pauseFirst = GetParam();
  const std::wstring tree = TreeWithStreams(6);
  bool closed = false;
  form->Show();
  ASSERT_FALSE(app->Terminated());
  form->onWalkerPump = [&] {
    if (closed || form->Lv.RowCount() < 2) return;
    if (pauseFirst && !PauseRequested) {
      driver->Click(form->Button6);
      return;
    }
    closed = true;
    driver->ClickCloseBox(*form);
  };
  Scan(tree);
  EXPECT_TRUE(closed);
  EXPECT_EQ(L"Scan Status: Stopped", Panel(0));
  EXPECT_LT(form->Lv.RowCount(), 6);
  EXPECT_TRUE(app->Terminated()) << "the main window closed: the message loop ends";
  EXPECT_FALSE(form->IsShowing());
}

INSTANTIATE_TEST_SUITE_P(ScanningAndPaused, ClosingDuringAScan, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return row.param ? "WhilePaused" : "WhileScanning";
                         });

TEST(FormatElapsedTime, ReadsSecondsAsATimeOfDay) {
  const std::tuple<std::int32_t, const wchar_t*> cases[] = {
      {0, L"00 hrs 00 mins 00 secs"},
      {59, L"00 hrs 00 mins 59 secs"},
      {3725, L"01 hrs 02 mins 05 secs"},
      {86399, L"23 hrs 59 mins 59 secs"},
      {86400, L"00 hrs 00 mins 00 secs"},
      {90061, L"01 hrs 01 mins 01 secs"},
      {25 * 3600, L"01 hrs 00 mins 00 secs"},
      {INT32_MAX, L"03 hrs 14 mins 07 secs"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(text, FormatElapsedTime(seconds)) << seconds;
}

}  // namespace
}  // namespace tessaline::test
