#include "forms/EditBox.h"

namespace tessaline::forms {

EditBox::EditBox(Form& owner, std::string name)
    : Control(owner, std::move(name), ComponentKind::EditBox) {}

void EditBox::SetText(std::wstring text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed(Property::Text);
  if (OnChange) OnChange(*this);
}

void EditBox::NativeTextChanged(std::wstring text) {
  if (text == text_) return;
  text_ = std::move(text);
  if (OnChange) OnChange(*this);
}

}  // namespace tessaline::forms
