#include "tests/forms/Conformance.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/Text.h"

namespace tessaline::test {
namespace {

using forms::SameTextIgnoringCase;
using forms::Utf8FromWide;
using Rows = std::vector<std::vector<std::wstring>>;

constexpr Color kLightRed = Rgb(255, 138, 138);

std::wstring Repeat(wchar_t c, std::size_t count) { return std::wstring(count, c); }

// A window manager frames, places and sizes a window some time after it is shown or changed:
// pumps until the frame and the client area have stood still for a while.
Rect SettledFrame(Application& app, Driver& driver, const Form& form) {
  auto look = [&] { return std::pair(form.FrameBounds(), driver.Inspect(form).clientOrigin); };
  auto last = look();
  for (int still = 0, round = 0; still < 10 && round < 300; ++round) {
    driver.Elapse(10);
    app.ProcessMessages();
    const auto now = look();
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return last.first;
}

}  // namespace

// Each change made through the model shows on the native control.
TEST_P(FormsConformance, PropertiesReachTheNativeControls) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  const int label1Width = f.Label1.Bounds().width;
  const int middleTop = d.Inspect(f.pnMiddle).bounds.top;
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"the form's caption and client size", [&] { f.SetCaption(L"Renamed \u00e9"); },
       [&] {
         EXPECT_EQ(d.Inspect(f).text, L"Renamed \u00e9");
         EXPECT_EQ(d.Inspect(f).bounds, (Rect{0, 0, 720, 440}));
       }},
      {"a button's caption", [&] { f.btnScan.SetCaption(L"Rescan"); },
       [&] { EXPECT_EQ(d.Inspect(f.btnScan).text, L"Rescan"); }},
      {"an edit box's text", [&] { f.edDir.SetText(L"D:\\Tools"); },
       [&] { EXPECT_EQ(d.Inspect(f.edDir).text, L"D:\\Tools"); }},
      {"a check box's state", [&] { f.cbRecurse.SetChecked(false); },
       [&] {
         EXPECT_FALSE(d.Inspect(f.cbRecurse).checked);
         EXPECT_TRUE(d.Inspect(f.cbIgnore).checked);
         EXPECT_EQ(d.Inspect(f.cbRecurse).text, L"Scan Sub Directories");
       }},
      {"an auto-sized label grows with its caption",
       [&] { f.Label1.SetCaption(L"Select the Folder to Scan for Streams:"); },
       [&] {
         EXPECT_EQ(d.Inspect(f.Label1).text, L"Select the Folder to Scan for Streams:");
         EXPECT_GT(f.Label1.Bounds().width, label1Width);
         EXPECT_EQ(d.Inspect(f.Label1).bounds, f.Label1.Bounds());
       }},
      {"a control's bounds", [&] { f.btnBrowse.SetBounds({400, 30, 120, 30}); },
       [&] { EXPECT_EQ(d.Inspect(f.btnBrowse).bounds, (Rect{400, 30, 120, 30})); }},
      {"a disabled panel disables what it holds", [&] { f.pnButtons.SetEnabled(false); },
       [&] {
         EXPECT_FALSE(d.Inspect(f.btnScan).enabled);
         EXPECT_TRUE(f.btnScan.Enabled());
         f.pnButtons.SetEnabled(true);
         app.ProcessMessages();
         EXPECT_TRUE(d.Inspect(f.btnScan).enabled);
         EXPECT_FALSE(d.Inspect(f.btnPause).enabled);
       }},
      {"a hidden band hides its controls and the others close up",
       [&] { f.pnInputs.SetVisible(false); },
       [&] {
         EXPECT_FALSE(d.Inspect(f.edDir).visible);
         EXPECT_EQ(d.Inspect(f.pnMiddle).bounds.top, middleTop - 98);
         f.pnInputs.SetVisible(true);
         app.ProcessMessages();
         EXPECT_TRUE(d.Inspect(f.edDir).visible);
         EXPECT_EQ(d.Inspect(f.pnMiddle).bounds.top, middleTop);
       }},
      {"a status panel's text", [&] { f.StatusBar1.SetPanelText(2, L"Streams Found: 3"); },
       [&] {
         EXPECT_EQ(d.PanelTexts(f.StatusBar1),
                   (std::vector<std::wstring>{L"Scan Status: Ready...",
                                              L"Elapsed Time: 00 hrs 00 mins 00 secs",
                                              L"Streams Found: 3"}));
       }},
      {"progress styles and positions",
       [&] {
         f.ProgressBar1.SetStyle(ProgressStyle::Normal);
         f.pbSmall.SetPosition(75);
       },
       [&] {
         EXPECT_EQ(d.Progress(f.ProgressBar1), (NativeProgress{0, 100, 0, false}));
         EXPECT_EQ(d.Progress(f.pbSmall), (NativeProgress{0, 100, 75, false}));
         f.ProgressBar1.SetStyle(ProgressStyle::Marquee);
         app.ProcessMessages();
         EXPECT_TRUE(d.Progress(f.ProgressBar1).marquee);
       }},
      {"the list's columns", [] {},
       [&] {
         EXPECT_EQ(d.Columns(f.Lv), (std::vector<NativeColumn>{{L"Filename", 245},
                                                               {L"Stream Name", 130},
                                                               {L"Stream Type", 90},
                                                               {L"Content Type", 90},
                                                               {L"Base Type", 70},
                                                               {L"Size", 60}}));
       }},
      {"the list's rows, a changed cell and the selection",
       [&] {
         FillSampleRows(f);
         f.Lv.SetSubItem(1, 4, L"8192");
         f.Lv.SetSelectedIndex(1);
       },
       [&] {
         EXPECT_EQ(d.Rows(f.Lv),
                   (Rows{{L"C:\\Data\\report.txt", L"Zone.Identifier", L"$DATA", L"Unknown",
                          L"File", L"26"},
                         {L"C:\\Data\\payload.bin", L"hidden.exe", L"$DATA", L"Executable",
                          L"File", L"8192"},
                         {L"C:\\Data\\Folder", L"notes", L"$DATA", L"Unknown", L"Folder",
                          L"12"}}));
         EXPECT_EQ(d.SelectedRow(f.Lv), 1);
         f.Lv.Clear();
         app.ProcessMessages();
         EXPECT_EQ(d.Rows(f.Lv), Rows{});
         EXPECT_EQ(d.SelectedRow(f.Lv), -1);
       }},
      {"menu captions, enabled and visible states",
       [&] {
         f.Properties1.SetCaption(L"Properties");
         f.Search1.SetEnabled(false);
         f.About1.SetVisible(false);
       },
       [&] {
         EXPECT_EQ(d.MenuItems(f.Menu),
                   (std::vector<NativeMenuItem>{{L"Properties", true, true},
                                                {L"-", true, true},
                                                {L"Search on Google", false, true},
                                                {L"-", true, true},
                                                {L"Delete Stream", true, true}}));
         EXPECT_EQ(d.SubmenuItems(f.File1),
                   (std::vector<NativeMenuItem>{{L"Open \"Extracts\" Folder", true, true},
                                                {L"Create File Alternate Data Stream", true, true},
                                                {L"-", true, true},
                                                {L"Exit", true, true}}));
         const auto help = d.SubmenuItems(f.Help1);
         ASSERT_EQ(help.size(), 1u);
         EXPECT_EQ(help[0].caption, L"About");
         EXPECT_FALSE(help[0].visible);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    app.ProcessMessages();
    c.check();
  }
}

// Input reaches a control only where a person could give it, and each native notification
// raises exactly one event.
TEST_P(FormsConformance, InputRaisesOneEventWhereThePlatformDeliversIt) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  FillSampleRows(f);
  auto logClick = [this](const char* name) { return [this, name](Component&) { Log(name); }; };
  f.btnScan.OnClick = logClick("btnScan");
  f.btnPause.OnClick = logClick("btnPause");
  f.btnBrowse.OnClick = logClick("btnBrowse");
  f.lnkHome.OnClick = logClick("lnkHome");
  f.imgLogo.OnClick = logClick("imgLogo");
  f.Exit1.OnClick = logClick("Exit1");
  f.OpenFolder1.OnClick = logClick("OpenFolder1");
  f.cbRecurse.OnClick = [&](Component&) {
    Log(std::string("cbRecurse ") + (f.cbRecurse.Checked() ? "on" : "off"));
  };
  f.edDir.OnChange = [&](Component&) { Log("edDir " + Utf8FromWide(f.edDir.Text())); };
  f.Lv.OnSelectItem = [&](Component&) {
    Log("Lv " + std::to_string(f.Lv.SelectedIndex()));
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> expected;
    std::function<void()> after = [] {};
  };
  const Case cases[] = {
      {"a button", [&] { d.Click(f.btnScan); }, {"btnScan"}},
      {"a disabled button", [&] { d.Click(f.btnPause); }, {}},
      {"a button on a hidden panel",
       [&] {
         f.pnInputs.SetVisible(false);
         d.Click(f.btnBrowse);
       },
       {},
       [&] { f.pnInputs.SetVisible(true); }},
      {"a button on a disabled form",
       [&] {
         f.SetEnabled(false);
         d.Click(f.btnScan);
       },
       {},
       [&] { f.SetEnabled(true); }},
      {"a check box toggles, then reports the click", [&] { d.Click(f.cbRecurse); },
       {"cbRecurse off"},
       [&] { EXPECT_FALSE(d.Inspect(f.cbRecurse).checked); }},
      {"typing into an edit box", [&] { d.TypeText(f.edDir, L"D:\\Data"); }, {"edDir D:\\Data"},
       [&] { EXPECT_EQ(f.edDir.Text(), L"D:\\Data"); }},
      {"a link label", [&] { d.Click(f.lnkHome); }, {"lnkHome"}},
      {"an image", [&] { d.Click(f.imgLogo); }, {"imgLogo"}},
      {"a click on a row selects it", [&] { d.ClickRow(f.Lv, 2); }, {"Lv 2"},
       [&] {
         EXPECT_EQ(f.Lv.SelectedIndex(), 2);
         EXPECT_EQ(d.SelectedRow(f.Lv), 2);
       }},
      {"a click on a column header changes nothing", [&] { d.ClickHeader(f.Lv, 0); }, {},
       [&] {
         EXPECT_EQ(d.Rows(f.Lv)[0][0], L"C:\\Data\\report.txt");
         EXPECT_EQ(d.Rows(f.Lv)[2][0], L"C:\\Data\\Folder");
       }},
      {"a main-menu item", [&] { d.ChooseMenuItem(f.Exit1); }, {"Exit1"}},
      {"a disabled main-menu item",
       [&] {
         f.OpenFolder1.SetEnabled(false);
         d.ChooseMenuItem(f.OpenFolder1);
       },
       {},
       [&] { f.OpenFolder1.SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    c.act();
    app.ProcessMessages();
    EXPECT_EQ(log, c.expected);
    c.after();
    app.ProcessMessages();
  }
}

// What a screen reader or an automation tool changes on the native controls reaches the model as
// the user's change: one event for each, and the model's own updates never come back as events.
TEST_P(FormsConformance, AssistiveChangesReachTheModelOnce) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  FillSampleRows(f);
  f.cbRecurse.OnClick = [&](Component&) {
    Log(std::string("cbRecurse ") + (f.cbRecurse.Checked() ? "on" : "off"));
  };
  f.edDir.OnChange = [&](Component&) { Log("edDir " + Utf8FromWide(f.edDir.Text())); };
  f.Exit1.OnClick = [&](Component&) { Log("Exit1"); };
  f.DeleteStream1.OnClick = [&](Component&) { Log("DeleteStream1"); };
  f.Menu.OnPopup = [&](Component&) { Log("OnPopup"); };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> expected;
    std::function<void()> check = [] {};
  };
  const Case cases[] = {
      {"a check box toggled", [&] { d.AssistToggle(f.cbRecurse); }, {"cbRecurse off"},
       [&] {
         EXPECT_FALSE(f.cbRecurse.Checked());
         EXPECT_FALSE(d.Inspect(f.cbRecurse).checked);
       }},
      {"and toggled back", [&] { d.AssistToggle(f.cbRecurse); }, {"cbRecurse on"},
       [&] { EXPECT_TRUE(f.cbRecurse.Checked()); }},
      {"the model's own change", [&] { f.cbRecurse.SetChecked(false); }, {},
       [&] {
         EXPECT_FALSE(d.Inspect(f.cbRecurse).checked);
         f.cbRecurse.SetChecked(true);
       }},
      {"an edit box's text set", [&] { d.AssistSetText(f.edDir, L"D:\\Tools"); },
       {"edDir D:\\Tools"}, [&] { EXPECT_EQ(f.edDir.Text(), L"D:\\Tools"); }},
      {"the model's own text, which raises its own event", [&] { f.edDir.SetText(L"E:\\"); },
       {"edDir E:\\"}, [&] { EXPECT_EQ(d.Inspect(f.edDir).text, L"E:\\"); }},
      {"a main-menu item chosen", [&] { d.AssistChoose(f.Exit1); }, {"Exit1"}},
      {"a popup item chosen",
       [&] {
         d.RightClick(f.Lv);
         d.Post([&] { d.AssistChoose(f.DeleteStream1); });
       },
       {"OnPopup", "DeleteStream1"}, [&] { EXPECT_FALSE(d.PopupShowing()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    c.act();
    app.ProcessMessages();
    EXPECT_EQ(log, c.expected);
    c.check();
    app.ProcessMessages();
  }
}

// A handler that pumps runs the pending handlers inside itself, and the pump returns once the
// queue is empty rather than waiting for more.
TEST_P(FormsConformance, ProcessMessagesRunsPendingHandlersInsideTheCaller) {
  SampleForm& f = ShowSample();
  f.btnScan.OnClick = [&](Component&) {
    Log("scan begins");
    driver.Click(f.btnStop);
    app.ProcessMessages();
    Log("scan ends");
  };
  f.btnStop.OnClick = [&](Component&) { Log("stop"); };
  driver.Click(f.btnScan);
  app.ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"scan begins", "stop", "scan ends"}));
}

