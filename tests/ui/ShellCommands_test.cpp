// The main window's shell commands and the About command, headless on a real NTFS volume, with
// the shell services recording what they are handed instead of opening anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/MainWindowFixture.h"
#include "ui/ShellCommands.h"
#include "ui/uFrmAbout.h"

namespace tessaline::test {
namespace {

using namespace tessaline::forms;

class ShellCommands : public MainWindow {
 protected:
  ShellCommands() {
    app->Services().shellOpen = [this](std::wstring_view target) { opened.emplace_back(target); };
    app->Services().shellProperties = [this](void* owner, std::wstring_view path) {
      EXPECT_EQ(owner, form->WindowHandle()) << "the main window owns the sheet";
      properties.emplace_back(path);
      return true;
    };
  }
  ~ShellCommands() override { SetProgramFolder(std::nullopt); }

  // A listed row for the host, selected, as a scan would have left it.
  void SelectRow(const std::wstring& host, const std::wstring& stream) {
    form->Lv.Clear();
    form->Lv.AddRow(host, {stream, L"$DATA", L"Unknown", L"File", L"1"}, ExactPath::FromTyped(host));
    form->Lv.SetSelectedIndex(0);
  }
  void Reset() {
    opened.clear();
    properties.clear();
  }

  std::vector<std::wstring> opened;
  std::vector<std::wstring> properties;
};

using Targets = std::vector<std::wstring>;

TEST_F(ShellCommands, EachRowCommandHandsTheShellItsTarget) {
  ASSERT_TRUE(volume.MakeDir(L"docs"));
  ASSERT_TRUE(volume.WriteFile(L"docs\\a b&c.txt", "text"));
  ASSERT_TRUE(volume.WriteFile(L"top.txt", "text"));
  ASSERT_TRUE(volume.MakeDir(L"folder"));
  ASSERT_TRUE(volume.WriteStream(L"folder", L"notes", "on a folder"));
  const std::wstring file = volume.Path(L"docs\\a b&c.txt");
  const std::wstring top = volume.Path(L"top.txt");
  const std::wstring folder = volume.Path(L"folder");
  const std::wstring gone = volume.Path(L"gone.txt");

  struct Case {
    const char* what;
    std::wstring host;
    Targets properties;  // FileProperties1Click
    Targets location;    // OpenFileLocation1Click
  };
  const Case cases[] = {
      {"a file", file, {file}, {volume.Path(L"docs\\")}},
      // Natively the volume's folder is the drive root "N:\": the root keeps its backslash.
      {"a file in the volume's folder", top, {top}, {volume.Root()}},
      {"a folder: no sheet, the folder itself opens", folder, {}, {folder}},
      {"a host deleted since the scan", gone, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectRow(c.host, L"Zone.Identifier");
    Reset();
    form->FileProperties1Click(*form);
    EXPECT_EQ(properties, c.properties);
    form->OpenFileLocation1Click(*form);
    EXPECT_EQ(opened, c.location);
    // The search needs no host: it always opens, with the stream path as its query.
    opened.clear();
    form->SearchFileonGoogle1Click(*form);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].starts_with(L"https://www.google.com/search?q=")) << Narrow(opened[0]);
    EXPECT_TRUE(opened[0].ends_with(L"%3AZone.Identifier")) << Narrow(opened[0]);
  }
  EXPECT_TRUE(boxes.empty()) << "no shell command shows a message";
}

TEST_F(ShellCommands, TheSearchTextReachesTheServiceWholeAsTheOneValueOfQ) {
  SelectRow(L"N:\\My Docs\\a&b #1+2%.txt", L"\u00FCber");
  form->SearchFileonGoogle1Click(*form);
  EXPECT_EQ(opened, Targets{L"https://www.google.com/search?q="
                            L"N%3A%5CMy%20Docs%5Ca%26b%20%231%2B2%25.txt%3A%C3%BCber"});
}

TEST_F(ShellCommands, WithoutASelectionTheRowCommandsDoNothing) {
  ASSERT_TRUE(volume.WriteFile(L"a.txt", "text"));
  SelectRow(volume.Path(L"a.txt"), L"s");
  form->Lv.SetSelectedIndex(-1);
  form->FileProperties1Click(*form);
  form->SearchFileonGoogle1Click(*form);
  form->OpenFileLocation1Click(*form);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(properties.empty());
}

TEST_F(ShellCommands, TextFilesOpenFromTheProgramFolderWhenPresent) {
  ASSERT_TRUE(volume.MakeDir(L"program"));
  ASSERT_TRUE(volume.WriteFile(L"program\\Changelog.txt", "changes\n"));
  ASSERT_TRUE(volume.WriteFile(L"program\\EULA.txt", "licence\n"));
  ASSERT_TRUE(volume.MakeDir(L"bare"));
  // An installed package: the programs in bin, the files with the other documents.
  for (const wchar_t* folder : {L"usr", L"usr\\bin", L"usr\\share", L"usr\\share\\doc",
                                L"usr\\share\\doc\\tessaline"})
    ASSERT_TRUE(volume.MakeDir(folder));
  ASSERT_TRUE(volume.WriteFile(L"usr\\share\\doc\\tessaline\\Changelog.txt", "changes\n"));
  ASSERT_TRUE(volume.WriteFile(L"usr\\share\\doc\\tessaline\\EULA.txt", "licence\n"));
  const std::wstring program = volume.Path(L"program\\");
  const std::wstring documents = volume.Path(L"usr\\share\\doc\\tessaline\\");

  struct Case {
    std::wstring folder;
    Targets expected;  // Open Changelog, then Open EULA
  };
  const Case cases[] = {
      {program, {program + L"Changelog.txt", program + L"EULA.txt"}},
      {volume.Path(L"bare\\"), {}},
      // An installed package: the files come from the documents folder beside bin.
      {volume.Path(L"usr\\bin\\"), {documents + L"Changelog.txt", documents + L"EULA.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.folder));
    SetProgramFolder(c.folder);
    Reset();
    driver->ChooseMenuItem(form->OpenChangelog1);
    driver->ChooseMenuItem(form->OpenEULA1);
    app->ProcessMessages();
    EXPECT_EQ(opened, c.expected);
  }
  EXPECT_TRUE(boxes.empty()) << "a missing file shows no message";
}

TEST_F(ShellCommands, HomepageOpensTheMakersPage) {
  driver->ChooseMenuItem(form->Homepage1);
  app->ProcessMessages();
  EXPECT_EQ(opened, Targets{L"https://www.example.com/tessaline/"});
}

class AboutCommand : public ShellCommands {
 protected:
  AboutCommand() { FrmAbout = &app->CreateForm<TFrmAbout>(); }
  ~AboutCommand() override { FrmAbout = nullptr; }

  // Chooses Help > About and runs `whileShowing` inside the box's modal loop, then closes it
  // with its close box. Returns once the command has.
  void ShowAbout(const std::function<void()>& whileShowing) {
    driver->ChooseMenuItem(form->About1);
    driver->Post([&] {
      whileShowing();
      driver->ClickCloseBox(*FrmAbout);
    });
    app->ProcessMessages();
  }
};

TEST_F(AboutCommand, ShowsTheBoxModallyCentredOverTheMainWindow) {
  form->MoveFrame({100, 50});
  bool ran = false;
  ShowAbout([&] {
    ran = true;
    EXPECT_TRUE(FrmAbout->IsShowing());
    EXPECT_TRUE(FrmAbout->IsModal());
    EXPECT_FALSE(form->Enabled()) << "the main window waits for the box";
    const Rect main = form->FrameBounds();
    const Rect box = FrmAbout->FrameBounds();
    EXPECT_EQ(box.left, main.left + (main.width - box.width) / 2);
    EXPECT_EQ(box.top, main.top + (main.height - box.height) / 2);
    // Once more while it shows: nothing happens (a second modal showing would be a fault).
    form->About1Click(*form);
    EXPECT_TRUE(FrmAbout->IsModal());
  });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(FrmAbout->IsShowing());
  EXPECT_TRUE(form->Enabled());
}

TEST_F(AboutCommand, APlaceOffTheDesktopIsMovedOntoItsLeftAndTopEdges) {
  struct Case {
    Point mainAt;
    bool clampLeft;
    bool clampTop;
  };
  // The main window is wider and taller than the box, so only a main window far off the
  // desktop's top-left puts the centred box off it.
  const Case cases[] = {
      {{-900, 40}, true, false},
      {{40, -700}, false, true},
      {{-900, -700}, true, true},
      {{2000, 1500}, false, false},  // off the right and bottom: left there
  };
  const Rect desktop = app->GetBackend().Desktop();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mainAt.x << ", " << c.mainAt.y);
    form->MoveFrame(c.mainAt);
    ShowAbout([&] {
      const Rect main = form->FrameBounds();
      const Rect box = FrmAbout->FrameBounds();
      const int centredLeft = main.left + (main.width - box.width) / 2;
      const int centredTop = main.top + (main.height - box.height) / 2;
      EXPECT_EQ(centredLeft < desktop.left, c.clampLeft);
      EXPECT_EQ(centredTop < desktop.top, c.clampTop);
      EXPECT_EQ(box.left, c.clampLeft ? desktop.left : centredLeft);
      EXPECT_EQ(box.top, c.clampTop ? desktop.top : centredTop);
    });
  }
}

TEST_F(AboutCommand, DoesNothingWithoutTheBox) {
  FrmAbout = nullptr;
  form->About1Click(*form);
  EXPECT_TRUE(form->Enabled());
}

}  // namespace
}  // namespace tessaline::test
