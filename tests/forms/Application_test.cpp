// The application object's own duties, over the headless backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/Timer.h"
#include "forms/headless/HeadlessBackend.h"

namespace tessaline::forms {
namespace {

class RecordingForm : public Form {
 public:
  RecordingForm(Application& app, std::string name, std::vector<std::string>& log)
      : Form(app, name) {
    OnCreate = [&app, &log, name](Component&) {
      log.push_back(name + " of " + std::to_string(app.Forms().size()));
    };
    probe.SetEnabled(false);
    probe.SetInterval(10);
  }
  Timer probe{*this, "probe"};
};

// Start-up creates the windows in order, each creation handler running before the next window
// exists; the first is the main window. The loop shows the main window only, and closing it
// ends the loop while the other windows live on.
TEST(Application, FormsAreCreatedInOrderAndTheMainFormEndsTheLoop) {
  Application app(std::make_unique<HeadlessBackend>());
  std::vector<std::string> log;
  RecordingForm& main = app.CreateForm<RecordingForm>("Form1", log);
  RecordingForm& about = app.CreateForm<RecordingForm>("FrmAbout", log);
  app.CreateForm<RecordingForm>("Form2", log);
  EXPECT_EQ(log, (std::vector<std::string>{"Form1 of 1", "FrmAbout of 2", "Form2 of 3"}));
  EXPECT_EQ(app.MainForm(), &main);
  EXPECT_FALSE(main.IsShowing());

  bool onlyMainShowing = false;
  main.probe.OnTimer = [&](Component&) {
    onlyMainShowing = main.IsShowing() && !about.IsShowing();
    main.Close();
  };
  main.probe.SetEnabled(true);
  app.Run();
  EXPECT_TRUE(onlyMainShowing);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(main.IsShowing());
  EXPECT_EQ(app.Forms().size(), 3u);
}

}  // namespace
}  // namespace tessaline::forms
