// A report-style list: columns with captions and widths, rows of a caption and sub-items, full-row
// single selection, read-only captions, and a header whose clicks do nothing (rows stay in the
// order they were added).
//
// Before a row is painted, OnCustomDrawItem may set Canvas().SetBrushColor() to give that row a
// background colour. The canvas is reset before every row, so a colour never leaks into the next.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/Control.h"

namespace tessaline::forms {

struct ListColumn {
  std::wstring caption;
  int width = 50;
};

class ListItem {
 public:
  ListItem(int index, std::wstring caption, std::vector<std::wstring> subItems,
           std::any data = {})
      : index_(index),
        caption_(std::move(caption)),
        subItems_(std::move(subItems)),
        data_(std::move(data)) {}
  int Index() const { return index_; }
  const std::wstring& Caption() const { return caption_; }
  const std::vector<std::wstring>& SubItems() const { return subItems_; }
  // A value the program keeps with the row and never shows; empty unless AddRow was given one.
  const std::any& Data() const { return data_; }

 private:
  friend class ListView;
  int index_;
  std::wstring caption_;
  std::vector<std::wstring> subItems_;
  std::any data_;
};

// What the row-paint hook may change for the row being painted.
class ListCanvas {
 public:
  void SetBrushColor(Color color) { brush_ = color; }
  std::optional<Color> BrushColor() const { return brush_; }
  void Reset() { brush_.reset(); }

 private:
  std::optional<Color> brush_;
};

// The row's drawing state as the platform reports it (the hook may ignore it).
enum RowStateFlag : unsigned { kRowSelected = 1, kRowFocused = 2 };
using RowState = unsigned;

class ListView : public Control {
 public:
  ListView(Form& owner, std::string name);

  const std::vector<ListColumn>& Columns() const { return columns_; }
  void AddColumn(std::wstring caption, int width);

  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool on);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool on);
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool on) { doubleBuffered_ = on; }
  bool TabStop() const override { return true; }

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const ListItem& Row(int index) const;
  // Appends a row, with a value of the program's own kept beside it (ListItem::Data), and
  // returns its index.
  int AddRow(std::wstring caption, std::vector<std::wstring> subItems = {}, std::any data = {});
  void SetSubItem(int row, int subItem, std::wstring text);
  void Clear();

  // -1 when no row is selected.
  int SelectedIndex() const { return selected_; }
  const ListItem* Selected() const;
  void SetSelectedIndex(int index);

  // The first row, counting from row 0, whose whole caption equals `caption` ignoring letter
  // case; -1 when there is none. Uses the native control's own search where there is one.
  int FindCaption(std::wstring_view caption) const;

  // Repaints the rows, so the paint hook decides their colours anew.
  void Invalidate();

  ListCanvas& Canvas() { return canvas_; }

  std::function<void(ListView& sender, const ListItem& item, RowState state, bool& defaultDraw)>
      OnCustomDrawItem;
  NotifyEvent OnSelectItem;

  // Backends: the user selected a row (or none, -1).
  void NativeSelectionChanged(int index);
  // Backends: a row is about to be painted. Runs the hook and returns the background colour it
  // chose, if any.
  std::optional<Color> NativeCustomDrawItem(int row, RowState state);

 private:
  std::vector<ListColumn> columns_;
  std::vector<ListItem> rows_;
  int selected_ = -1;
  bool gridLines_ = false;
  bool rowSelect_ = false;
  bool doubleBuffered_ = false;
  ListCanvas canvas_;
};

}  // namespace tessaline::forms
