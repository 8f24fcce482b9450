// A check box with its caption to the right of the box.
#pragma once

#include "forms/Control.h"

namespace tessaline::forms {

class CheckBox : public Control {
 public:
  CheckBox(Form& owner, std::string name);

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(std::wstring caption);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool TabStop() const override { return true; }

  // Runs after a click has toggled the box.
  NotifyEvent OnClick;
  // Backends: the user toggled the box; the click follows as NativeClicked.
  void NativeCheckedChanged(bool checked);
  void NativeClicked();

 private:
  std::wstring caption_;
  bool checked_ = false;
};

}  // namespace tessaline::forms
