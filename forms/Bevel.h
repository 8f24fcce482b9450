// A drawn edge: a box, or one line along the top or bottom, sunken (lowered) or raised. A sunken
// box two pixels high is the etched separator line of a dialog.
#pragma once

#include "forms/Control.h"

namespace tessaline::forms {

enum class BevelShape { Box, TopLine, BottomLine };
enum class BevelStyle { Lowered, Raised };

class Bevel : public Control {
 public:
  Bevel(Form& owner, std::string name) : Control(owner, std::move(name), ComponentKind::Bevel) {}

  BevelShape Shape() const { return shape_; }
  void SetShape(BevelShape shape);
  BevelStyle Style() const { return style_; }
  void SetStyle(BevelStyle style);

 private:
  BevelShape shape_ = BevelShape::Box;
  BevelStyle style_ = BevelStyle::Lowered;
};

}  // namespace tessaline::forms
