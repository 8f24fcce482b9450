// The main window drawn by the platform's own backend (Qt natively, Win32 under Wine in Xvfb),
// with a few rows on a real NTFS volume, saved under the build folder's screenshots/ for a person
// to compare with the layout, and read back for the row colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/forms/Screenshot.h"
#include "tests/forms/ScreenshotPixels.h"
#include "tests/platform/pe_samples.h"
#include "tests/support/ExactPaths.h"
#include "tests/support/NtfsVolume.h"
#include "ui/uQuendrel.h"
#if defined(_WIN32)
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Driver.h"
#else
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtDriver.h"
#endif

namespace tessaline::test {
namespace {

// The real paint hook colours the row whose stream holds an executable image; the picture saved
// shows that row, and only it, in light red.
TEST(MainWindowScreenshot, AsThePlatformDrawsIt) {
  NtfsVolume volume;
  ASSERT_TRUE(volume.Ok());
  ASSERT_TRUE(volume.MakeDir(L"Downloads\\Photos"));
  ASSERT_TRUE(volume.WriteFile(L"Downloads\\setup.msi", "msi"));
  ASSERT_TRUE(volume.WriteStream(L"Downloads\\setup.msi", L"Zone.Identifier", "[ZoneTransfer]\r\n"));
  ASSERT_TRUE(volume.WriteFile(L"Downloads\\report.pdf", "pdf"));
  ASSERT_TRUE(volume.WriteStream(L"Downloads\\report.pdf", L"payload.exe", MinimalImage()));
  ASSERT_TRUE(volume.WriteStream(L"Downloads\\Photos", L"thumbs", "thumbnails"));
#if defined(_WIN32)
  auto app = std::make_unique<forms::Application>(std::make_unique<forms::Win32Backend>());
  forms::Win32Driver driver(*app);
  const std::string file = "win32-main-window.png";
#else
  auto app = std::make_unique<forms::Application>(std::make_unique<forms::QtBackend>());
  forms::QtDriver driver(*app);
  const std::string file = "qt-main-window.png";
#endif
  app->SetTitle(L"Tessaline");
  TForm1& form = app->CreateForm<TForm1>();
  form.edDir.SetText(volume.Path(L"Downloads"));
  form.Lv.AddRow(volume.Path(L"Downloads\\setup.msi"), {L"Zone.Identifier", L"$DATA", L"Unknown", L"File", L"16"}, test::Exact(volume, L"Downloads\\setup.msi"));
  form.Lv.AddRow(volume.Path(L"Downloads\\report.pdf"),
                 {L"payload.exe", L"$DATA", L"Executable", L"File", std::to_wstring(MinimalImage().size())}, test::Exact(volume, L"Downloads\\report.pdf"));
  form.Lv.AddRow(volume.Path(L"Downloads\\Photos"), {L"thumbs", L"$DATA", L"Unknown", L"Folder", L"10"}, test::Exact(volume, L"Downloads\\Photos"));
  form.StatusBar1.SetPanelText(0, L"Scan Status: Completed");
  form.StatusBar1.SetPanelText(2, L"Streams Found: 3");
  form.Button4.SetEnabled(true);
  form.Show();
  for (int i = 0; i < 5; ++i) app->ProcessMessages();
  std::filesystem::create_directories(ScreenshotFolder());
  const std::string path = ScreenshotFolder() + "/" + file;
  ASSERT_TRUE(driver.SaveScreenshot(form, path)) << path;
  std::printf("screenshot: %s\n", path.c_str());

  const Picture picture = ReadScreenshot(path);
  ASSERT_GT(picture.width, 900) << path;
  // Light red across most of the list's width, in one band of a row's height, between two rows
  // in the list's own white (a grid line apart): the second row and only it.
  const std::vector<std::pair<int, int>> red = BandsOf(picture, forms::Rgb(255, 138, 138), 600);
  ASSERT_EQ(red.size(), 1u) << "rows painted light red in " << path;
  EXPECT_GE(red[0].second, 8) << "a row's height";
  EXPECT_LE(red[0].second, 30) << "a row's height";
  const std::vector<std::pair<int, int>> white = BandsOf(picture, forms::kColorWhite, 600);
  const int top = red[0].first, bottom = red[0].first + red[0].second;
  EXPECT_TRUE(std::any_of(white.begin(), white.end(), [&](const std::pair<int, int>& band) {
    return band.first + band.second <= top && band.first + band.second >= top - 3;
  })) << "the first row, just above, keeps the list's own colour";
  EXPECT_TRUE(std::any_of(white.begin(), white.end(), [&](const std::pair<int, int>& band) {
    return band.first >= bottom && band.first <= bottom + 3;
  })) << "the third row, just below, keeps the list's own colour";
}

#if !defined(_WIN32)
// The Linux port's message for an NTFS drive mounted as a desktop mounts it, drawn by Qt: the
// volume, what hides its streams and the commands, one a line, in a box of a box's size.
TEST(MessageBoxScreenshot, AnNtfsDriveMountedWithoutTheStreamInterface) {
  NtfsVolume volume({.streams = "xattr"});
  ASSERT_TRUE(volume.Ok());
  auto app = std::make_unique<forms::Application>(std::make_unique<forms::QtBackend>());
  forms::QtDriver driver(*app);
  app->SetTitle(L"Tessaline");
  TForm1& form = app->CreateForm<TForm1>();
  form.edDir.SetText(volume.Root());
  form.Show();
  for (int i = 0; i < 5; ++i) app->ProcessMessages();
  std::filesystem::create_directories(ScreenshotFolder());
  const std::string path = ScreenshotFolder() + "/qt-unlisted-volume-message.png";
  std::optional<std::wstring> text;
  bool saved = false;
  // The box runs a loop of its own: what the test does while it shows runs from that loop.
  std::function<void()> whileShown = [&] {
    if (!driver.MessageBoxText()) {
      driver.Post(whileShown);
      return;
    }
    text = driver.MessageBoxText();
    saved = driver.SaveMessageBoxScreenshot(path);
    driver.AnswerMessageBox(forms::kIdOk);
  };
  driver.Click(form.Button1);
  driver.Post(whileShown);
  for (int i = 0; i < 1000 && !text; ++i) app->ProcessMessages();
  ASSERT_TRUE(text.has_value()) << "no message box";
  ASSERT_TRUE(saved) << path;
  std::printf("screenshot: %s\n", path.c_str());
  EXPECT_NE(std::wstring::npos, text->find(L"mounted without ntfs-3g's Windows stream interface"));
  const Picture picture = ReadScreenshot(path);
  // A box, not a window spread over the screen by a line that would not wrap.
  EXPECT_GT(picture.width, 300) << path;
  EXPECT_LT(picture.width, 1000) << path;
  EXPECT_LT(picture.height, 500) << path;
}
#endif

}  // namespace
}  // namespace tessaline::test
