// What the application object needs from a backend: native peers, the message queue, text
// metrics, the desktop and the platform's own dialogs. forms/win32/ and forms/qt/ implement it
// for real windows; the headless backend runs the model alone.
#pragma once

#include <memory>
#include <string_view>

#include "forms/Peer.h"
#include "forms/Services.h"
#include "forms/Types.h"

namespace tessaline::forms {

class Application;
class Component;

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once, by the application that owns the backend, before anything else.
  virtual void Attach(Application& app) = 0;
  // The application's title: the caption of its own hidden window where the platform has one.
  virtual void SetTitle(std::wstring_view title) = 0;
  // A native peer for the component, or null when this backend needs none for it.
  virtual std::unique_ptr<ControlPeer> CreatePeer(Component& component) = 0;

  // Waits until a message arrives, then handles what is pending.
  virtual void HandleMessage() = 0;
  // Handles every pending message and returns without waiting.
  virtual void ProcessMessages() = 0;
  // Makes a HandleMessage that is waiting return, so its caller looks at its loop's condition.
  virtual void Wake() = 0;

  virtual Size MeasureText(std::wstring_view text, const Font& font) = 0;
  // The desktop in screen coordinates (its left and top may be negative).
  virtual Rect Desktop() const = 0;
  // Fills in the message box and the file and folder dialogs.
  virtual void FillServices(ServiceSet& services) = 0;
};

// The backend of the platform the program was built for: Win32 on Windows, Qt elsewhere.
// Defined by the backend library that is linked (forms_win32 or forms_qt).
std::unique_ptr<Backend> NativeBackend();

}  // namespace tessaline::forms