// A modal window holds the handler that showed it until it closes; meanwhile the other windows
// take no input but timers keep ticking. The timer runs only while the window is up (started
// just before it shows, stopped at the third tick), so a slow machine cannot add or lose a tick.
TEST_P(FormsConformance, ModalWindowHoldsItsCallerWhileTimersTick) {
  SampleForm& f = ShowSample();
  DialogForm& dialog = app.CreateForm<DialogForm>();
  Driver& d = driver;
  int ticks = 0;
  bool returned = false;
  int result = -1;
  f.btnStop.OnClick = [&](Component&) { Log("stop"); };
  f.Timer1.SetInterval(20);
  f.Timer1.OnTimer = [&](Component&) {
    ++ticks;
    Log("tick");
    EXPECT_TRUE(d.Inspect(dialog).visible);
    EXPECT_FALSE(d.Inspect(f).enabled);
    if (ticks == 1) d.Click(f.btnStop);  // the main window is disabled: never delivered
    if (ticks == 3) {
      f.Timer1.SetEnabled(false);
      d.Click(dialog.btnOk);
    }
  };
  f.btnScan.OnClick = [&](Component&) {
    Log("before");
    f.Timer1.SetEnabled(true);
    result = dialog.ShowModal();
    Log("after");
    returned = true;
  };
  d.Click(f.btnScan);
  RunUntil("the modal window to close and its caller to return", [&] { return returned; });
  EXPECT_EQ(log, (std::vector<std::string>{"before", "tick", "tick", "tick", "after"}));
  EXPECT_EQ(result, kModalOk);
  EXPECT_FALSE(d.Inspect(dialog).visible);
  EXPECT_TRUE(d.Inspect(f).enabled);
  EXPECT_TRUE(f.Enabled());
}

