#include "forms/Button.h"

namespace tessaline::forms {

Button::Button(Form& owner, std::string name)
    : Control(owner, std::move(name), ComponentKind::Button) {}

void Button::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  Changed(Property::Text);
}

void Button::NativeClicked() {
  if (OnClick) OnClick(*this);
}

}  // namespace tessaline::forms
