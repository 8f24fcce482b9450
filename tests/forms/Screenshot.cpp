#include "tests/forms/Screenshot.h"

#include <cstdio>
#include <filesystem>

namespace tessaline::test {

std::string ScreenshotFolder() {
  std::string folder = FORMS_SCREENSHOT_DIR;
#if defined(_WIN32)
  // Under Wine the build folder is reached through drive Z:, the root of the Linux file system.
  folder = "Z:" + folder;
#endif
  return folder;
}

void SaveSampleScreenshot(Session session, const std::string& fileName) {
  Application& app = *session.app;
  SampleForm& form = app.CreateForm<SampleForm>();
  FillSampleRows(form);
  form.Lv.OnCustomDrawItem = [](ListView& list, const ListItem& item, RowState, bool&) {
    if (item.SubItems().at(2) == L"Executable") list.Canvas().SetBrushColor(Rgb(255, 138, 138));
  };
  form.Lv.SetSelectedIndex(2);
  form.StatusBar1.SetPanelText(2, L"Streams Found: 3");
  form.Show();
  form.Lv.SetFocus();
  for (int i = 0; i < 5; ++i) app.ProcessMessages();
  std::filesystem::create_directories(ScreenshotFolder());
  const std::string path = ScreenshotFolder() + "/" + fileName;
  ASSERT_TRUE(session.driver->SaveScreenshot(form, path)) << path;
  std::printf("screenshot: %s\n", path.c_str());
  session.app.reset();
}

}  // namespace tessaline::test
