// What the model asks of a native peer. Each backend implements these for its own widgets; the
// headless backend has none, so the model alone holds the state.
//
// A peer reads the new value from its component when told that a property changed, and reports
// what the user did through the component's Native…() methods. It never calls event handlers
// itself: the component dispatches exactly one portable event for each native notification.
#pragma once

#include <string_view>

#include "forms/Types.h"

namespace tessaline::forms {

enum class Property {
  Bounds,
  Visible,
  Enabled,
  Text,        // caption or text, whichever the control has
  FontStyle,
  Background,
  MouseCursor,
  Checked,
  Picture,
  TabOrder,
  Columns,
  ListStyle,   // grid lines, row selection
  Selection,
  Panels,
  Progress,    // range, position, style
  TimerState,  // interval and enabled state
  MenuItems,   // a menu's items: captions, enabled and visible states
  Icon,
  AcceptFiles,
};

// Backends may combine a peer interface with a base of their own; both derive virtually.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void Update(Property property) = 0;
  virtual void SetFocus() {}
};

class FormPeer : public virtual ControlPeer {
 public:
  // The outer frame in screen coordinates.
  virtual Rect FrameBounds() const = 0;
  virtual void MoveFrame(Point topLeft) = 0;
  virtual void BringToFront() = 0;
  // HWND on Windows; null where the platform has none.
  virtual void* WindowHandle() const = 0;
};

class ListViewPeer : public virtual ControlPeer {
 public:
  virtual void RowsInserted(int first, int count) = 0;
  virtual void RowsCleared() = 0;
  virtual void RowChanged(int row) = 0;
  // The native exact-caption search: from the first row, whole captions, ignoring case.
  // -1 when no row matches.
  virtual int FindCaption(std::wstring_view caption) const = 0;
  // Repaints every visible row, running the row-paint hook again.
  virtual void Invalidate() = 0;
};

class PopupMenuPeer : public virtual ControlPeer {
 public:
  // Shows the menu at a screen point and returns once it has closed; a chosen item's click has
  // been dispatched by then.
  virtual void Popup(Point screen) = 0;
};

}  // namespace tessaline::forms
