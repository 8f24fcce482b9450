// The About box over the headless backend: its layout as the description gives it, and what its
// four links hand to the shell, which records them here instead of opening anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/headless/HeadlessBackend.h"
#include "forms/headless/HeadlessDriver.h"
#include "platform/uFuncUtils.h"
#include "tests/support/NtfsVolume.h"
#include "ui/ShellCommands.h"
#include "ui/uFrmAbout.h"

namespace tessaline::test {
namespace {

using namespace tessaline::forms;

// Each test gets its own application and About form over a headless backend, with shellOpen
// replaced by a recorder that appends to opened. The form is created but stays hidden, so a test
// that clicks or measures controls first calls Show and ProcessMessages.
class AboutBoxTest : public ::testing::Test {
 protected:
  AboutBoxTest() {
    auto backend = std::make_unique<HeadlessBackend>();
    // The driver takes the backend by reference, so it is made before ownership passes to the
    // application. Moving the unique_ptr leaves the object where it is, and the driver's reference
    // stays good.
    driver = std::make_unique<HeadlessDriver>(*backend);
    app = std::make_unique<Application>(std::move(backend));
    // The target arrives as a view, so emplace_back builds an owning string from it: the text must
    // last until the test compares it, after the call has ended.
    app->Services().shellOpen = [this](std::wstring_view target) { opened.emplace_back(target); };
    about = &app->CreateForm<TFrmAbout>();
  }
  ~AboutBoxTest() override {
    // The program folder lives outside the fixture. Putting back the program's own here covers a
    // test that an ASSERT ended early; otherwise a folder set by one test would reach the next in
    // the same process.
    SetProgramFolder(std::nullopt);
    // The application must go before the members do. In their reverse order opened would be
    // destroyed first, while the application still held a callback that writes to it.
    app.reset();
  }

  // Pumps the messages after the click, so that the handler has run before the caller looks at
  // opened.
  void Click(Control& control) {
    driver->Click(control);
    app->ProcessMessages();
  }

