#include "forms/CheckBox.h"

namespace tessaline::forms {

CheckBox::CheckBox(Form& owner, std::string name)
    : Control(owner, std::move(name), ComponentKind::CheckBox) {}

void CheckBox::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  Changed(Property::Text);
}

void CheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Changed(Property::Checked);
}

void CheckBox::NativeCheckedChanged(bool checked) { checked_ = checked; }

void CheckBox::NativeClicked() {
  if (OnClick) OnClick(*this);
}

}  // namespace tessaline::forms
