#include "forms/Container.h"

#include <algorithm>
#include <vector>

namespace tessaline::forms {

void Container::Adopt(Control& child) { children_.push_back(&child); }

void Container::Release(Control& child) { std::erase(children_, &child); }

void Container::Realign() {
  // Placing a child may resize it, and a resized panel realigns its own children; this guards
  // against the same container re-entering while its arrangement is half done.
  if (realigning_) return;
  realigning_ = true;
  const Size client = ClientSize();
  Rect area{0, 0, client.width, client.height};
  auto aligned = [this](Align align) {
    std::vector<Control*> list;
    for (Control* c : children_)
      if (c->visible_ && c->align_ == align) list.push_back(c);
    return list;
  };
  for (Control* c : aligned(Align::Top)) {
    int h = std::min(c->bounds_.height, std::max(area.height, 0));
    c->PlaceAt({area.left, area.top, area.width, c->bounds_.height});
    area.top += h;
    area.height -= h;
  }
  auto bottoms = aligned(Align::Bottom);
  for (auto it = bottoms.rbegin(); it != bottoms.rend(); ++it) {
    Control* c = *it;
    int h = std::min(c->bounds_.height, std::max(area.height, 0));
    c->PlaceAt({area.left, area.Bottom() - c->bounds_.height, area.width, c->bounds_.height});
    area.height -= h;
  }
  for (Control* c : aligned(Align::Left)) {
    int w = std::min(c->bounds_.width, std::max(area.width, 0));
    c->PlaceAt({area.left, area.top, c->bounds_.width, std::max(area.height, 0)});
    area.left += w;
    area.width -= w;
  }
  auto rights = aligned(Align::Right);
  for (auto it = rights.rbegin(); it != rights.rend(); ++it) {
    Control* c = *it;
    int w = std::min(c->bounds_.width, std::max(area.width, 0));
    c->PlaceAt({area.Right() - c->bounds_.width, area.top, c->bounds_.width,
                std::max(area.height, 0)});
    area.width -= w;
  }
  for (Control* c : aligned(Align::Client)) {
    c->PlaceAt({area.left, area.top, std::max(area.width, 0), std::max(area.height, 0)});
  }
  for (Control* c : children_) {
    if (c->align_ != Align::None) continue;
    Rect r = c->bounds_;
    if (c->anchors_ & kAnchorRight) {
      if (c->anchors_ & kAnchorLeft)
        r.width = std::max(client.width - r.left - c->anchorRight_, 0);
      else
        r.left = client.width - c->anchorRight_ - r.width;
    }
    if (c->anchors_ & kAnchorBottom) {
      if (c->anchors_ & kAnchorTop)
        r.height = std::max(client.height - r.top - c->anchorBottom_, 0);
      else
        r.top = client.height - c->anchorBottom_ - r.height;
    }
    c->PlaceAt(r);
  }
  realigning_ = false;
}

}  // namespace tessaline::forms
