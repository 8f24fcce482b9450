// The About box drawn by the real backend of the platform (Qt offscreen on Linux, Win32 under
// Wine in Xvfb), saved under <build>/screenshots/ for a person to compare with its layout; on
// Linux the program's own properties window as well.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "tests/forms/Screenshot.h"
#include "tests/forms/ScreenshotPixels.h"
#include "ui/uFrmAbout.h"

#if defined(_WIN32)
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Driver.h"
#else
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtDriver.h"
#include "tests/support/NtfsVolume.h"
#include "ui/ShellServices.h"
#include "ui/uFrmProperties.h"
#endif

namespace tessaline::test {
namespace {

using namespace tessaline::forms;

#if defined(_WIN32)
// Goes into the file name, so the pictures of the two platforms, such as qt-about.png and
// win32-about.png, can lie in one folder.
const char kBackend[] = "win32";
// The driver is made from the application before both pointers move into the session; the move
// does not change the application's address.
Session OpenNative() {
  auto app = std::make_unique<Application>(std::make_unique<Win32Backend>());
  auto driver = std::make_unique<Win32Driver>(*app);
  return {std::move(app), std::move(driver), {}};
}
#else
const char kBackend[] = "qt";
Session OpenNative() {
  auto app = std::make_unique<Application>(std::make_unique<QtBackend>());
  auto driver = std::make_unique<QtDriver>(*app);
  return {std::move(app), std::move(driver), {}};
}
#endif

void Save(Session& session, Form& form, const std::string& name) {
  // Handling one batch of messages can post another, such as a painting after the window is shown,
  // so several rounds run before the picture is taken.
  for (int i = 0; i < 5; ++i) session.app->ProcessMessages();
  std::filesystem::create_directories(ScreenshotFolder());
  const std::string path = ScreenshotFolder() + "/" + kBackend + "-" + name + ".png";
  // A failed ASSERT leaves only this function. The calling test goes on to its next line, which
  // still closes the application.
  ASSERT_TRUE(session.driver->SaveScreenshot(form, path)) << path;
  std::printf("screenshot: %s\n", path.c_str());
  // The picture holds the whole window.
  const Picture picture = ReadScreenshot(path);
  // The picture may be larger than the client area, for example by a window frame, but never
  // smaller: at least 464 by 298 for the About box.
  EXPECT_GE(picture.width, form.ClientSize().width) << path;
  EXPECT_GE(picture.height, form.ClientSize().height) << path;
}

TEST(AboutScreenshot, AboutBoxAsThePlatformDrawsIt) {
  Session session = OpenNative();
  TFrmAbout& about = session.app->CreateForm<TFrmAbout>();
  about.Show();
  // The real window reports the layout's client size and the labels' own sizes.
  EXPECT_EQ(session.driver->Inspect(about).bounds.width, 464);
  EXPECT_EQ(session.driver->Inspect(about).bounds.height, 298);
  const NativeView link = session.driver->Inspect(about.Label3);
  EXPECT_EQ(link.bounds.left, 42);
  EXPECT_EQ(link.bounds.top, 166);
  // The label's width depends on the platform's font, so only a lower limit is checked, while its
  // position is fixed by the layout.
  EXPECT_GT(link.bounds.width, 100);
  Save(session, about, "about");
  // Destroys the application and its windows while the session's driver still exists.
  session.app.reset();
}

#if !defined(_WIN32)
TEST(AboutScreenshot, PropertiesWindowAsQtDrawsIt) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.WriteFile(L"report.txt", std::string(52341, 'x')));
  ASSERT_TRUE(volume.WriteStream(L"report.txt", L"Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n"));
  ASSERT_TRUE(volume.SetAttributes(L"report.txt", FILE_ATTRIBUTE_ARCHIVE));
  Session session = OpenNative();
  Form& main = session.app->CreateForm<TFrmAbout>();
  main.Show();
  InstallShellServices(*session.app);
  ASSERT_TRUE(session.app->Services().shellProperties(nullptr, volume.Path(L"report.txt")));
  std::vector<TFrmProperties*> windows;
  // The shell call returns only whether it succeeded, so the window is looked for by type among
  // the application's forms; the cast leaves out the About form, which is open as well.
  for (const auto& form : session.app->Forms()) {
    if (auto* window = dynamic_cast<TFrmProperties*>(form.get())) windows.push_back(window);
  }
  // An ASSERT, because the lines below read the first element.
  ASSERT_EQ(windows.size(), 1u) << "the properties window the shell call opened";
  EXPECT_TRUE(windows[0]->IsShowing());
  Save(session, *windows[0], "properties");
  session.app.reset();
}
#endif

}  // namespace
}  // namespace tessaline::test
