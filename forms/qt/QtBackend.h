// The Qt 6 Widgets backend: the Linux port's windows.
#pragma once

#include "forms/Backend.h"

namespace tessaline::forms {

class QtBackend : public Backend {
 public:
  QtBackend();
  void Attach(Application& app) override { app_ = &app; }
  void SetTitle(std::wstring_view title) override;
  std::unique_ptr<ControlPeer> CreatePeer(Component& component) override;
  void HandleMessage() override;
  void ProcessMessages() override;
  void Wake() override;
  Size MeasureText(std::wstring_view text, const Font& font) override;
  Rect Desktop() const override;
  void FillServices(ServiceSet& services) override;

 private:
  Application* app_ = nullptr;
};

// The platform's dialogs, answered by a person or by the Qt test driver.
int QtMessageBox(Application& app, std::wstring_view text, std::wstring_view caption,
                 unsigned flags);
std::optional<std::wstring> QtOpenFile(const OpenDialogOptions& options);
std::optional<std::wstring> QtSaveFile(const SaveDialogOptions& options);
std::optional<std::wstring> QtBrowseFolder(const FolderDialogOptions& options);

}  // namespace tessaline::forms
