// The list: a QTreeWidget in the shape of a report view. Each row is drawn by drawRow, which
// first asks the model's paint hook for the row's background.
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include "forms/ListView.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtListView.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

// How far a font's glyphs reach above and below the baseline, in pixels. Windows measures a font
// by its OS/2 table's winAscent and winDescent, which cover every glyph, accents and descenders
// included; Qt's ascent and descent may be smaller (Tahoma's are), so the larger of each counts.
struct GlyphReach {
  int above = 0;
  int below = 0;
};

GlyphReach GlyphReachOf(const QFont& font) {
  const QFontMetrics metrics(font);
  GlyphReach reach{metrics.ascent(), metrics.descent()};
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.fontTable("OS/2");
  const QByteArray head = raw.fontTable("head");
  const auto u16 = [](const QByteArray& table, int at) {
    return (static_cast<unsigned char>(table[at]) << 8) | static_cast<unsigned char>(table[at + 1]);
  };
  if (os2.size() >= 78 && head.size() >= 20 && u16(head, 18) > 0) {
    const double scale = raw.pixelSize() / u16(head, 18);
    reach.above = std::max(reach.above, static_cast<int>(std::lround(u16(os2, 74) * scale)));
    reach.below = std::max(reach.below, static_cast<int>(std::lround(u16(os2, 76) * scale)));
  }
  return reach;
}

// Rows as tall as the font makes them, as the list view of Windows sizes its rows, and their
// text on a baseline that keeps every glyph a pixel clear of the grid lines above and below.
// The style's own item margins would make the height differ by style, and its vertical centring
// of Qt's smaller ascent and descent would let accents and descenders touch the lines.
class QtRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(QtListRowHeight(option.font));
    return size;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The cell's background, selection and focus as the style draws them, and its text here.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    const QString text = cell.text;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active) ? QPalette::Active
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role =
        (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    const int width = textRect.width() - 2 * margin;
    painter->save();
    painter->setClipRect(textRect);
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(group, role));
    painter->drawText(QPoint(textRect.left() + margin, cell.rect.top() + 1 + GlyphReachOf(cell.font).above),
                      cell.fontMetrics.elidedText(text, cell.textElideMode, width));
    painter->restore();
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

int QtListRowHeight(const QFont& font) {
  const GlyphReach reach = GlyphReachOf(font);
  // A clear pixel, the glyphs, a clear pixel, the grid line.
  return 1 + reach.above + reach.below + 1 + 1;
}

QTreeWidget* QtTreeOf(const ListView& list) {
  return qobject_cast<QTreeWidget*>(QtWidgetOf(list));
}

}  // namespace tessaline::forms
