/*
 * Builds the main window over a headless application and works it by typed text and clicks,
 * pumping messages after each so that the handlers have run when a helper returns. Message boxes
 * and folder dialogs are recorded and answered from the fixture's own members. The global Form1
 * points at the window from its creation until the destructor clears it, just before the
 * application destroys the form.
 */
#include "tests/ui/MainWindowFixture.h"

namespace tessaline::test {

MainWindow::MainWindow() {
  auto headless = std::make_unique<forms::HeadlessBackend>();
  // Ownership moves to the application on the next line; this plain pointer stays valid for as
  // long as the application lives.
  backend = headless.get();
  app = std::make_unique<forms::Application>(std::move(headless));
  driver = std::make_unique<forms::HeadlessDriver>(*backend);
  app->SetTitle(L"Tessaline");
  app->Services().messageBox = [this](std::wstring_view text, std::wstring_view caption,
                                      unsigned flags) {
    boxes.push_back({std::wstring(text), std::wstring(caption), flags});
    if (answers.empty()) return (flags & forms::kMbButtonsMask) == forms::kMbYesNo ? forms::kIdYes : forms::kIdOk;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  };
  app->Services().browseFolder = [this](const forms::FolderDialogOptions& options) {
    folderDialogs.push_back(options);
    return folderAnswer;
  };
  form = &app->CreateForm<WatchedForm1>();
  Form1 = form;
  form->Show();
  app->ProcessMessages();
}

MainWindow::~MainWindow() {
  Form1 = nullptr;
  // Done by hand so that the callbacks, which write to the fixture's members, go before those
  // members do.
  app.reset();
}

void MainWindow::Scan(const std::wstring& folder) {
  driver->TypeText(form->edDir, folder);
  Press(form->Button1);
}

void MainWindow::Press(forms::Control& control) {
  driver->Click(control);
  app->ProcessMessages();
}

std::vector<bool> MainWindow::PopupEnabled() {
  std::vector<bool> enabled;
  bool showing = false;
  driver->RightClick(form->Lv);
  // The menu is modal: it is read, and closed, from inside its own loop.
  driver->Post([&] {
    showing = driver->PopupShowing();
    for (const forms::NativeMenuItem& item : driver->MenuItems(form->Menu))
      if (item.caption != L"-") enabled.push_back(item.enabled);
    driver->ClosePopup();
  });
  // Opens the menu and runs its loop, in which the posted function reads and closes it. The call
  // returns after that, so the locals captured by reference are still alive when they are used.
  app->ProcessMessages();
  EXPECT_TRUE(showing);
  return enabled;
}

}  // namespace tessaline::test
