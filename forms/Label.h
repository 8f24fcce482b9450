// A line of static text. With auto-size on (the default) it takes the size of its text in its
// font whenever either changes. A label can name a control of its form (its focus control, an
// edit box beside it): assistive tools announce the label's caption as that control's name.
#pragma once

#include "forms/Control.h"

namespace tessaline::forms {

class Label : public Control {
 public:
  Label(Form& owner, std::string name);

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(std::wstring caption);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  Control* FocusControl() const { return focusControl_; }
  void SetFocusControl(Control* control);

  NotifyEvent OnClick;
  void NativeClicked();

 protected:
  void FontChanged() override;
  void BoundsSet() override { Fit(); }

 private:
  void Fit();
  std::wstring caption_;
  bool autoSize_ = true;
  Control* focusControl_ = nullptr;
};

}  // namespace tessaline::forms