  std::unique_ptr<HeadlessDriver> driver;
  std::unique_ptr<Application> app;
  TFrmAbout* about = nullptr;
  std::vector<std::wstring> opened;
};

// The defaults stand for "no PNG header read". Zero is a valid PNG colour type, so the type starts
// at -1 instead.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colourType = -1;  // 6: red, green, blue and alpha
};

// Reads the header at fixed offsets: 8 bytes of signature, 4 of chunk length and 4 of chunk type
// put the width at 16, the height at 20, the bit depth at 24 and the colour type at 25. The chunk
// type itself is not compared.
PngHeader ReadPngHeader(std::span<const unsigned char> png) {
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PngHeader header;
  // The size is tested first, so neither the signature comparison nor the read of byte 25 runs
  // past a short picture. Such input returns the default header, which then fails the caller's
  // comparisons instead of crashing the test.
  if (png.size() < 26 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
    return header;
  // PNG stores numbers with the high byte first: the bytes 00 00 01 18 give 0x118, a width of 280.
  // Each byte is widened to 32 unsigned bits before its shift, since a shift by 24 in a signed int
  // could reach the sign bit.
  auto big = [&](std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
           (std::uint32_t{png[at + 2]} << 8) | std::uint32_t{png[at + 3]};
  };
  header.width = big(16);
  header.height = big(20);
  header.colourType = png[25];
  return header;
}

TEST_F(AboutBoxTest, WindowIsAFixedBoxWithOnlyACloseBox) {
  EXPECT_EQ(about->Caption(), L"About");
  EXPECT_EQ(about->ClientSize(), (Size{464, 298}));
  EXPECT_EQ(about->Border(), BorderStyle::Single);
  // The whole set is compared, so a minimise or maximise icon added beside the system menu would
  // fail here.
  EXPECT_EQ(about->Icons(), kIconSystemMenu);
  EXPECT_EQ(about->BackgroundColor(), kColorButtonFace);
  EXPECT_EQ(about->EffectiveFont().name, L"Tahoma");
  EXPECT_EQ(about->EffectiveFont().height, 11);
  EXPECT_FALSE(about->IsShowing()) << "created hidden";
}

TEST_F(AboutBoxTest, ControlsStandWhereTheLayoutPutsThem) {
  about->Show();
  app->ProcessMessages();
  struct Case {
    Control* control;
    Rect bounds;  // left and top always; width and height where the layout fixes them
    bool fixedSize;
  };
  // The strips at the top meet without a gap: Bevel2 fills rows 0 and 1, Panel1 starts at 2 and is
  // 53 high, and Bevel3 follows at 2 + 53 = 55. A change to one height moves those below it.
  const Case cases[] = {
      {&about->Bevel2, {0, 0, 464, 2}, true},
      {&about->Panel1, {0, 2, 464, 53}, true},
      {&about->Image1, {42, 16, 154, 31}, true},
      {&about->Bevel3, {0, 55, 464, 2}, true},
      {&about->Label1, {42, 80, 0, 0}, false},
      {&about->Label7, {42, 111, 0, 0}, false},
      {&about->Label2, {42, 139, 0, 0}, false},
      {&about->Label3, {42, 166, 0, 0}, false},
      {&about->Label4, {42, 195, 0, 0}, false},
      {&about->imgFacebookLike, {42, 231, 36, 33}, true},
      {&about->imgTweet, {93, 231, 36, 33}, true},
  };
  for (const Case& c : cases) {
    // The bounds come from the driver's view of the control, not from the form's own fields, which
    // is why the form had to be shown and its messages handled first.
    const NativeView view = driver->Inspect(*c.control);
    SCOPED_TRACE(c.control->Name());
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.bounds.left, c.bounds.left);
    EXPECT_EQ(view.bounds.top, c.bounds.top);
    // The labels carry 0 for width and height in the table. Those zeros are never compared; a
    // label only has to be wider than nothing.
    if (c.fixedSize) {
      EXPECT_EQ(view.bounds.width, c.bounds.width);
      EXPECT_EQ(view.bounds.height, c.bounds.height);
    } else {
      EXPECT_GT(view.bounds.width, 0) << "labels size themselves to their text";
    }
  }
  EXPECT_EQ(about->Image1.Parent(), &about->Panel1);
}

TEST_F(AboutBoxTest, TextsFontsColoursAndCursors) {
  struct Case {
    Label* label;
    std::wstring caption;
    int height;
    bool underline;
    Color colour;
    Cursor cursor;
  };
  const Case cases[] = {
      {&about->Label1, L"Tessaline", 13, false, kColorWindowText, Cursor::Default},
      {&about->Label7, L"Version 1.1.0.0 (12 January 2016)", 11, false, kColorWindowText,
       Cursor::Default},
      {&about->Label2, L"Copyright \u00A9 2026 Tessaline Developers", 11, false, kColorWindowText,
       Cursor::Default},
      {&about->Label3, L"https://www.example.com/tessaline/", 11, true, kColorNavy, Cursor::HandPoint},
      {&about->Label4, L"End User License Agreement", 11, true, kColorNavy, Cursor::HandPoint},
  };
  // The font name and the bold style are the same for all five labels, so they are checked here
  // and not kept in the table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label->Name());
    const Font& font = c.label->EffectiveFont();
    EXPECT_EQ(c.label->Caption(), c.caption);
    EXPECT_EQ(font.name, L"Tahoma");
    EXPECT_EQ(font.height, c.height);
    EXPECT_TRUE(font.bold);
    EXPECT_EQ(font.underline, c.underline);
    EXPECT_EQ(font.color, c.colour);
    EXPECT_EQ(c.label->MouseCursor(), c.cursor);
  }
  EXPECT_EQ(about->Panel1.BackgroundColor(), kColorWhite);
  EXPECT_EQ(about->imgFacebookLike.MouseCursor(), Cursor::HandPoint);
  EXPECT_EQ(about->imgTweet.MouseCursor(), Cursor::HandPoint);
  // Image1 is a plain picture, so it keeps the default cursor, unlike the two pictures above that
  // act as links.
  EXPECT_EQ(about->Image1.MouseCursor(), Cursor::Default);
}

TEST_F(AboutBoxTest, PicturesArePngWithAlphaOfTheirSizes) {
  struct Case {
    Image* image;
    std::uint32_t width;
    std::uint32_t height;
  };
  // These are the pixels stored in the pictures, not the sizes of the controls: Image1 holds 280
  // by 19 pixels in a control of 154 by 31, and the two link pictures hold 32 by 32 in 36 by 33.
  const Case cases[] = {
      {&about->Image1, 280, 19},
      {&about->imgFacebookLike, 32, 32},
      {&about->imgTweet, 32, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image->Name());
    const PngHeader header = ReadPngHeader(c.image->Picture());
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.colourType, 6);
  }
}

