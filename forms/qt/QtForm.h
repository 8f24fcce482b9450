// The Qt peer of a form: a top-level window holding the menu bar, if any, above a client widget
// in which the controls are placed.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "forms/Form.h"
#include "forms/qt/QtControl.h"

class QMenuBar;

namespace tessaline::forms {

class QtFormPeer : public FormPeer, public QtContainerPeer {
 public:
  explicit QtFormPeer(Form& form);
  ~QtFormPeer() override;

  void Update(Property property) override;
  void SetFocus() override;
  Rect FrameBounds() const override;
  void MoveFrame(Point topLeft) override;
  void BringToFront() override;
  void* WindowHandle() const override { return nullptr; }
  QWidget* ClientWidget() const override { return client_; }

  QWidget* Window() const { return window_; }
  // The window was resized by the platform or the user: re-place the menu bar and the client.
  void Relayout();
  // The window is on screen, framed by the window manager if there is one.
  void Exposed();

 private:
  void ApplySize();
  void ApplyTabOrder();
  std::optional<QMargins> RealMargins() const;
  QMargins FrameMargins() const;

  Form& form_;
  QPointer<QWidget> window_;
  QWidget* client_ = nullptr;
  QPointer<QMenuBar> menuBar_;
  bool applying_ = false;
  // The frame's margins as this window last had them on screen, and as the last placement took
  // them; a window manager frames a window only once it is shown.
  std::optional<QMargins> margins_;
  QMargins assumed_;
  bool awaitingFrame_ = false;
};

QWidget* QtWindowOf(const Form& form);

}  // namespace tessaline::forms
