// The dialogs as the platform's own backend draws them, saved under the build folder
// (screenshots/) for a person to compare with their layouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/ui/NativeDriver.h"
#include "ui/FormCreateAds.h"

namespace tessaline::test {
namespace {

std::string ScreenshotPath(const std::string& fileName) {
  const std::string folder = SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  return folder + "/" + fileName;
}

TEST(DialogScreenshots, CreateFileAlternateDataStream) {
  forms::Application app(forms::NativeBackend());
  app.SetTitle(L"Tessaline");
  auto driver = MakeNativeDriver(app);
  TForm2& form = app.CreateForm<TForm2>();
  form.edHostFile.SetText(L"C:\\Data\\report.txt");
  form.edFileToJoin.SetText(L"C:\\Tools\\notes.txt");
  form.edStreamName.SetText(L"notes");
  form.Show();
  for (int i = 0; i < 5; ++i) app.ProcessMessages();
  const std::string path = ScreenshotPath("create-ads-dialog.png");
  ASSERT_TRUE(driver->SaveScreenshot(form, path)) << path;
  std::printf("screenshot: %s\n", path.c_str());
  driver.reset();
}

}  // namespace
}  // namespace tessaline::test
