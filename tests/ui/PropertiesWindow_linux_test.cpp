// Linux: the shell's properties request shows the program's own window for an existing file,
// and nothing for anything else.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/Application.h"
#include "forms/headless/HeadlessBackend.h"
#include "tests/support/NtfsVolume.h"
#include "ui/ShellServices.h"
#include "ui/uFrmProperties.h"

namespace tessaline::test {
namespace {

using namespace tessaline::forms;

// Gives the first match by dynamic type, showing or not, and null if there is none. The
// application's form list keeps ownership, so callers must not delete the result.
TFrmProperties* FindPropertiesWindow(Application& app) {
  for (const auto& form : app.Forms()) {
    if (auto* window = dynamic_cast<TFrmProperties*>(form.get())) return window;
  }
  return nullptr;
}

TEST(PropertiesWindow, StandsInForThePropertiesSheetOfExistingFilesOnly) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  // The size label must read 2,048 bytes: the 7 bytes written to the named stream below are not
  // added.
  ASSERT_TRUE(volume.WriteFile(L"a b.txt", std::string(2048, 'x')));
  ASSERT_TRUE(volume.WriteStream(L"a b.txt", L"hidden", "payload"));
  ASSERT_TRUE(volume.SetAttributes(L"a b.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(volume.MakeDir(L"folder"));

  Application app(std::make_unique<HeadlessBackend>());
  Form& main = app.CreateForm<Form>("Main");
  main.Show();
  InstallShellServices(app);
  auto& properties = app.Services().shellProperties;

  // Nothing to show: no window is made.
  EXPECT_FALSE(properties(nullptr, volume.Path(L"folder")));
  EXPECT_FALSE(properties(nullptr, volume.Path(L"missing.txt")));
  // The search also covers forms that are not showing, so a refusal may not even leave a hidden
  // window behind.
  EXPECT_EQ(FindPropertiesWindow(app), nullptr);

  ASSERT_TRUE(properties(main.WindowHandle(), volume.Path(L"a b.txt")));
  TFrmProperties* window = FindPropertiesWindow(app);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsShowing());
  EXPECT_FALSE(window->IsModal()) << "like the shell's sheet, it leaves the main window usable";
  EXPECT_EQ(window->Caption(), L"a b.txt Properties");
  EXPECT_EQ(window->lblName.Caption(), L"a b.txt");
  EXPECT_EQ(window->lblLocation.Caption(), volume.Path(L"a b.txt"));
  EXPECT_EQ(window->lblSize.Caption(), L"2,048 bytes");
  EXPECT_EQ(window->lblAttributes.Caption(), L"Hidden, Archive");
  // Only the named stream counts; the file's unnamed data does not make it 2.
  EXPECT_EQ(window->lblStreams.Caption(), L"1");
  // The time differs from run to run, so the test only rules out the fallback text.
  EXPECT_NE(window->lblModified.Caption(), L"unknown");

  // Closing must hide the window without destroying it, as the same pointer is read again below.
  window->Close();
  EXPECT_FALSE(window->IsShowing());
  // A later request reuses the one window; a refused one leaves it as it was.
  ASSERT_TRUE(properties(nullptr, volume.Path(L"a b.txt")));
  EXPECT_EQ(FindPropertiesWindow(app), window);
  EXPECT_FALSE(properties(nullptr, volume.Path(L"folder")));
  // The folder was refused, so its name must not have replaced the file's.
  EXPECT_EQ(window->lblName.Caption(), L"a b.txt");
}

}  // namespace
}  // namespace tessaline::test