// However long the thread does not pump, a timer delivers one tick, not one per period. On a
// real platform the pump itself takes time, during which the timer may fall due again, so a tick
// per whole period spent pumping is allowed on top; and Wine, on a loaded machine, has been seen
// to hand out a second tick at once. Twenty periods without pumping tell the two apart: a timer
// that kept one tick per period would deliver twenty.
TEST_P(FormsConformance, TimerHasAtMostOneTickPending) {
  SampleForm& f = ShowSample();
  constexpr int kInterval = 50;
  int ticks = 0;
  f.Timer1.OnTimer = [&](Component&) { ++ticks; };
  auto pumpAfter = [&](int idleMilliseconds) {
    driver.Elapse(idleMilliseconds);
    const int before = ticks;
    const auto start = std::chrono::steady_clock::now();
    app.ProcessMessages();
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return std::pair{ticks - before, 2 + static_cast<int>(spent.count() / kInterval)};
  };
  f.Timer1.SetInterval(kInterval);
  f.Timer1.SetEnabled(true);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "after starting" : "after the first tick");
    const auto [delivered, bound] = pumpAfter(20 * kInterval);
    EXPECT_GE(delivered, 1);
    EXPECT_LE(delivered, bound) << "twenty periods without pumping gave a tick each";
  }
  f.Timer1.SetEnabled(false);
  EXPECT_EQ(pumpAfter(5 * kInterval).first, 0) << "a stopped timer ticked";
}