TEST_F(AboutBoxTest, WebLinksOpenTheirAddressesWithTheShell) {
  about->Show();
  app->ProcessMessages();
  struct Case {
    Control* control;
    std::wstring address;
  };
  // Placeholders under a domain reserved for documentation, until the project has pages of its own.
  const Case cases[] = {
      {&about->Label3, L"https://www.example.com/tessaline/"},
      {&about->imgFacebookLike, L"https://www.example.com/tessaline/facebook"},
      {&about->imgTweet, L"https://www.example.com/tessaline/twitter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->Name());
    // Emptied before each click, so the comparison below covers that click alone.
    opened.clear();
    Click(*c.control);
    // Comparing the whole list fails on a click that opens nothing, on a second opening and on a
    // wrong address alike.
    EXPECT_EQ(opened, std::vector<std::wstring>{c.address});
  }
}

TEST_F(AboutBoxTest, AShellThatThrowsEndsTheCommandQuietly) {
  about->Show();
  app->ProcessMessages();
  // Takes the place of the fixture's recorder for this test, so the exception starts inside the
  // click handler. Unless it is caught on the way, it leaves through Click.
  app->Services().shellOpen = [](std::wstring_view) -> void {
    throw std::runtime_error("shell extension failed");
  };
  EXPECT_NO_THROW(Click(about->Label3));
  EXPECT_NO_THROW(Click(about->imgTweet));
  EXPECT_TRUE(about->IsShowing());
}

// The licence link looks "Eula.txt" up in the program folder: folders on an NTFS volume, the real
// program folder beside which the build puts EULA.txt, and none at all.
TEST_F(AboutBoxTest, LicenceLinkOpensEulaOnlyWhenTheFileIsThere) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"with"));
  ASSERT_TRUE(volume.WriteFile(L"with\\EULA.txt", "MIT License\n"));
  ASSERT_TRUE(volume.MakeDir(L"without"));
  ASSERT_TRUE(volume.WriteFile(L"without\\Changelog.txt", "changes\n"));
  ASSERT_TRUE(volume.MakeDir(L"folder"));
  // A folder that bears the very name looked up: a check that the name exists would accept it, a
  // check for a file must not.
  ASSERT_TRUE(volume.MakeDir(L"folder\\Eula.txt"));
  // An installed package: the program in bin, the licence with the other documents.
  for (const wchar_t* folder : {L"usr", L"usr\\bin", L"usr\\share", L"usr\\share\\doc",
                                L"usr\\share\\doc\\tessaline"})
    ASSERT_TRUE(volume.MakeDir(folder));
  ASSERT_TRUE(volume.WriteFile(L"usr\\share\\doc\\tessaline\\EULA.txt", "MIT License\n"));
  const std::wstring program = GetProgramFolder();
  ASSERT_FALSE(program.empty());
  ASSERT_TRUE(FileExists(program + L"EULA.txt")) << "the build copies res/EULA.txt here";
  // An empty folder would make "Eula.txt" a name in the current folder, which may hold anything:
  // here it does, since CTest runs the test in its build folder, beside the copied licence.
  ASSERT_TRUE(FileExists(L"Eula.txt")) << "run the test from its build folder, as CTest does";
  about->Show();
  app->ProcessMessages();

  struct Case {
    const char* what;
    // An empty string is not the same as nothing here: it says that there is no program folder at
    // all.
    std::optional<std::wstring> folder;  // nothing: the program's own
    std::vector<std::wstring> opened;
  };
  // The folders end in a backslash because the file name is joined straight on: "with\" and
  // "Eula.txt" give "with\Eula.txt". The program's own folder has the same form, as the check of
  // program + "EULA.txt" above relies on.
  const Case cases[] = {
      // "EULA.txt" answers to "Eula.txt", as on Windows.
      {"a folder with the licence", volume.Path(L"with\\"), {volume.Path(L"with\\Eula.txt")}},
      {"no licence file: nothing, and no message", volume.Path(L"without\\"), {}},
      {"a folder of that name is no file to open", volume.Path(L"folder\\"), {}},
      {"a program folder that is not there", volume.Path(L"gone\\"), {}},
      // "Eula.txt" opens the file under the name the documents folder lists it by.
      {"an installed package's documents folder", volume.Path(L"usr\\bin\\"),
       {volume.Path(L"usr\\share\\doc\\tessaline\\EULA.txt")}},
      {"the program folder, whatever file system holds it", std::nullopt, {program + L"Eula.txt"}},
      {"no program folder", std::wstring(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opened.clear();
    SetProgramFolder(c.folder);
    Click(about->Label4);
    EXPECT_EQ(opened, c.opened);
  }
}

}  // namespace
}  // namespace tessaline::test
