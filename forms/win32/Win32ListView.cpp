// The list: a report-view list view. Rows are painted through NM_CUSTOMDRAW, which asks the
// model's paint hook for each row's background; the caption search is the control's own
// LVM_FINDITEMW.
#include <string>

#include "forms/ListView.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Peers.h"

namespace tessaline::forms {
namespace {

class Win32ListViewPeer : public Win32ControlPeer, public ListViewPeer {
 public:
  explicit Win32ListViewPeer(ListView& list) : Win32ControlPeer(list), list_(list) {
    // Single selection, the selection shown when the list has no focus, captions that cannot be
    // edited (no LVS_EDITLABELS), and a header that is not a row of buttons.
    CreateChild(WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                  LVS_NOSORTHEADER,
                WS_EX_CLIENTEDGE);
    SyncAll();
    UpdateOwn(Property::ListStyle);
    UpdateOwn(Property::Columns);
    RowsInserted(0, list.RowCount());
    UpdateOwn(Property::Selection);
  }

  void Update(Property property) override { Win32ControlPeer::Update(property); }
  void SetFocus() override { Win32ControlPeer::SetFocus(); }

  void RowsInserted(int first, int count) override {
    applying_ = true;
    for (int row = first; row < first + count; ++row) {
      std::wstring caption = list_.Row(row).Caption();
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.pszText = caption.data();
      SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      SetSubItems(row);
    }
    applying_ = false;
  }
  void RowsCleared() override {
    applying_ = true;
    SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
    applying_ = false;
  }
  void RowChanged(int row) override {
    std::wstring caption = list_.Row(row).Caption();
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = caption.data();
    SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    SetSubItems(row);
  }
  // LVFI_STRING matches whole captions ignoring case; LVFI_WRAP with a start of -1 searches
  // every row from the first. https://learn.microsoft.com/windows/win32/controls/lvm-finditem
  int FindCaption(std::wstring_view caption) const override {
    const std::wstring wanted(caption);
    LVFINDINFOW find{};
    find.flags = LVFI_STRING | LVFI_WRAP;
    find.psz = wanted.c_str();
    return static_cast<int>(
        SendMessageW(hwnd_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
  }
  void Invalidate() override { InvalidateRect(hwnd_, nullptr, TRUE); }

  LRESULT OnNotify(NMHDR& header, bool& handled) override {
    switch (header.code) {
      // https://learn.microsoft.com/windows/win32/controls/nm-customdraw-list-view
      case NM_CUSTOMDRAW: {
        handled = true;
        auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
        RowState state = 0;
        if (draw.nmcd.uItemState & CDIS_SELECTED) state |= kRowSelected;
        if (draw.nmcd.uItemState & CDIS_FOCUS) state |= kRowFocused;
        // The list sets its own colours in the structure before every row, so a colour given
        // to one row is never carried to the next.
        const auto colour = list_.NativeCustomDrawItem(static_cast<int>(draw.nmcd.dwItemSpec), state);
        if (!colour) return CDRF_DODEFAULT;
        draw.clrTextBk = Win32Color(*colour);
        return CDRF_NEWFONT;
      }
      // https://learn.microsoft.com/windows/win32/controls/lvn-itemchanged
      case LVN_ITEMCHANGED: {
        const auto& change = reinterpret_cast<NMLISTVIEW&>(header);
        if ((change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) &&
            !applying_)
          list_.NativeSelectionChanged(static_cast<int>(
              SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
        return 0;
      }
      default:
        return 0;
    }
  }

 protected:
  void UpdateOwn(Property property) override {
    switch (property) {
      case Property::ListStyle: {
        DWORD extended = 0;
        if (list_.GridLines()) extended |= LVS_EX_GRIDLINES;
        if (list_.RowSelect()) extended |= LVS_EX_FULLROWSELECT;
        if (list_.DoubleBuffered()) extended |= LVS_EX_DOUBLEBUFFER;
        SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE,
                     LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER, extended);
        break;
      }
      case Property::Columns: {
        while (SendMessageW(hwnd_, LVM_DELETECOLUMN, 0, 0)) {
        }
        int index = 0;
        for (const ListColumn& column : list_.Columns()) {
          std::wstring caption = column.caption;
          LVCOLUMNW c{};
          c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
          c.fmt = LVCFMT_LEFT;
          c.cx = column.width;
          c.pszText = caption.data();
          SendMessageW(hwnd_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++),
                       reinterpret_cast<LPARAM>(&c));
        }
        break;
      }
      case Property::Selection: {
        LVITEMW clear{};
        clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
        const int row = list_.SelectedIndex();
        if (row >= 0) {
          LVITEMW select{};
          select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
          select.state = LVIS_SELECTED | LVIS_FOCUSED;
          SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&select));
          SendMessageW(hwnd_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        }
        break;
      }
      default:
        break;
    }
  }

 private:
  void SetSubItems(int row) {
    const auto& subItems = list_.Row(row).SubItems();
    for (std::size_t i = 0; i < subItems.size(); ++i) {
      std::wstring text = subItems[i];
      LVITEMW item{};
      item.iSubItem = static_cast<int>(i) + 1;
      item.pszText = text.data();
      SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
  }

  ListView& list_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32ListViewPeer(ListView& list) {
  return std::make_unique<Win32ListViewPeer>(list);
}

}  // namespace tessaline::forms
