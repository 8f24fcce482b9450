// The conformance suite over the Qt backend (QT_QPA_PLATFORM=offscreen under CTest), and the
// sample window's screenshot.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "forms/qt/QtBackend.h"
#include "forms/qt/QtDriver.h"
#include "platform/linux/path.h"
#include "tests/forms/Conformance.h"
#include "tests/forms/Screenshot.h"

namespace tessaline::test {
namespace {

// A folder with report.log in it, under the system's temporary folder, as the drive map names
// it; removed when the test program ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/tmp/forms-scratch-XXXXXX";
    posix_ = mkdtemp(name);
    std::ofstream(posix_ + "/report.log") << "scan report\n";
    windows_ = platform::WindowsPathFromPosix(posix_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(posix_); }
  const std::wstring& Windows() const { return windows_; }

 private:
  std::string posix_;
  std::wstring windows_;
};

const ScratchFolder kScratch;

Session OpenQt() {
  auto app = std::make_unique<forms::Application>(std::make_unique<forms::QtBackend>());
  auto driver = std::make_unique<forms::QtDriver>(*app);
  return {std::move(app), std::move(driver), kScratch.Windows()};
}

TEST(QtBackend, SampleWindowScreenshot) { SaveSampleScreenshot(OpenQt(), "qt-sample.png"); }

// The window icon holds every image of the .ico, each at its own size.
TEST(QtBackend, WindowIconOffersEverySizeOfTheIco) {
  Session session = OpenQt();
  SampleForm& f = session.app->CreateForm<SampleForm>();
  EXPECT_EQ(session.driver->IconSizes(f), (std::vector<int>{16, 32, 48, 64, 128, 256}));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Qt, FormsConformance, ::testing::Values(&OpenQt));

}  // namespace tessaline::test
