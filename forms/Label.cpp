#include "forms/Label.h"

#include "forms/Application.h"

namespace tessaline::forms {

Label::Label(Form& owner, std::string name)
    : Control(owner, std::move(name), ComponentKind::Label) {
  Fit();
}

void Label::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  Changed(Property::Text);
  Fit();
}

void Label::SetAutoSize(bool on) {
  autoSize_ = on;
  Fit();
}

void Label::SetFocusControl(Control* control) {
  if (control == focusControl_) return;
  focusControl_ = control;
  // The platforms tie a name to its control where they order the form's controls.
  FormOrderChanged();
}

void Label::FontChanged() {
  Control::FontChanged();
  Fit();
}

void Label::Fit() {
  if (!autoSize_) return;
  const Size text = App().GetBackend().MeasureText(caption_, EffectiveFont());
  const Rect& b = Bounds();
  PlaceAt({b.left, b.top, text.width, text.height});
  RecordAnchorDistances();
}

void Label::NativeClicked() {
  if (OnClick) OnClick(*this);
}

}  // namespace tessaline::forms