// The row-paint hook colours the row it is called for, and the colour does not carry over to
// the rows painted after it.
TEST_P(FormsConformance, RowPaintHookColoursOnlyItsOwnRow) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  FillSampleRows(f);
  f.Lv.AddRow(L"C:\\Data\\tail.txt", {L"x", L"$DATA", L"Unknown", L"File", L"1"});
  std::vector<int> painted;
  bool colourExecutables = true;
  f.Lv.OnCustomDrawItem = [&](ListView& sender, const ListItem& item, RowState,
                              bool& defaultDraw) {
    painted.push_back(item.Index());
    EXPECT_TRUE(defaultDraw);
    if (colourExecutables && item.SubItems().at(2) == L"Executable")
      sender.Canvas().SetBrushColor(kLightRed);
  };
  f.Lv.Invalidate();
  app.ProcessMessages();
  const Color plain = d.PaintedRowColor(f.Lv, 0);
  EXPECT_NE(plain, kLightRed);
  EXPECT_EQ(d.PaintedRowColor(f.Lv, 1), kLightRed);
  EXPECT_EQ(d.PaintedRowColor(f.Lv, 2), plain);
  EXPECT_EQ(d.PaintedRowColor(f.Lv, 3), plain);
  for (int row = 0; row < 4; ++row)
    EXPECT_NE(std::find(painted.begin(), painted.end(), row), painted.end()) << "row " << row;
  // The colour is decided anew at every paint.
  colourExecutables = false;
  f.Lv.Invalidate();
  app.ProcessMessages();
  EXPECT_EQ(d.PaintedRowColor(f.Lv, 1), plain);
}

