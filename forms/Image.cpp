#include "forms/Image.h"

namespace tessaline::forms {

void Image::SetPicture(std::span<const unsigned char> png) {
  picture_ = png;
  Changed(Property::Picture);
}

void Image::NativeClicked() {
  if (OnClick) OnClick(*this);
}

}  // namespace tessaline::forms
