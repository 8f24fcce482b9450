// The Win32 backend: the Windows product's windows, common controls version 6 (the manifest
// asks for them), the thread's message queue.
#pragma once

#include "forms/Backend.h"
#include "forms/win32/Win32Common.h"

namespace tessaline::forms {

class Timer;

class Win32Backend : public Backend {
 public:
  Win32Backend();
  ~Win32Backend() override;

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
  void Dispatch(MSG& message);

  Application* app_ = nullptr;
  bool comInitialised_ = false;
};

// The application's own hidden window, captioned with its title: timers tick there and queued
// calls run there.
HWND Win32ApplicationWindow();
UINT_PTR Win32RegisterTimer(Timer& timer);
void Win32UnregisterTimer(UINT_PTR id);

// The platform's dialogs.
int Win32MessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags);
std::optional<std::wstring> Win32OpenFile(const OpenDialogOptions& options);
std::optional<std::wstring> Win32SaveFile(const SaveDialogOptions& options);
std::optional<std::wstring> Win32BrowseFolder(const FolderDialogOptions& options);

}  // namespace tessaline::forms
