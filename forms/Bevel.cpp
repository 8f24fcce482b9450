#include "forms/Bevel.h"

namespace tessaline::forms {

void Bevel::SetShape(BevelShape shape) {
  shape_ = shape;
  Changed(Property::Picture);
}

void Bevel::SetStyle(BevelStyle style) {
  style_ = style;
  Changed(Property::Picture);
}

}  // namespace tessaline::forms