// The popup's OnPopup runs before the menu shows, so the states it sets are what the user sees;
// it opens on a right click and on the context-menu key.
TEST_P(FormsConformance, PopupRunsOnPopupBeforeShowing) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  FillSampleRows(f);
  bool showingDuringOnPopup = true;
  f.Menu.OnPopup = [&](Component&) {
    Log("OnPopup");
    showingDuringOnPopup = d.PopupShowing();
    f.Search1.SetEnabled(f.Lv.SelectedIndex() >= 0);
  };
  f.DeleteStream1.OnClick = [&](Component&) { Log("DeleteStream1"); };
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"right click", [&] { d.RightClick(f.Lv); }},
      {"context-menu key",
       [&] {
         f.Lv.SetFocus();
         d.PressKey(f.Lv, Key::ContextMenu);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    std::vector<NativeMenuItem> shown;
    c.open();
    d.Post([&] {
      Log(d.PopupShowing() ? "showing" : "not showing");
      shown = d.MenuItems(f.Menu);
      d.ClosePopup();
    });
    app.ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"OnPopup", "showing"}));
    EXPECT_FALSE(showingDuringOnPopup);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_FALSE(shown[2].enabled);
    EXPECT_FALSE(d.PopupShowing());
  }
  // Choosing an item closes the menu and then runs the item's click.
  log.clear();
  d.RightClick(f.Lv);
  d.Post([&] { d.ChooseMenuItem(f.DeleteStream1); });
  app.ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"OnPopup", "DeleteStream1"}));
  EXPECT_FALSE(d.PopupShowing());
}

