// A push button. No button is a default or cancel button: Enter and Esc mean nothing to a form.
#pragma once

#include "forms/Control.h"

namespace tessaline::forms {

class Button : public Control {
 public:
  Button(Form& owner, std::string name);

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(std::wstring caption);
  bool TabStop() const override { return true; }

  NotifyEvent OnClick;
  void NativeClicked();

 private:
  std::wstring caption_;
};

}  // namespace tessaline::forms
