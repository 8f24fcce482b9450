// A line of static text. With auto-size on (the default) it takes the size of its text in its
// font whenever either changes.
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

  NotifyEvent OnClick;
  void NativeClicked();

 protected:
  void FontChanged() override;
  void BoundsSet() override { Fit(); }

 private:
  void Fit();
  std::wstring caption_;
  bool autoSize_ = true;
};

}  // namespace tessaline::forms
