// A visual component: it has a place inside its parent, can be shown, hidden, enabled and
// disabled, and takes part in alignment, anchoring and the tab order.
#pragma once

#include <string>

#include "forms/Component.h"
#include "forms/Types.h"

namespace tessaline::forms {

class Container;
class PopupMenu;

class Control : public Component {
 public:
  Control(Form& owner, std::string name, ComponentKind kind);
  ~Control() override;

  // Every control starts on its form; the layout or the code moves it into a panel. Joining a
  // container, even the one it is in, puts the control last in that container's stacking order.
  Container* Parent() const { return parent_; }
  void SetParent(Container& parent);

  // Relative to the parent's client area, in 96-dpi pixels. Setting the bounds of an aligned
  // control keeps only the extent its alignment leaves free (the height of a top-aligned panel).
  const Rect& Bounds() const { return bounds_; }
  void SetBounds(const Rect& bounds);
  void SetWidth(int width);
  void SetHeight(int height);

  Align Alignment() const { return align_; }
  void SetAlignment(Align align);
  Anchors Anchoring() const { return anchors_; }
  void SetAnchors(Anchors anchors);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled itself and through every parent up to its form.
  bool EffectivelyEnabled() const;
  // Visible itself and through every parent, on a form that is showing.
  bool Showing() const;

  // Position among the siblings in the tab order; -1 for controls that take no focus.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order);
  virtual bool TabStop() const { return false; }

  Cursor MouseCursor() const { return cursor_; }
  void SetMouseCursor(Cursor cursor);

  // The font, inherited from the parent until one of its properties is set here.
  const Font& EffectiveFont() const;
  void SetFont(const Font& font);
  void SetFontHeight(int height);
  void SetBold(bool bold);
  void SetUnderline(bool underline);
  void SetFontColor(Color color);

  // The background, inherited from the parent until set here.
  Color BackgroundColor() const;
  void SetBackgroundColor(Color color);

  PopupMenu* Popup() const { return popup_; }
  void SetPopup(PopupMenu* popup);

  void SetFocus();
  bool Focused() const;

  // Backends: the user asked for the control's context menu, by a right click at a screen point
  // or by the keyboard (then `screen` is where the backend shows it).
  void NativeContextMenu(Point screen);
  // Backends: the native control received the keyboard focus.
  void NativeFocused();

 protected:
  // For Form, which is its own owner.
  Control(std::string name, ComponentKind kind);
  // Called after the font of this control (or one it inherits from) changed.
  virtual void FontChanged();
  // Called after SetBounds: auto-sized controls take their own size again.
  virtual void BoundsSet() {}
  // Tells the form that the order of its controls changed: their tab order, or which control a
  // label names.
  void FormOrderChanged() const;
  // Sets the bounds without recording anchor distances: alignment, anchors and auto-size.
  void PlaceAt(const Rect& bounds);
  void RecordAnchorDistances();

 private:
  void NotifyFontChanged();
  void NotifyColorChanged();
  void ParentRealign();
  friend class Container;
  Container* parent_ = nullptr;
  Rect bounds_;
  Align align_ = Align::None;
  Anchors anchors_ = kDefaultAnchors;
  int anchorRight_ = 0;   // parent width minus right edge, when the bounds were last set
  int anchorBottom_ = 0;  // parent height minus bottom edge
  bool visible_ = true;
  bool enabled_ = true;
  int tabOrder_ = -1;
  Cursor cursor_ = Cursor::Default;
  bool parentFont_ = true;
  Font font_;
  bool parentColor_ = true;
  Color color_ = kColorButtonFace;
  PopupMenu* popup_ = nullptr;
};

}  // namespace tessaline::forms
