// A one-line text box of fixed height.
#pragma once

#include "forms/Control.h"

namespace tessaline::forms {

class EditBox : public Control {
 public:
  EditBox(Form& owner, std::string name);

  const std::wstring& Text() const { return text_; }
  void SetText(std::wstring text);
  bool TabStop() const override { return true; }

  NotifyEvent OnChange;
  // Backends: the user changed the text.
  void NativeTextChanged(std::wstring text);

 private:
  std::wstring text_;
};

}  // namespace tessaline::forms
