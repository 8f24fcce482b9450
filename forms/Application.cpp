#include "forms/Application.h"

#include "forms/Fail.h"

namespace tessaline::forms {

Application::Application(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {
  if (!backend_) FormsFail("Application needs a backend");
  backend_->Attach(*this);
  backend_->FillServices(services_);
  shown_.Record(services_);
  services_.shellOpen = ShellOpen;
  services_.shellProperties = ShellProperties;
}

Application::~Application() {
  // Native windows go before the objects that describe them, last form first.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) (*it)->DestroyPeers();
  while (!forms_.empty()) forms_.pop_back();
}

void Application::SetTitle(std::wstring title) {
  title_ = std::move(title);
  backend_->SetTitle(title_);
}

void Application::Adopt(std::unique_ptr<Form> form) {
  forms_.push_back(std::move(form));
  Form& created = *forms_.back();
  if (mainForm_ == nullptr) mainForm_ = &created;
  created.Realize();
  created.DispatchCreate();
}

void Application::Run() {
  if (mainForm_ == nullptr) return;
  if (!terminated_ && !mainForm_->IsShowing()) mainForm_->Show();
  while (!terminated_) backend_->HandleMessage();
}

void Application::ProcessMessages() { backend_->ProcessMessages(); }

void Application::HandleMessage() { backend_->HandleMessage(); }

void Application::RunUntil(const std::function<bool()>& done) {
  while (!terminated_ && !done()) backend_->HandleMessage();
}

void Application::Terminate() {
  terminated_ = true;
  backend_->Wake();
}

int Application::ShowMessageBox(std::wstring_view text, std::wstring_view caption,
                                unsigned flags) {
  if (!services_.messageBox) FormsFail("no message box service");
  return services_.messageBox(text, caption, flags);
}

}  // namespace tessaline::forms
