// The application object: one per program. It owns the backend and the forms, runs the message
// loop and holds the replaceable services.
//
//   Application app(NativeBackend());
//   app.Initialize();
//   app.SetTitle(L"Tessaline");
//   TForm1& form1 = app.CreateForm<TForm1>();   // FormCreate runs here
//   app.CreateForm<TFrmAbout>();                 // created hidden
//   app.Run();                                   // until Form1 closes
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/Backend.h"
#include "forms/Form.h"
#include "forms/Services.h"

namespace tessaline::forms {

class Application {
 public:
  explicit Application(std::unique_ptr<Backend> backend);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Nothing to prepare beyond the constructor; kept so start-up reads in its documented order.
  void Initialize() {}
  const std::wstring& Title() const { return title_; }
  void SetTitle(std::wstring title);
  // The main form owns the taskbar button (always so here; kept for start-up's order).
  void SetMainFormOnTaskBar(bool) {}

  // Constructs the form, gives it its native window and runs its OnCreate before returning, so
  // each form's creation handler runs before the next form exists. The first form created is
  // the main form.
  template <class F, class... Args>
  F& CreateForm(Args&&... args) {
    auto form = std::make_unique<F>(*this, std::forward<Args>(args)...);
    F& created = *form;
    Adopt(std::move(form));
    return created;
  }
  Form* MainForm() const { return mainForm_; }
  const std::vector<std::unique_ptr<Form>>& Forms() const { return forms_; }

  // Shows the main form and handles messages until the application terminates (the main form
  // closed, or Terminate).
  void Run();
  // Handles every pending message, then returns without waiting: handlers run nested inside the
  // caller.
  void ProcessMessages();
  // Waits for a message and handles it.
  void HandleMessage();
  // Handles messages until `done` answers true or the application terminates.
  void RunUntil(const std::function<bool()>& done);
  // Ends Run once control is back in its loop.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The message box, dialogs and shell actions; a test replaces any of them.
  ServiceSet& Services() { return services_; }
  // services().messageBox, spelled out for readers of the handlers.
  int ShowMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags);

  Backend& GetBackend() const { return *backend_; }
  // The message boxes and dialogs on screen as they were asked for, for the test drivers.
  const ServiceRecord& Shown() const { return shown_; }

 private:
  void Adopt(std::unique_ptr<Form> form);

  std::unique_ptr<Backend> backend_;
  std::wstring title_;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
  ServiceSet services_;
  ServiceRecord shown_;
};

}  // namespace tessaline::forms