// The list's caption search: whole captions only, ignoring letter case, the first match from
// row 0.
TEST_P(FormsConformance, FindCaptionMatchesWholeCaptionsIgnoringCase) {
  SampleForm& f = ShowSample();
  for (const wchar_t* caption : {L"C:\\Data\\Folder", L"C:\\Data\\Folder\\Sub",
                                 L"C:\\\u00c9tudes", L"C:\\Data\\folder"})
    f.Lv.AddRow(caption, {L"s", L"$DATA", L"Unknown", L"Folder", L"1"});
  app.ProcessMessages();
  struct Case {
    const wchar_t* query;
    int expected;
  };
  const Case cases[] = {
      {L"C:\\Data\\Folder", 0},      {L"c:\\data\\FOLDER", 0},    {L"C:\\Data\\Folder\\sub", 1},
      {L"C:\\Data\\Fold", -1},       {L"C:\\Data\\Folder\\", -1}, {L"Folder", -1},
      {L"c:\\\u00e9tudes", 2},       {L"", -1},                   {L"C:\\Data\\Folder\\Sub\\x", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.Lv.FindCaption(c.query), c.expected) << Utf8FromWide(c.query);
}

// Dropped names arrive in order; one longer than the 256-character drop buffer can hold is
// skipped, not cut.
TEST_P(FormsConformance, DropsDeliverNamesInOrderSkippingOverlongOnes) {
  SampleForm& f = ShowSample();
  std::vector<std::wstring> received;
  int drops = 0;
  f.OnDropFiles = [&](Component&, const std::vector<std::wstring>& names) {
    ++drops;
    received = names;
  };
  const std::wstring longest = L"C:\\" + Repeat(L'a', 252);    // 255 characters: fits
  const std::wstring tooLong = L"C:\\" + Repeat(L'b', 253);    // 256: no room for the NUL
  const std::wstring farTooLong = L"C:\\" + Repeat(L'c', 400);
  driver.DropFiles(f, {L"C:\\first", tooLong, longest, farTooLong, L"C:\\last dir"});
  app.ProcessMessages();
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(received, (std::vector<std::wstring>{L"C:\\first", longest, L"C:\\last dir"}));

  f.SetAcceptFiles(false);
  app.ProcessMessages();
  driver.DropFiles(f, {L"C:\\first"});
  app.ProcessMessages();
  EXPECT_EQ(drops, 1);
}

// Drops reach a form only while it is registered for them, and registering or withdrawing works
// on a form that is realised and showing already, as a creation handler does it.
TEST_P(FormsConformance, DropsReachOnlyAFormThatAcceptsFiles) {
  ShowSample();
  DialogForm& dialog = app.CreateForm<DialogForm>();
  ASSERT_FALSE(dialog.AcceptFiles());
  dialog.Show();
  app.ProcessMessages();
  std::vector<std::vector<std::wstring>> received;
  dialog.OnDropFiles = [&](Component&, const std::vector<std::wstring>& names) {
    received.push_back(names);
  };
  struct Case {
    const char* name;
    std::function<void()> before;
    bool delivered;
  };
  const Case cases[] = {
      {"never registered", [] {}, false},
      {"registered after realising", [&] { dialog.SetAcceptFiles(true); }, true},
      {"registered twice", [&] { dialog.SetAcceptFiles(true); }, true},
      {"withdrawn", [&] { dialog.SetAcceptFiles(false); }, false},
      {"registered again", [&] { dialog.SetAcceptFiles(true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received.clear();
    c.before();
    app.ProcessMessages();
    driver.DropFiles(dialog, {L"C:\\Data"});
    app.ProcessMessages();
    EXPECT_EQ(received, c.delivered ? std::vector<std::vector<std::wstring>>{{L"C:\\Data"}}
                                    : std::vector<std::vector<std::wstring>>{});
  }
}

// A message box has no owner: while it waits for an answer the main window stays enabled and
// its controls take clicks. Yes is the default button of a Yes/No box.
TEST_P(FormsConformance, MessageBoxWithoutOwnerLeavesTheMainWindowUsable) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  struct Case {
    unsigned flags;
    int press;
    int expected;
  };
  const Case cases[] = {
      {kMbTopmost | kMbSetForeground | kMbIconWarning | kMbYesNo, kIdNo, kIdNo},
      {kMbTopmost | kMbSetForeground | kMbIconWarning | kMbYesNo, Driver::kPressDefault, kIdYes},
      {kMbTopmost | kMbSetForeground | kMbIconWarning, Driver::kPressDefault, kIdOk},
      {kMbTopmost | kMbSetForeground | kMbIconInformation, kIdOk, kIdOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SCOPED_TRACE(c.press);
    log.clear();
    int answer = -1;
    bool enabledMeanwhile = false;
    std::optional<std::wstring> textMeanwhile;
    std::optional<MessageBoxRequest> boxMeanwhile;
    f.btnScan.OnClick = [&](Component&) {
      d.Click(f.btnStop);
      answer = app.ShowMessageBox(L"The folder does not exist.", L"Tessaline", c.flags);
      Log("answered");
    };
    f.btnStop.OnClick = [&](Component&) {
      Log("stop");
      enabledMeanwhile = d.Inspect(f).enabled;
      textMeanwhile = d.MessageBoxText();
      boxMeanwhile = d.ShownMessageBox();
      d.AnswerMessageBox(c.press);
    };
    d.Click(f.btnScan);
    RunUntil("the message box to be answered", [&] { return answer != -1; });
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "answered"}));
    EXPECT_TRUE(enabledMeanwhile);
    EXPECT_EQ(textMeanwhile, std::optional<std::wstring>(L"The folder does not exist."));
    EXPECT_EQ(boxMeanwhile,
              (MessageBoxRequest{L"The folder does not exist.", L"Tessaline", c.flags}));
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(d.MessageBoxText(), std::nullopt);
    EXPECT_EQ(d.ShownMessageBox(), std::nullopt);
  }
}

// The close box asks OnCloseQuery; a refusal keeps the window, and closing the main window ends
// the message loop.
TEST_P(FormsConformance, CloseBoxAsksCloseQueryAndEndsTheLoop) {
  SampleForm& f = ShowSample();
  int asked = 0;
  f.OnCloseQuery = [&](Component&, bool& canClose) {
    ++asked;
    canClose = asked >= 2;
  };
  driver.ClickCloseBox(f);
  app.ProcessMessages();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(driver.Inspect(f).visible);
  EXPECT_FALSE(app.Terminated());
  driver.ClickCloseBox(f);
  {
    const Deadline deadline("closing the main window to end the message loop");
    app.Run();  // returns once the main window has closed
  }
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(driver.Inspect(f).visible);
}

// Tab visits the focusable controls band by band in their tab order, skipping disabled ones.
TEST_P(FormsConformance, TabVisitsControlsInTabOrder) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  const std::vector<Control*> expected{&f.edMask,   &f.btnBrowse, &f.cbRecurse, &f.cbIgnore,
                                       &f.btnScan,  &f.btnStop,   &f.btnExport, &f.btnExit,
                                       &f.Lv,       &f.edDir};
  f.edDir.SetFocus();
  app.ProcessMessages();
  ASSERT_EQ(d.Focused(), &f.edDir);
  std::vector<std::string> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Control* focused = d.Focused();
    ASSERT_NE(focused, nullptr);
    d.PressKey(*focused, Key::Tab);
    app.ProcessMessages();
    visited.push_back(d.Focused() != nullptr ? d.Focused()->Name() : "(none)");
  }
  std::vector<std::string> names;
  for (Control* c : expected) names.push_back(c->Name());
  EXPECT_EQ(visited, names);
}

