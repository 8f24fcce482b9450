#include "forms/Control.h"

#include "forms/Container.h"
#include "forms/Fail.h"
#include "forms/Form.h"
#include "forms/Menu.h"

namespace tessaline::forms {

Control::Control(Form& owner, std::string name, ComponentKind kind)
    : Component(owner, std::move(name), kind) {
  parent_ = &owner;
  owner.Adopt(*this);
}

Control::Control(std::string name, ComponentKind kind) : Component(std::move(name), kind) {}

Control::~Control() {
  DestroyPeer();
  if (parent_ != nullptr) parent_->Release(*this);
}

void Control::SetParent(Container& parent) {
  if (Peer() != nullptr) FormsFail("a control cannot change its parent once its form is realised");
  if (&parent == this) FormsFail("a control cannot be its own parent");
  if (parent_ != nullptr) parent_->Release(*this);
  parent_ = &parent;
  parent.Adopt(*this);
  RecordAnchorDistances();
  ParentRealign();
}

void Control::SetBounds(const Rect& bounds) {
  PlaceAt(bounds);
  RecordAnchorDistances();
  BoundsSet();
  if (align_ != Align::None) ParentRealign();
}

void Control::SetWidth(int width) { SetBounds({bounds_.left, bounds_.top, width, bounds_.height}); }

void Control::SetHeight(int height) {
  SetBounds({bounds_.left, bounds_.top, bounds_.width, height});
}

void Control::PlaceAt(const Rect& bounds) {
  if (bounds == bounds_) return;
  const bool resized = bounds.width != bounds_.width || bounds.height != bounds_.height;
  bounds_ = bounds;
  Changed(Property::Bounds);
  if (resized) {
    if (auto* container = dynamic_cast<Container*>(this)) container->Realign();
  }
}

void Control::RecordAnchorDistances() {
  if (parent_ == nullptr) return;
  const Size client = parent_->ClientSize();
  anchorRight_ = client.width - bounds_.Right();
  anchorBottom_ = client.height - bounds_.Bottom();
}

void Control::ParentRealign() {
  if (parent_ != nullptr) parent_->Realign();
}

void Control::SetAlignment(Align align) {
  if (align == align_) return;
  align_ = align;
  ParentRealign();
}

void Control::SetAnchors(Anchors anchors) {
  anchors_ = anchors;
  RecordAnchorDistances();
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed(Property::Visible);
  if (align_ != Align::None) ParentRealign();
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed(Property::Enabled);
}

bool Control::EffectivelyEnabled() const {
  for (const Control* c = this; c != nullptr; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

bool Control::Showing() const {
  for (const Control* c = this; c != nullptr; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void Control::SetTabOrder(int order) {
  if (order == tabOrder_) return;
  tabOrder_ = order;
  FormOrderChanged();
}

void Control::FormOrderChanged() const { static_cast<const Control&>(Owner()).Changed(Property::TabOrder); }

void Control::SetMouseCursor(Cursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  Changed(Property::MouseCursor);
}

const Font& Control::EffectiveFont() const {
  if (parentFont_ && parent_ != nullptr) return parent_->EffectiveFont();
  return font_;
}

void Control::SetFont(const Font& font) {
  font_ = font;
  parentFont_ = false;
  NotifyFontChanged();
}

void Control::SetFontHeight(int height) {
  Font font = EffectiveFont();
  font.height = height;
  SetFont(font);
}

void Control::SetBold(bool bold) {
  Font font = EffectiveFont();
  font.bold = bold;
  SetFont(font);
}

void Control::SetUnderline(bool underline) {
  Font font = EffectiveFont();
  font.underline = underline;
  SetFont(font);
}

void Control::SetFontColor(Color color) {
  Font font = EffectiveFont();
  font.color = color;
  SetFont(font);
}

void Control::FontChanged() { Changed(Property::FontStyle); }

void Control::NotifyFontChanged() {
  FontChanged();
  if (auto* container = dynamic_cast<Container*>(this)) {
    for (Control* child : container->Children())
      if (child->parentFont_) child->NotifyFontChanged();
  }
}

Color Control::BackgroundColor() const {
  if (parentColor_ && parent_ != nullptr) return parent_->BackgroundColor();
  return color_;
}

void Control::SetBackgroundColor(Color color) {
  color_ = color;
  parentColor_ = false;
  NotifyColorChanged();
}

void Control::NotifyColorChanged() {
  Changed(Property::Background);
  if (auto* container = dynamic_cast<Container*>(this)) {
    for (Control* child : container->Children())
      if (child->parentColor_) child->NotifyColorChanged();
  }
}

void Control::SetPopup(PopupMenu* popup) { popup_ = popup; }

void Control::SetFocus() {
  if (Peer() != nullptr) Peer()->SetFocus();
  Owner().SetActiveControl(this);
}

bool Control::Focused() const { return Owner().ActiveControl() == this; }

void Control::NativeContextMenu(Point screen) {
  if (popup_ != nullptr) popup_->Popup(screen);
}

void Control::NativeFocused() { Owner().SetActiveControl(this); }

}  // namespace tessaline::forms
