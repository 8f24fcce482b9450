// The main window drawn by the platform's own backend (Qt natively, Win32 under Wine in Xvfb),
// with a few rows, saved under the build folder's screenshots/ for a person to compare with the
// layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/forms/Screenshot.h"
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

TEST(MainWindowScreenshot, AsThePlatformDrawsIt) {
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
  form.edDir.SetText(L"N:\\Downloads");
  form.Lv.AddRow(L"N:\\Downloads\\setup.msi", {L"Zone.Identifier", L"$DATA", L"Unknown", L"File", L"26"});
  form.Lv.AddRow(L"N:\\Downloads\\report.pdf", {L"payload.exe", L"$DATA", L"Executable", L"File", L"4096"});
  form.Lv.AddRow(L"N:\\Downloads\\Photos", {L"thumbs", L"$DATA", L"Unknown", L"Folder", L"12"});
  // The row colour of an executable stream, as the paint hook gives it for a real one.
  form.Lv.OnCustomDrawItem = [](forms::ListView& list, const forms::ListItem& item, forms::RowState, bool&) {
    if (item.SubItems().at(2) == L"Executable") list.Canvas().SetBrushColor(kExecutableRowColor);
  };
  form.StatusBar1.SetPanelText(0, L"Scan Status: Completed");
  form.StatusBar1.SetPanelText(2, L"Streams Found: 3");
  form.Button4.SetEnabled(true);
  form.Show();
  for (int i = 0; i < 5; ++i) app->ProcessMessages();
  std::filesystem::create_directories(ScreenshotFolder());
  const std::string path = ScreenshotFolder() + "/" + file;
  ASSERT_TRUE(driver.SaveScreenshot(form, path)) << path;
  std::printf("screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace tessaline::test