// A screen reader names each edit box after the label that names it, the label's caption as
// it is now; a control no label names has no name from one.
TEST_P(FormsConformance, EditBoxesTakeTheirNamesFromTheirLabels) {
  SampleForm& f = ShowSample();
  EXPECT_EQ(driver.AccessibleName(f.edDir), L"Select Folder to Scan:");
  EXPECT_EQ(driver.AccessibleName(f.edMask), L"File Mask:");
  f.Label2.SetCaption(L"Mask of file names:");
  app.ProcessMessages();
  EXPECT_EQ(driver.AccessibleName(f.edMask), L"Mask of file names:");
  EXPECT_EQ(driver.AccessibleName(f.btnBrowse), L"Browse");
}

// Resizing the window re-places the bands: the client band takes the change, right-anchored
// controls keep their distance to the right edge.
TEST_P(FormsConformance, ResizingKeepsBandsAndAnchors) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  const Rect list = d.Inspect(f.Lv).bounds;
  const Rect exit = d.Inspect(f.btnExit).bounds;
  const Rect status = d.Inspect(f.StatusBar1).bounds;
  d.ResizeClient(f, {820, 500});
  app.ProcessMessages();
  EXPECT_EQ(d.Inspect(f).bounds, (Rect{0, 0, 820, 500}));
  EXPECT_EQ(d.Inspect(f.Lv).bounds, (Rect{list.left, list.top, list.width + 100, list.height + 60}));
  EXPECT_EQ(d.Inspect(f.btnExit).bounds, (Rect{exit.left + 100, exit.top, exit.width, exit.height}));
  EXPECT_EQ(d.Inspect(f.StatusBar1).bounds,
            (Rect{status.left, status.top + 60, status.width + 100, status.height}));
  EXPECT_EQ(d.Inspect(f.Label1).bounds.left, 10);
}

// The file and folder dialogs give the chosen full path, with the default extension added to a
// name typed without one, or nothing when cancelled.
TEST_P(FormsConformance, DialogsReturnTheChosenPathOrNothing) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  ServiceSet& services = app.Services();
  const std::wstring file = scratch + L"\\report.log";
  const std::wstring root = scratch.substr(0, 3);
  struct Case {
    const char* name;
    std::function<std::optional<std::wstring>()> open;
    std::optional<std::wstring> answer;
    std::optional<std::wstring> expected;
    // What the dialog on screen reports it was opened with.
    std::function<void(const DialogRequest&)> check;
  };
  const OpenDialogOptions openOptions{&f, L"", L"", L"", L"Any File (*.*)|*.*", true};
  const SaveDialogOptions saveOptions{&f, L"Save file as...", scratch, L"AlternateDataStreams_Log",
                                      L"Log File (*.log)|*.log", L"log"};
  auto openFile = [&] { return services.openFile(openOptions); };
  auto saveFile = [&] { return services.saveFile(saveOptions); };
  auto browse = [&] { return services.browseFolder({root}); };
  auto isOpen = [&](const DialogRequest& shown) {
    EXPECT_EQ(shown.kind, DialogKind::Open);
    EXPECT_EQ(shown.open.owner, &f);
    EXPECT_EQ(shown.open.title, L"");
    EXPECT_EQ(shown.open.initialDir, L"");
    EXPECT_EQ(shown.open.fileName, L"");
    EXPECT_EQ(shown.open.filter, L"Any File (*.*)|*.*");
    EXPECT_TRUE(shown.open.fileMustExist);
  };
  auto isSave = [&](const DialogRequest& shown) {
    EXPECT_EQ(shown.kind, DialogKind::Save);
    EXPECT_EQ(shown.save.owner, &f);
    EXPECT_EQ(shown.save.title, L"Save file as...");
    EXPECT_EQ(shown.save.initialDir, scratch);
    EXPECT_EQ(shown.save.fileName, L"AlternateDataStreams_Log");
    EXPECT_EQ(shown.save.filter, L"Log File (*.log)|*.log");
    EXPECT_EQ(shown.save.defaultExt, L"log");
  };
  auto isFolder = [&](const DialogRequest& shown) {
    EXPECT_EQ(shown.kind, DialogKind::Folder);
    EXPECT_EQ(shown.folder.root, root);
  };
  const Case cases[] = {
      {"open, confirmed", openFile, file, file, isOpen},
      {"open, cancelled", openFile, std::nullopt, std::nullopt, isOpen},
      {"save, a name without extension", saveFile, scratch + L"\\new", scratch + L"\\new.log",
       isSave},
      {"save, cancelled", saveFile, std::nullopt, std::nullopt, isSave},
      {"folder, confirmed", browse, scratch, scratch, isFolder},
      {"folder, cancelled", browse, std::nullopt, std::nullopt, isFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool done = false;
    std::optional<DialogRequest> shown;
    std::optional<std::wstring> result = L"(not answered)";
    // A person looks every few milliseconds and answers once the dialog is on screen. A timer
    // ticks only when the queue is idle, and some dialogs show themselves only then.
    f.Timer1.SetInterval(20);
    f.Timer1.OnTimer = [&](Component&) {
      if (!d.DialogShowing()) return;
      f.Timer1.SetEnabled(false);
      shown = d.ShownDialog();
      d.AnswerDialog(c.answer);
    };
    f.btnScan.OnClick = [&](Component&) {
      f.Timer1.SetEnabled(true);
      result = c.open();
      done = true;
    };
    d.Click(f.btnScan);
    RunUntil(std::string("the dialog to be answered: ") + c.name, [&] { return done; });
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (result) {
      EXPECT_TRUE(SameTextIgnoringCase(*result, *c.expected)) << Utf8FromWide(*result);
    }
    EXPECT_FALSE(d.DialogShowing());
    EXPECT_FALSE(d.ShownDialog().has_value());
    ASSERT_TRUE(shown.has_value());
    c.check(*shown);
  }
}

