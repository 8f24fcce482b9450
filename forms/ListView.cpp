#include "forms/ListView.h"

#include "forms/Fail.h"
#include "forms/Text.h"

namespace tessaline::forms {

ListView::ListView(Form& owner, std::string name)
    : Control(owner, std::move(name), ComponentKind::ListView) {}

void ListView::AddColumn(std::wstring caption, int width) {
  columns_.push_back({std::move(caption), width});
  Changed(Property::Columns);
}

void ListView::SetGridLines(bool on) {
  gridLines_ = on;
  Changed(Property::ListStyle);
}

void ListView::SetRowSelect(bool on) {
  rowSelect_ = on;
  Changed(Property::ListStyle);
}

const ListItem& ListView::Row(int index) const {
  if (index < 0 || index >= RowCount())
    FormsFail(Name() + ": row " + std::to_string(index) + " does not exist");
  return rows_[static_cast<std::size_t>(index)];
}

int ListView::AddRow(std::wstring caption, std::vector<std::wstring> subItems, std::any data) {
  const int index = RowCount();
  rows_.emplace_back(index, std::move(caption), std::move(subItems), std::move(data));
  if (auto* peer = PeerAs<ListViewPeer>()) peer->RowsInserted(index, 1);
  return index;
}

void ListView::SetSubItem(int row, int subItem, std::wstring text) {
  Row(row);
  if (subItem < 0) FormsFail(Name() + ": negative sub-item index");
  auto& subItems = rows_[static_cast<std::size_t>(row)].subItems_;
  if (subItems.size() <= static_cast<std::size_t>(subItem))
    subItems.resize(static_cast<std::size_t>(subItem) + 1);
  subItems[static_cast<std::size_t>(subItem)] = std::move(text);
  if (auto* peer = PeerAs<ListViewPeer>()) peer->RowChanged(row);
}

void ListView::Clear() {
  rows_.clear();
  selected_ = -1;
  if (auto* peer = PeerAs<ListViewPeer>()) peer->RowsCleared();
}

const ListItem* ListView::Selected() const {
  return selected_ < 0 ? nullptr : &rows_[static_cast<std::size_t>(selected_)];
}

void ListView::SetSelectedIndex(int index) {
  if (index < -1 || index >= RowCount())
    FormsFail(Name() + ": cannot select row " + std::to_string(index));
  selected_ = index;
  Changed(Property::Selection);
}

int ListView::FindCaption(std::wstring_view caption) const {
  if (auto* peer = PeerAs<ListViewPeer>()) return peer->FindCaption(caption);
  for (const ListItem& row : rows_)
    if (SameTextIgnoringCase(row.Caption(), caption)) return row.Index();
  return -1;
}

void ListView::Invalidate() {
  if (auto* peer = PeerAs<ListViewPeer>()) peer->Invalidate();
}

void ListView::NativeSelectionChanged(int index) {
  if (index == selected_) return;
  selected_ = index < RowCount() ? index : -1;
  if (OnSelectItem) OnSelectItem(*this);
}

std::optional<Color> ListView::NativeCustomDrawItem(int row, RowState state) {
  if (row < 0 || row >= RowCount() || !OnCustomDrawItem) return std::nullopt;
  canvas_.Reset();
  bool defaultDraw = true;
  OnCustomDrawItem(*this, rows_[static_cast<std::size_t>(row)], state, defaultDraw);
  if (!defaultDraw) FormsFail(Name() + ": rows are always painted by the list itself");
  const std::optional<Color> brush = canvas_.BrushColor();
  canvas_.Reset();
  return brush;
}

}  // namespace tessaline::forms
