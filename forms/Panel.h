// An invisible container: no bevel, no caption, its parent's colour unless given one. Panels
// aligned to the edges and to the client area build a window's bands.
#pragma once

#include "forms/Container.h"

namespace tessaline::forms {

class Panel : public Container {
 public:
  Panel(Form& owner, std::string name) : Container(owner, std::move(name), ComponentKind::Panel) {}
  Size ClientSize() const override { return {Bounds().width, Bounds().height}; }
};

}  // namespace tessaline::forms
