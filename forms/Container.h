// A control that holds other controls: a form or a panel. It places its children by their
// alignment and anchors whenever its client area or one of them changes.
#pragma once

#include <vector>

#include "forms/Control.h"

namespace tessaline::forms {

class Container : public Control {
 public:
  using Control::Control;

  // In the order in which they joined, which is also their stacking order within an alignment.
  const std::vector<Control*>& Children() const { return children_; }
  virtual Size ClientSize() const = 0;

  // Places every child by its alignment and anchors. Called by the model whenever something
  // that affects the arrangement changes; callers outside the model need it only after
  // changing many things at once.
  void Realign();

 protected:
  // The client area changed size: re-place the children.
  void ClientResized() { Realign(); }

 private:
  friend class Control;
  void Adopt(Control& child);
  void Release(Control& child);
  std::vector<Control*> children_;
  bool realigning_ = false;
};

}  // namespace tessaline::forms
