// The conformance suite over the Qt backend (QT_QPA_PLATFORM=offscreen under CTest), and the
// sample window's screenshot.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QImage>
#include <QTreeWidget>

#include "forms/qt/QtBackend.h"
#include "forms/qt/QtDriver.h"
#include "forms/qt/QtListView.h"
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

// Rows are as tall as the list's font makes them, at every font size, and no glyph touches a
// grid line: the pixel rows next to each row's line hold no text, descenders included.
TEST(QtBackend, ListRowsTakeTheirHeightFromTheFont) {
  std::vector<int> heights;
  for (int pixels : {11, 13, 16, 20}) {
    SCOPED_TRACE(pixels);
    Session session = OpenQt();
    SampleForm& f = session.app->CreateForm<SampleForm>();
    Font font = f.Lv.EffectiveFont();
    font.height = pixels;
    f.Lv.SetFont(font);
    for (int row = 0; row < 3; ++row) f.Lv.AddRow(L"Typography gjpqy \u00c9", {L"g\u00e7jp|"});
    f.Show();
    session.app->ProcessMessages();

    QTreeWidget* tree = QtTreeOf(f.Lv);
    ASSERT_NE(tree, nullptr);
    const QImage image = tree->viewport()->grab().toImage();

    heights.push_back(tree->visualItemRect(tree->topLevelItem(0)).height());
    for (int row = 0; row < 3; ++row) {
      const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
      EXPECT_EQ(rect.height(), heights.back()) << "row " << row << ": every row alike";
      // Room for the glyphs and their clear pixels, and not much more: a tall constant row
      // would waste the list's space at small sizes.
      EXPECT_GE(rect.height(), pixels + 3) << "row " << row;
      EXPECT_LE(rect.height(), pixels * 3 / 2 + 6) << "row " << row;
      // The line is the row's last pixel row; the one above it and the row's first stay clear,
      // while the rows between show the text.
      int inked = 0;
      for (int y = rect.top(); y < rect.bottom(); ++y) {
        for (int x = 0; x < tree->columnWidth(0) - 2; ++x) {
          const bool ink = qGray(image.pixel(x, y)) <= 160;
          if (y == rect.top() || y == rect.bottom() - 1) {
            ASSERT_FALSE(ink) << "text at (" << x << ", " << y << ") in row " << row;
          }
          inked += ink ? 1 : 0;
        }
      }
      EXPECT_GT(inked, 20) << "row " << row << " shows no text";
    }
  }
  // A larger font, a taller row, at every step.
  for (std::size_t i = 1; i < heights.size(); ++i) {
    EXPECT_LT(heights[i - 1], heights[i]) << "from size " << i - 1 << " to " << i;
  }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Qt, FormsConformance, ::testing::Values(&OpenQt));

}  // namespace tessaline::test
