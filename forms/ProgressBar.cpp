#include "forms/ProgressBar.h"

#include <algorithm>

#include "forms/Fail.h"

namespace tessaline::forms {

void ProgressBar::SetRange(int min, int max) {
  if (min > max) FormsFail(Name() + ": the range's minimum exceeds its maximum");
  min_ = min;
  max_ = max;
  position_ = std::clamp(position_, min_, max_);
  Changed(Property::Progress);
}

void ProgressBar::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  Changed(Property::Progress);
}

void ProgressBar::SetStyle(ProgressStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed(Property::Progress);
}

void ProgressBar::SetSmooth(bool on) {
  smooth_ = on;
  Changed(Property::Progress);
}

}  // namespace tessaline::forms
