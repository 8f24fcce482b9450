// The main window over the headless backend, on a real NTFS volume, with the message box and the
// folder dialog answered by the test and every showing of them recorded.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/headless/HeadlessBackend.h"
#include "forms/headless/HeadlessDriver.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Skips.h"
#include "ui/uQuendrel.h"

namespace tessaline::test {

// The main window with a hook in the walker's message pump, where a test acts as a person would
// while the scan is under way. Pumps of the Scan handler itself do not reach the hook.
class WatchedForm1 : public TForm1 {
 public:
  using TForm1::TForm1;
  std::function<void()> onWalkerPump;
  void ProcessMessages() override {
    if (onWalkerPump) onWalkerPump();
    TForm1::ProcessMessages();
  }
  // While set, the pacing sleeps of the walk and of Delete All come here instead of sleeping.
  std::function<void(DWORD milliseconds)> onSleep;
  void Sleep(DWORD milliseconds) override {
    if (onSleep) {
      onSleep(milliseconds);
    } else {
      TForm1::Sleep(milliseconds);
    }
  }
  // While set, answers start-up's look-up of system functions.
  std::function<FARPROC(const std::wstring& module, const char* name)> onFindSystemFunction;
  FARPROC FindSystemFunction(const std::wstring& module, const char* name) override {
    return onFindSystemFunction ? onFindSystemFunction(module, name)
                                : TForm1::FindSystemFunction(module, name);
  }
};

struct ShownBox {
  std::wstring text;
  std::wstring caption;
  unsigned flags = 0;
};

class MainWindow : public ::testing::Test {
 protected:
  MainWindow();
  ~MainWindow() override;

  void SetUp() override { ASSERT_TRUE(volume.Ok()); }

  // Types the folder into the box and presses Scan; returns when the Scan handler has.
  void Scan(const std::wstring& folder);
  // Presses a control (a button, a check box) and handles the click.
  void Press(forms::Control& control);
  // The enabled state of the popup menu's items as it opens on the list, in menu order without
  // separators, then closes it.
  std::vector<bool> PopupEnabled();

  NtfsVolume volume;
  forms::HeadlessBackend* backend = nullptr;
  std::unique_ptr<forms::Application> app;
  std::unique_ptr<forms::HeadlessDriver> driver;
  WatchedForm1* form = nullptr;

  // Every message box shown, in order; each is answered with the next of `answers`, or Yes/OK.
  std::vector<ShownBox> boxes;
  std::deque<int> answers;
  // The folder dialog: what it was asked, and what it answers (nothing: cancelled).
  std::vector<forms::FolderDialogOptions> folderDialogs;
  std::optional<std::wstring> folderAnswer;
};

}  // namespace tessaline::test
