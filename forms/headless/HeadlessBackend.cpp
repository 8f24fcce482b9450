#include "forms/headless/HeadlessBackend.h"

#include <algorithm>

#include "forms/Application.h"
#include "forms/Fail.h"
#include "forms/Menu.h"
#include "forms/Timer.h"

namespace tessaline::forms {
namespace {

class HeadlessTimerPeer : public ControlPeer {
 public:
  HeadlessTimerPeer(HeadlessBackend& backend, Timer& timer) : backend_(backend), timer_(timer) {
    Update(Property::TimerState);
  }
  ~HeadlessTimerPeer() override { backend_.Unschedule(timer_); }
  void Update(Property property) override {
    if (property != Property::TimerState) return;
    if (timer_.Enabled() && timer_.Interval() > 0)
      backend_.Schedule(timer_);
    else
      backend_.Unschedule(timer_);
  }

 private:
  HeadlessBackend& backend_;
  Timer& timer_;
};

// Like the platforms' popup menus, showing one runs a loop of its own until it closes.
class HeadlessPopupPeer : public PopupMenuPeer {
 public:
  HeadlessPopupPeer(HeadlessBackend& backend, PopupMenu& menu) : backend_(backend), menu_(menu) {}
  void Update(Property) override {}
  void Popup(Point) override {
    backend_.showingPopup = &menu_;
    backend_.chosenItem = nullptr;
    backend_.App().RunUntil([this] { return backend_.showingPopup != &menu_; });
    if (MenuItem* chosen = std::exchange(backend_.chosenItem, nullptr)) chosen->NativeClicked();
  }

 private:
  HeadlessBackend& backend_;
  PopupMenu& menu_;
};

}  // namespace

std::unique_ptr<ControlPeer> HeadlessBackend::CreatePeer(Component& component) {
  switch (component.Kind()) {
    case ComponentKind::Timer:
      return std::make_unique<HeadlessTimerPeer>(*this, static_cast<Timer&>(component));
    case ComponentKind::PopupMenu:
      return std::make_unique<HeadlessPopupPeer>(*this, static_cast<PopupMenu&>(component));
    default:
      return nullptr;
  }
}

void HeadlessBackend::Schedule(Timer& timer) {
  Unschedule(timer);
  timers_.push_back({&timer, now_ + timer.Interval(), false});
}

void HeadlessBackend::Unschedule(Timer& timer) {
  std::erase_if(timers_, [&](const Scheduled& s) { return s.timer == &timer; });
}

void HeadlessBackend::Elapse(int milliseconds) {
  now_ += milliseconds;
  // However many periods went by, one tick is pending: the flag a platform timer sets.
  for (Scheduled& s : timers_) {
    const std::int64_t interval = s.timer->Interval();
    while (s.due <= now_) {
      s.pending = true;
      s.due += interval;
    }
  }
}

bool HeadlessBackend::DispatchOne() {
  if (!queue_.empty()) {
    auto message = std::move(queue_.front());
    queue_.pop_front();
    message();
    return true;
  }
  // Ticks come last, when nothing else is queued, as WM_TIMER does.
  for (Scheduled& s : timers_) {
    if (!s.pending) continue;
    s.pending = false;
    s.timer->NativeTick();
    return true;
  }
  return false;
}

void HeadlessBackend::ProcessMessages() {
  while (DispatchOne()) {
  }
}

void HeadlessBackend::HandleMessage() {
  if (DispatchOne()) return;
  // Nothing to handle: "wait" by moving the clock to the next timer that falls due.
  auto next = std::min_element(timers_.begin(), timers_.end(),
                               [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
  if (next == timers_.end())
    FormsFail("headless: a message loop would wait forever: nothing is queued and no timer runs");
  Elapse(static_cast<int>(next->due - now_));
  DispatchOne();
}

Size HeadlessBackend::MeasureText(std::wstring_view text, const Font& font) {
  // A fixed advance per character keeps headless layouts reproducible on every machine.
  const int advance = font.bold ? 7 : 6;
  return {static_cast<int>(text.size()) * advance, font.height + 2};
}

std::optional<std::wstring> HeadlessBackend::RunDialog() {
  OpenDialog dialog;
  dialogs.push_back(&dialog);
  App().RunUntil([&] { return dialog.answer.has_value(); });
  std::erase(dialogs, &dialog);
  return dialog.answer.value_or(std::nullopt);
}

void HeadlessBackend::FillServices(ServiceSet& services) {
  services.messageBox = [this](std::wstring_view, std::wstring_view, unsigned flags) {
    OpenBox box{flags, std::nullopt};
    boxes.push_back(&box);
    App().RunUntil([&] { return box.answer.has_value(); });
    std::erase(boxes, &box);
    return box.answer.value_or(kIdCancel);
  };
  services.openFile = [this](const OpenDialogOptions&) { return RunDialog(); };
  services.saveFile = [this](const SaveDialogOptions& options) {
    // A name typed without an extension gets the default one, as the platforms' dialogs add it.
    std::optional<std::wstring> chosen = RunDialog();
    if (chosen && !options.defaultExt.empty()) {
      const std::size_t slash = chosen->find_last_of(L"\\/");
      const std::size_t name = slash == std::wstring::npos ? 0 : slash + 1;
      if (chosen->find(L'.', name) == std::wstring::npos) *chosen += L"." + options.defaultExt;
    }
    return chosen;
  };
  services.browseFolder = [this](const FolderDialogOptions&) { return RunDialog(); };
}

}  // namespace tessaline::forms