// The inner border lies between the frame and the client area on every side: the client keeps
// its size and its controls their places, and the frame grows around it, also when the width
// changes on a window that is showing and when the user resizes it.
TEST_P(FormsConformance, InnerBorderInsetsTheClientArea) {
  SampleForm& f = ShowSample();
  Driver& d = driver;
  ASSERT_EQ(f.BorderWidth(), 2);
  auto insets = [&] {
    const Rect frame = SettledFrame(app, d, f);
    const NativeView view = d.Inspect(f);
    const Point o = view.clientOrigin;
    return Rect{o.x - frame.left, o.y - frame.top, frame.Right() - (o.x + view.bounds.width),
                frame.Bottom() - (o.y + view.bounds.height)};
  };
  const Rect two = insets();
  const Rect scan = d.Inspect(f.btnScan).bounds;
  f.SetBorderWidth(0);
  app.ProcessMessages();
  const Rect none = insets();
  EXPECT_EQ(two, (Rect{none.left + 2, none.top + 2, none.width + 2, none.height + 2}));
  f.SetBorderWidth(5);
  app.ProcessMessages();
  EXPECT_EQ(insets(), (Rect{none.left + 5, none.top + 5, none.width + 5, none.height + 5}));
  EXPECT_EQ(d.Inspect(f).bounds, (Rect{0, 0, 720, 440}));
  EXPECT_EQ(d.Inspect(f.btnScan).bounds, scan);
  d.ResizeClient(f, {800, 480});
  app.ProcessMessages();
  EXPECT_EQ(f.ClientSize(), (Size{800, 480}));
  EXPECT_EQ(d.Inspect(f).bounds, (Rect{0, 0, 800, 480}));
  EXPECT_EQ(insets(), (Rect{none.left + 5, none.top + 5, none.width + 5, none.height + 5}));
}

// Centred forms are centred by their outer frames, which a window manager may add only once a
// window is on screen: the desktop-centred main window, and a dialog centred over it.
TEST_P(FormsConformance, CentredFormsUseTheirOuterFrames) {
  SampleForm& f = ShowSample();
  auto settle = [&](const Form& form) { return SettledFrame(app, driver, form); };
  auto centredIn = [](const Rect& outer, const Rect& frame) {
    return Point{outer.left + (outer.width - frame.width) / 2,
                 outer.top + (outer.height - frame.height) / 2};
  };
  const Rect main = settle(f);
  EXPECT_EQ((Point{main.left, main.top}), centredIn(app.GetBackend().Desktop(), main));
  DialogForm& dialog = app.CreateForm<DialogForm>();
  dialog.Show();
  const Rect placed = settle(dialog);
  EXPECT_EQ((Point{placed.left, placed.top}), centredIn(main, placed));
}

// A form centred over its owner uses both outer frames and integer halves; a result left of or
// above the desktop is moved onto its edge.
TEST_P(FormsConformance, OwnerCentredPlacementIsClampedToTheDesktop) {
  SampleForm& f = ShowSample();
  DialogForm& dialog = app.CreateForm<DialogForm>();
  dialog.SetClientSize({900, 600});
  const Rect desktop = app.GetBackend().Desktop();
  struct Case {
    const char* name;
    Point mainAt;
  };
  const Case cases[] = {{"well inside", {desktop.left + 200, desktop.top + 150}},
                        {"near the top left corner", {desktop.left, desktop.top}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.MoveFrame(c.mainAt);
    const Rect main = SettledFrame(app, driver, f);
    dialog.Show();
    const Rect placed = SettledFrame(app, driver, dialog);
    const Point expected{
        std::max(main.left + (main.width - placed.width) / 2, desktop.left),
        std::max(main.top + (main.height - placed.height) / 2, desktop.top)};
    EXPECT_EQ((Point{placed.left, placed.top}), expected);
    dialog.Hide();
    app.ProcessMessages();
  }
}


}  // namespace tessaline::test
