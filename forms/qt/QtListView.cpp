// The list: a QTreeWidget in the shape of a report view. Each row is drawn by drawRow, which
// first asks the model's paint hook for the row's background.
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "forms/ListView.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtListView.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

// Rows as tall as the font makes them, as the list view of Windows sizes its rows: the font's
// height, a pixel of space above and below the text, and the pixel row of the grid line, so no
// glyph ever touches a line. The style's own item margins would make them differ by style.
class QtRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(QtListRowHeight(option.fontMetrics));
    return size;
  }
};

class QtListWidget : public QTreeWidget {
 public:
  QtListWidget(ListView& list, QWidget* parent) : QTreeWidget(parent), list_(list) {
    setItemDelegate(new QtRowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    // Header clicks neither sort nor do anything else.
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
    RowState state = 0;
    if (option.state & QStyle::State_Selected) state |= kRowSelected;
    if (option.state & QStyle::State_HasFocus) state |= kRowFocused;
    // The hook runs for every row painted; a colour it sets fills this row only.
    if (const auto colour = list_.NativeCustomDrawItem(index.row(), state))
      painter->fillRect(QRect(0, option.rect.y(), viewport()->width(), option.rect.height()),
                        QtColor(*colour));
    QTreeWidget::drawRow(painter, option, index);
    if (list_.GridLines()) {
      painter->save();
      painter->setPen(palette().color(QPalette::Midlight));
      const int bottom = option.rect.bottom();
      painter->drawLine(0, bottom, viewport()->width(), bottom);
      for (int column = 0; column < columnCount(); ++column) {
        const int right = header()->sectionViewportPosition(column) + columnWidth(column) - 1;
        painter->drawLine(right, option.rect.top(), right, bottom);
      }
      painter->restore();
    }
  }

 private:
  ListView& list_;
};

class QtListViewPeer : public QtControlPeer, public ListViewPeer {
 public:
  explicit QtListViewPeer(ListView& list)
      : QtControlPeer(list, new QtListWidget(list, QtParentWidgetFor(list))), list_(list) {
    QObject::connect(Tree(), &QTreeWidget::itemSelectionChanged, Tree(), [this] {
      if (!applying_) list_.NativeSelectionChanged(SelectedRow());
    });
    SyncAll();
    for (Property p : {Property::Columns, Property::ListStyle}) UpdateOwn(p);
    RowsInserted(0, list.RowCount());
    UpdateOwn(Property::Selection);
  }

  void Update(Property property) override { QtControlPeer::Update(property); }
  void SetFocus() override { QtControlPeer::SetFocus(); }

  void RowsInserted(int first, int count) override {
    for (int row = first; row < first + count; ++row) {
      auto* item = new QTreeWidgetItem();
      Fill(*item, row);
      Tree()->insertTopLevelItem(row, item);
    }
  }
  void RowsCleared() override {
    applying_ = true;
    Tree()->clear();
    applying_ = false;
  }
  void RowChanged(int row) override {
    if (QTreeWidgetItem* item = Tree()->topLevelItem(row)) Fill(*item, row);
  }
  int FindCaption(std::wstring_view caption) const override {
    const QString wanted = QtString(caption);
    for (int row = 0; row < Tree()->topLevelItemCount(); ++row)
      if (Tree()->topLevelItem(row)->text(0).compare(wanted, Qt::CaseInsensitive) == 0) return row;
    return -1;
  }
  void Invalidate() override { Tree()->viewport()->update(); }

 protected:
  void UpdateOwn(Property property) override {
    QTreeWidget* tree = Tree();
    switch (property) {
      case Property::Columns: {
        QStringList captions;
        for (const ListColumn& c : list_.Columns()) captions << QtString(c.caption);
        tree->setColumnCount(static_cast<int>(captions.size()));
        tree->setHeaderLabels(captions);
        for (int i = 0; i < static_cast<int>(list_.Columns().size()); ++i)
          tree->setColumnWidth(i, list_.Columns()[static_cast<std::size_t>(i)].width);
        break;
      }
      case Property::ListStyle:
        tree->setAllColumnsShowFocus(list_.RowSelect());
        tree->viewport()->update();
        break;
      case Property::Selection: {
        const int row = list_.SelectedIndex();
        if (row < 0) {
          tree->clearSelection();
          tree->setCurrentItem(nullptr);
        } else {
          tree->setCurrentItem(tree->topLevelItem(row));
        }
        break;
      }
      default:
        break;
    }
  }

 private:
  QTreeWidget* Tree() const { return static_cast<QTreeWidget*>(Widget()); }
  int SelectedRow() const {
    const auto selected = Tree()->selectedItems();
    return selected.isEmpty() ? -1 : Tree()->indexOfTopLevelItem(selected.first());
  }
  void Fill(QTreeWidgetItem& item, int row) const {
    const ListItem& model = list_.Row(row);
    item.setText(0, QtString(model.Caption()));
    for (std::size_t i = 0; i < model.SubItems().size(); ++i)
      item.setText(static_cast<int>(i) + 1, QtString(model.SubItems()[i]));
  }

  ListView& list_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtListViewPeer(ListView& list) {
  return std::make_unique<QtListViewPeer>(list);
}

int QtListRowHeight(const QFontMetrics& metrics) { return metrics.height() + 3; }

QTreeWidget* QtTreeOf(const ListView& list) {
  return qobject_cast<QTreeWidget*>(QtWidgetOf(list));
}

}  // namespace tessaline::forms
