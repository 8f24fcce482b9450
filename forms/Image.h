// A picture: a PNG (an alpha channel blends it with the parent's background), drawn unscaled
// from the control's top-left corner and clipped to the control.
#pragma once

#include <span>

#include "forms/Control.h"

namespace tessaline::forms {

class Image : public Control {
 public:
  Image(Form& owner, std::string name) : Control(owner, std::move(name), ComponentKind::Image) {}

  // The PNG file's bytes; they must outlive the control (embedded resources do).
  std::span<const unsigned char> Picture() const { return picture_; }
  void SetPicture(std::span<const unsigned char> png);

  NotifyEvent OnClick;
  void NativeClicked();

 private:
  std::span<const unsigned char> picture_;
};

}  // namespace tessaline::forms
