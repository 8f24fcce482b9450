// The conformance suite over the Win32 backend, under Wine inside Xvfb, and the sample window's
// screenshot.
#include <filesystem>
#include <fstream>

#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Driver.h"
#include "tests/forms/Conformance.h"
#include "tests/forms/Screenshot.h"

namespace tessaline::test {
namespace {

// A folder with report.log in it under the temporary folder; removed when the program ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    folder_ = std::filesystem::temp_directory_path() / "forms-scratch";
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "report.log") << "scan report\n";
    windows_ = folder_.wstring();
    while (!windows_.empty() && (windows_.back() == L'\\' || windows_.back() == L'/'))
      windows_.pop_back();
  }
  // The file dialogs make the folder they confirm the current one, as Windows' do without
  // OFN_NOCHANGEDIR; leave it before removing it.
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::current_path(folder_.parent_path(), error);
    std::filesystem::remove_all(folder_, error);
  }
  const std::wstring& Windows() const { return windows_; }

 private:
  std::filesystem::path folder_;
  std::wstring windows_;
};

const ScratchFolder kScratch;

Session OpenWin32() {
  auto app = std::make_unique<forms::Application>(std::make_unique<forms::Win32Backend>());
  auto driver = std::make_unique<forms::Win32Driver>(*app);
  return {std::move(app), std::move(driver), kScratch.Windows()};
}

TEST(Win32Backend, SampleWindowScreenshot) {
  SaveSampleScreenshot(OpenWin32(), "win32-sample.png");
}

// The window's small icon (title bar) and big icon (task switcher) are the system's two icon
// sizes at 96 dpi, 16 and 32 pixels, both images the .ico holds.
TEST(Win32Backend, WindowIconsAreTheIcosOwnSmallAndBigImages) {
  Session session = OpenWin32();
  SampleForm& f = session.app->CreateForm<SampleForm>();
  EXPECT_EQ(session.driver->IconSizes(f), (std::vector<int>{16, 32}));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Win32, FormsConformance, ::testing::Values(&OpenWin32));

}  // namespace tessaline::test
