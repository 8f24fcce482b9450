// The headless backend: no windows at all. The model alone holds the state, a queue stands in
// for the message queue, and time is virtual: it passes only when a test lets it (Elapse) or when
// a loop has nothing left to do but wait for the next timer. Tests drive it through
// HeadlessDriver and answer its message boxes and dialogs there.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/Backend.h"

namespace tessaline::forms {

class MenuItem;
class PopupMenu;
class Timer;

class HeadlessBackend : public Backend {
 public:
  void Attach(Application& app) override { app_ = &app; }
  void SetTitle(std::wstring_view) override {}
  std::unique_ptr<ControlPeer> CreatePeer(Component& component) override;
  void HandleMessage() override;
  void ProcessMessages() override;
  void Wake() override {}
  Size MeasureText(std::wstring_view text, const Font& font) override;
  Rect Desktop() const override { return {0, 0, 1280, 1024}; }
  void FillServices(ServiceSet& services) override;

  Application& App() const { return *app_; }
  void Post(std::function<void()> message) { queue_.push_back(std::move(message)); }
  void Elapse(int milliseconds);

  // Timers register while they run.
  void Schedule(Timer& timer);
  void Unschedule(Timer& timer);

  // The popup menu on screen, and the item chosen from it.
  PopupMenu* showingPopup = nullptr;
  MenuItem* chosenItem = nullptr;

  // Message boxes and dialogs on screen, innermost last; a test answers the innermost.
  struct OpenBox {
    unsigned flags = 0;
    std::optional<int> answer;
  };
  struct OpenDialog {
    std::optional<std::optional<std::wstring>> answer;
  };
  std::vector<OpenBox*> boxes;
  std::vector<OpenDialog*> dialogs;

 private:
  struct Scheduled {
    Timer* timer;
    std::int64_t due;
    bool pending;
  };
  bool DispatchOne();
  std::optional<std::wstring> RunDialog();

  Application* app_ = nullptr;
  std::deque<std::function<void()>> queue_;
  std::vector<Scheduled> timers_;
  std::int64_t now_ = 0;
};

}  // namespace tessaline::forms
