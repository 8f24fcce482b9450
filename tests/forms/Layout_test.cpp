// The layout loader and the alignment it feeds, over the headless backend.
#include <gtest/gtest.h>

#include <string>

#include "forms/Layout.h"
#include "forms/headless/HeadlessBackend.h"
#include "forms/headless/HeadlessDriver.h"
#include "sample_resources.h"
#include "tests/forms/SampleForm.h"

namespace tessaline::test {
namespace {

std::unique_ptr<Application> HeadlessApp() {
  return std::make_unique<Application>(std::make_unique<HeadlessBackend>());
}

class TinyForm : public Form {
 public:
  explicit TinyForm(Application& app) : Form(app, "Tiny") {}
  Panel p1{*this, "p1"};
  Panel p2{*this, "p2"};
  Panel p3{*this, "p3"};
  Panel p4{*this, "p4"};
  Panel p5{*this, "p5"};
  Panel p6{*this, "p6"};
  Panel p7{*this, "p7"};
  Button b1{*this, "b1"};
  Button b2{*this, "b2"};
  Label l1{*this, "l1"};
  Image img{*this, "img"};
  ProgressBar pb{*this, "pb"};
  Timer t1{*this, "t1"};
  MainMenu m1{*this, "m1"};
  MenuItem i1{*this, "i1"};
  PopupMenu pm1{*this, "pm1"};
};

TEST(Layout, SampleLayoutBuildsTheWindow) {
  auto app = HeadlessApp();
  SampleForm& f = app->CreateForm<SampleForm>();
  EXPECT_EQ(f.Caption(), L"Forms sample");
  EXPECT_EQ(f.ClientSize(), (Size{720, 440}));
  EXPECT_EQ(f.BorderWidth(), 2);
  EXPECT_EQ(f.Position(), FormPosition::DesktopCenter);
  EXPECT_TRUE(f.AcceptFiles());
  EXPECT_FALSE(f.Icon().empty());
  EXPECT_EQ(f.MenuBar(), &f.MainMenu1);
  // Top bands downwards, bottom bands upwards from the last listed, the client band between.
  const std::pair<Control*, Rect> bands[] = {
      {&f.bvTop, {0, 0, 720, 2}},         {&f.pnBanner, {0, 2, 720, 44}},
      {&f.bvBanner, {0, 46, 720, 2}},     {&f.pnInputs, {0, 48, 720, 98}},
      {&f.StatusBar1, {0, 421, 720, 19}}, {&f.pnSpacer, {0, 413, 720, 8}},
      {&f.pnProgress, {0, 387, 720, 26}}, {&f.pnButtons, {0, 330, 720, 57}},
      {&f.pnMiddle, {0, 146, 720, 184}},  {&f.Lv, {10, 0, 700, 184}},
      {&f.ProgressBar1, {11, 0, 698, 26}}, {&f.pnProgressRight, {709, 0, 11, 26}},
  };
  for (const auto& [control, bounds] : bands) EXPECT_EQ(control->Bounds(), bounds) << control->Name();
  EXPECT_EQ(f.edDir.Parent(), &f.pnInputs);
  EXPECT_EQ(f.edDir.Text(), L"C:\\");
  EXPECT_EQ(f.Label1.Bounds().left, 10);
  EXPECT_TRUE(f.cbRecurse.Checked());
  EXPECT_FALSE(f.btnPause.Enabled());
  EXPECT_EQ(f.pnBanner.BackgroundColor(), kColorWhite);
  EXPECT_EQ(f.imgLogo.BackgroundColor(), kColorWhite);
  EXPECT_EQ(f.pnInputs.BackgroundColor(), kColorButtonFace);
  EXPECT_FALSE(f.imgLogo.Picture().empty());
  EXPECT_EQ(f.imgLogo.MouseCursor(), Cursor::HandPoint);
  const Font& link = f.lnkHome.EffectiveFont();
  EXPECT_TRUE(link.bold && link.underline);
  EXPECT_EQ(link.color, kColorNavy);
  EXPECT_EQ(link.name, L"Tahoma");
  EXPECT_EQ(f.lblTitle.EffectiveFont().height, 13);
  EXPECT_EQ(f.Label2.EffectiveFont(), Font{});
  EXPECT_EQ(f.Lv.Popup(), &f.Menu);
  EXPECT_TRUE(f.Lv.GridLines() && f.Lv.RowSelect());
  EXPECT_EQ(f.StatusBar1.Panels().size(), 3u);
  EXPECT_EQ(f.ProgressBar1.Style(), ProgressStyle::Marquee);
  EXPECT_EQ(f.pbSmall.Position(), 40);
  EXPECT_EQ(f.Timer1.Interval(), 1000);
  EXPECT_FALSE(f.Timer1.Enabled());
  EXPECT_EQ(f.OpenFolder1.Caption(), L"Open \"Extracts\" Folder");
  EXPECT_TRUE(f.N1.IsSeparator());
  EXPECT_EQ(f.N1.ParentItem(), &f.File1);
  EXPECT_EQ(f.DeleteStream1.Root(), &f.Menu);
  std::vector<std::string> tab;
  for (Control* c : f.TabSequence()) tab.push_back(c->Name());
  EXPECT_EQ(tab, (std::vector<std::string>{"edDir", "edMask", "btnBrowse", "cbRecurse", "cbIgnore",
                                           "btnScan", "btnStop", "btnExport", "btnExit",
                                           "btnPause", "Lv"}));
}

TEST(Layout, ErrorsNameTheLineAndTheReason) {
  const Resource pictures[] = {{"dot.png", {}}};
  struct Case {
    const char* text;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"", 0, "exactly one form"},
      {"# nothing but a comment\n", 0, "exactly one form"},
      {"form Tiny\nform Tiny\n", 2, "exactly one form"},
      {"form Other\n", 1, "this layout is for Other, not Tiny"},
      {"button b1\n", 1, "must begin with: form <Name>"},
      {"form Tiny\n  button nosuch\n", 2, "Tiny has no member nosuch"},
      {"form Tiny\n  panel b1\n", 2, "b1 is a button, not a panel"},
      {"form Tiny\n  button b1\n  button b1\n", 3, "b1 appears twice"},
      {"form Tiny\n  button b1\n    colour red\n", 3, "button b1 has no property 'colour'"},
      {"form Tiny\n  bounds 0 0 10 10\n", 2, "form Tiny has no property 'bounds'"},
      {"form Tiny\n  button b1\n    bounds 1 2 3\n", 3, "bounds takes 4 arguments"},
      {"form Tiny\n  button b1\n    width ten\n", 3, "'ten' is not a whole number"},
      {"form Tiny\n  button b1\n    caption Scan\n", 3, "in double quotes"},
      {"form Tiny\n  button b1\n    caption \"Scan\n", 3, "closing quote"},
      {"form Tiny\n  caption \"a\\q\"\n", 2, "may follow a backslash"},
      {"form Tiny\n  button b1\n    align middle\n", 3, "'middle' is not one of its choices"},
      {"form Tiny\n  button b1\n      width 10\n", 3, "more than one level"},
      {"form Tiny\n   button b1\n", 2, "multiple of two"},
      {"form Tiny\n\tbutton b1\n", 2, "tabs"},
      {"form Tiny\n  button b1\n    caption \"x\"\n      width 3\n", 4,
       "only components may hold indented lines"},
      {"form Tiny\n  button b1\n    label l1\n", 3, "controls belong in the form or in a panel"},
      {"form Tiny\n  mainmenu m1\n    button b1\n", 3, "controls belong in the form or in a panel"},
      {"form Tiny\n  panel p1\n    timer t1\n", 3, "t1 belongs directly under the form"},
      {"form Tiny\n  item i1\n", 2, "menu items belong in a menu or an item"},
      {"form Tiny\n  button b1\n    popup m1\n", 3, "m1 is not a popup menu of Tiny"},
      {"form Tiny\n  label l1\n    focus t1\n", 3, "t1 is not a control of Tiny that a label can name"},
      {"form Tiny\n  label l1\n    focus p1\n", 3, "p1 is not a control of Tiny that a label can name"},
      {"form Tiny\n  image img\n    picture \"none.png\"\n", 3, "no resource named none.png"},
      {"form Tiny\n  progressbar pb\n    range 5 1\n", 3, "the minimum exceeds the maximum"},
      {"form Tiny\n  border-width -1\n", 2, "border-width cannot be negative"},
  };
  for (const Case& c : cases) {
    auto app = HeadlessApp();
    TinyForm form(*app);
    const auto error = ApplyLayout(form, c.text, pictures);
    ASSERT_TRUE(error.has_value()) << c.text;
    EXPECT_EQ(error->line, c.line) << c.text;
    EXPECT_NE(error->message.find(c.reason), std::string::npos)
        << c.text << "\ngave: " << error->message;
  }
}

// Bands stack in the order listed, the last bottom band on the bottom edge; what remains goes to
// the client band; controls that are not
// aligned keep the distances their anchors name.
TEST(Layout, AlignmentStacksBandsAndAnchorsFollowTheParent) {
  auto app = HeadlessApp();
  TinyForm form(*app);
  const auto error = ApplyLayout(form, R"(form Tiny
  client 200 100
  panel p1
    align top
    height 10
  panel p2
    align bottom
    height 5
  panel p3
    align top
    height 20
  panel p4
    align bottom
    height 7
  panel p5
    align left
    width 30
  panel p6
    align right
    width 40
  panel p7
    align client
  button b1
    bounds 150 60 40 20
    anchors right bottom
  button b2
    bounds 10 60 180 20
    anchors left right
)");
  ASSERT_FALSE(error.has_value()) << error->message;
  struct Case {
    Size client;
    Rect p1, p3, p4, p2, p5, p6, p7, b1, b2;
  };
  const Case cases[] = {
      {{200, 100}, {0, 0, 200, 10}, {0, 10, 200, 20}, {0, 93, 200, 7}, {0, 88, 200, 5},
       {0, 30, 30, 58}, {160, 30, 40, 58}, {30, 30, 130, 58}, {150, 60, 40, 20},
       {10, 60, 180, 20}},
      {{300, 150}, {0, 0, 300, 10}, {0, 10, 300, 20}, {0, 143, 300, 7}, {0, 138, 300, 5},
       {0, 30, 30, 108}, {260, 30, 40, 108}, {30, 30, 230, 108}, {250, 110, 40, 20},
       {10, 60, 280, 20}},
      // Smaller than the bands need: the client band shrinks to nothing, never below.
      {{60, 40}, {0, 0, 60, 10}, {0, 10, 60, 20}, {0, 33, 60, 7}, {0, 28, 60, 5},
       {0, 30, 30, 0}, {20, 30, 40, 0}, {30, 30, 0, 0}, {10, 0, 40, 20}, {10, 60, 40, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.client.width << "x" << c.client.height);
    form.SetClientSize(c.client);
    EXPECT_EQ(form.p1.Bounds(), c.p1);
    EXPECT_EQ(form.p3.Bounds(), c.p3);
    EXPECT_EQ(form.p4.Bounds(), c.p4);
    EXPECT_EQ(form.p2.Bounds(), c.p2);
    EXPECT_EQ(form.p5.Bounds(), c.p5);
    EXPECT_EQ(form.p6.Bounds(), c.p6);
    EXPECT_EQ(form.p7.Bounds(), c.p7);
    EXPECT_EQ(form.b1.Bounds(), c.b1);
    EXPECT_EQ(form.b2.Bounds(), c.b2);
  }
}

}  // namespace
}  // namespace tessaline::test
