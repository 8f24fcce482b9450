// A progress bar with a range and a position, in the normal style (a bar filled to the position)
// or the marquee style (a block running along the bar, position ignored).
#pragma once

#include "forms/Control.h"

namespace tessaline::forms {

enum class ProgressStyle { Normal, Marquee };

class ProgressBar : public Control {
 public:
  ProgressBar(Form& owner, std::string name)
      : Control(owner, std::move(name), ComponentKind::ProgressBar) {}

  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  void SetPosition(int position);
  ProgressStyle Style() const { return style_; }
  void SetStyle(ProgressStyle style);
  // A continuous bar rather than blocks, moving back smoothly as well.
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool on);

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  ProgressStyle style_ = ProgressStyle::Normal;
  bool smooth_ = false;
};

}  // namespace tessaline::forms
