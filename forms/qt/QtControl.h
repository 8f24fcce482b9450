// The part every Qt peer of a control shares: the widget's place, visibility, enabled state,
// font, background, cursor, focus and context menu follow the model.
#pragma once

#include <QPointer>
#include <QWidget>

#include "forms/Control.h"
#include "forms/Peer.h"

namespace tessaline::forms {

class QtControlPeer : public virtual ControlPeer {
 public:
  QtControlPeer(Control& control, QWidget* widget);
  ~QtControlPeer() override;

  void Update(Property property) override;
  void SetFocus() override;

  QWidget* Widget() const { return widget_; }
  Control& Model() const { return control_; }

 protected:
  // Brings the widget in line with every property of the model; subclasses call it once their
  // widget is set up.
  void SyncAll();
  virtual void UpdateOwn(Property) {}
  // Set while the peer itself changes the widget, so signals that follow are not taken for
  // the user's doing.
  bool applying_ = false;

 private:
  void ApplyFontAndColor();

  Control& control_;
  QPointer<QWidget> widget_;
};

// Implemented by the peers of forms and panels: where their children's widgets go.
class QtContainerPeer {
 public:
  virtual ~QtContainerPeer() = default;
  virtual QWidget* ClientWidget() const = 0;
};

// The widget that a control's own widget is created in.
QWidget* QtParentWidgetFor(const Control& control);
// The widget standing for a control, or null before its form is realised.
QWidget* QtWidgetOf(const Control& control);

}  // namespace tessaline::forms
