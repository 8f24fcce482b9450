#include "forms/win32/Win32Driver.h"

// <windows.h> comes before the other SDK headers, which depend on it.
#include "forms/win32/Win32Common.h"

#include <shellapi.h>
#include <shlobj.h>
#include <oleacc.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "forms/CheckBox.h"
#include "forms/EditBox.h"
#include "forms/Fail.h"
#include "forms/Form.h"
#include "forms/ListView.h"
#include "forms/Menu.h"
#include "forms/ProgressBar.h"
#include "forms/StatusBar.h"
#include "forms/Text.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32Control.h"
#include "forms/win32/Win32Form.h"
#include "forms/win32/Win32Gdiplus.h"
#include "forms/win32/Win32Menu.h"

namespace tessaline::forms {
namespace {

HWND WindowOf(const Control& control) {
  HWND hwnd = Win32WindowOf(control);
  if (hwnd == nullptr) FormsFail(control.Name() + " has no window");
  return hwnd;
}

// What the system's hit-testing guarantees: input reaches a window that is visible and enabled,
// in a top-level window that is too.
bool EnabledThroughParents(HWND hwnd) {
  for (HWND w = hwnd; w != nullptr; w = GetParent(w)) {
    if (!IsWindowEnabled(w)) return false;
    if ((GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) == 0) break;
  }
  return true;
}

bool TakesInput(HWND hwnd) {
  return hwnd != nullptr && IsWindowVisible(hwnd) && EnabledThroughParents(hwnd);
}

LPARAM PointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

void PostClickAt(HWND hwnd, int x, int y, UINT down, UINT up, WPARAM buttons) {
  PostMessageW(hwnd, down, buttons, PointParam(x, y));
  PostMessageW(hwnd, up, 0, PointParam(x, y));
}

struct Found {
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectVisible(HWND hwnd, LPARAM found) {
  if (IsWindowVisible(hwnd)) reinterpret_cast<Found*>(found)->windows.push_back(hwnd);
  return TRUE;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  return cls;
}

// The visible dialogs (class #32770) of this thread: message boxes, file dialogs, the folder
// browser.
std::vector<HWND> Dialogs() {
  Found found;
  EnumThreadWindows(GetCurrentThreadId(), CollectVisible, reinterpret_cast<LPARAM>(&found));
  std::vector<HWND> dialogs;
  for (HWND w : found.windows)
    if (ClassOf(w) == L"#32770") dialogs.push_back(w);
  return dialogs;
}

HWND FindChild(HWND parent, const wchar_t* cls) {
  HWND child = FindWindowExW(parent, nullptr, cls, nullptr);
  if (child != nullptr) return child;
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (HWND deeper = FindChild(c, cls)) return deeper;
  return nullptr;
}

bool IsMessageBox(HWND dialog) {
  return FindChild(dialog, L"SysTreeView32") == nullptr && FindChild(dialog, L"Edit") == nullptr &&
         FindChild(dialog, L"ComboBox") == nullptr && FindChild(dialog, L"SysListView32") == nullptr;
}

HWND VisibleMessageBox() {
  for (HWND dialog : Dialogs())
    if (IsMessageBox(dialog)) return dialog;
  return nullptr;
}

HWND VisibleFileOrFolderDialog() {
  for (HWND dialog : Dialogs())
    if (!IsMessageBox(dialog)) return dialog;
  return nullptr;
}

HWND PopupMenuWindow() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu != nullptr && IsWindowVisible(menu) ? menu : nullptr;
}

std::vector<NativeMenuItem> Describe(HMENU menu, const std::vector<MenuItem*>& items) {
  std::vector<NativeMenuItem> out;
  const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
  int position = 0;
  for (const MenuItem* item : items) {
    // Hidden items are not in the native menu at all.
    if (!item->Visible() || position >= count) {
      out.push_back({item->Caption(), item->Enabled(), false});
      continue;
    }
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 255;
    GetMenuItemInfoW(menu, static_cast<UINT>(position++), TRUE, &info);
    const bool separator = (info.fType & MFT_SEPARATOR) != 0;
    out.push_back({separator ? L"-" : Win32CaptionText(text),
                   separator || (info.fState & (MFS_DISABLED | MFS_GRAYED)) == 0, true});
  }
  return out;
}

// The submenu an item opens, found by walking the bar from its root.
HMENU SubmenuOf(const MenuItem& item) {
  std::vector<const MenuItem*> path;
  for (const MenuItem* i = &item; i != nullptr; i = i->ParentItem()) path.insert(path.begin(), i);
  const Menu* root = item.Root();
  if (root == nullptr) return nullptr;
  HMENU menu = Win32MenuOf(*root);
  const std::vector<MenuItem*>* level = &root->Items();
  for (const MenuItem* step : path) {
    int position = 0;
    for (const MenuItem* sibling : *level) {
      if (sibling == step) break;
      if (sibling->Visible()) ++position;
    }
    menu = GetSubMenu(menu, position);
    if (menu == nullptr) return nullptr;
    level = &step->Items();
  }
  return menu;
}

void PostKey(HWND hwnd, UINT key) {
  PostMessageW(hwnd, WM_KEYDOWN, key, 1);
  PostMessageW(hwnd, WM_KEYUP, key, 0xC0000001);
}

}  // namespace

void Win32Driver::Post(std::function<void()> action) {
  auto* call = new std::function<void()>(std::move(action));
  PostMessageW(Win32ApplicationWindow(), kWin32CallMessage, 0, reinterpret_cast<LPARAM>(call));
}

void Win32Driver::Elapse(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Win32Driver::Click(Control& control) {
  Post([&control] {
    HWND hwnd = WindowOf(control);
    if (!TakesInput(hwnd)) return;
    switch (control.Kind()) {
      // https://learn.microsoft.com/windows/win32/controls/bm-click
      case ComponentKind::Button:
      case ComponentKind::CheckBox:
        SendMessageW(hwnd, BM_CLICK, 0, 0);
        break;
      default:
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(2, 2));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, PointParam(2, 2));
        break;
    }
  });
}

void Win32Driver::ChooseMenuItem(MenuItem& item) {
  Post([&item] {
    const Menu* root = item.Root();
    if (root == nullptr) return;
    if (root->Kind() == ComponentKind::PopupMenu) {
      // In the open popup menu: arrow down to the item (separators are passed over) and Enter,
      // which the menu's own loop reads from the queue.
      if (PopupMenuWindow() == nullptr || !item.Visible()) return;
      HWND owner = WindowOf(root->Owner());
      int steps = 0;
      for (const MenuItem* sibling : root->Items()) {
        if (!sibling->Visible() || sibling->IsSeparator()) continue;
        ++steps;
        if (sibling == &item) break;
      }
      for (int i = 0; i < steps; ++i) PostKey(owner, VK_DOWN);
      PostKey(owner, VK_RETURN);
      return;
    }
    // From the menu bar, the system sends WM_COMMAND once an enabled item is chosen.
    HWND window = WindowOf(root->Owner());
    if (!TakesInput(window)) return;
    for (const MenuItem* i = &item; i != nullptr; i = i->ParentItem())
      if (!i->Visible() || !i->Enabled()) return;
    const UINT id = Win32MenuIdOf(item);
    if (GetMenuState(GetMenu(window), id, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED)) return;
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  });
}

void Win32Driver::ClickRow(ListView& list, int row) {
  Post([&list, row] {
    HWND hwnd = WindowOf(list);
    if (!TakesInput(hwnd)) return;
    RECT r{};
    r.left = LVIR_BOUNDS;
    if (!SendMessageW(hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
      return;
    PostClickAt(hwnd, r.left + 8, (r.top + r.bottom) / 2, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
  });
}

void Win32Driver::ClickHeader(ListView& list, int column) {
  Post([&list, column] {
    HWND hwnd = WindowOf(list);
    HWND header = reinterpret_cast<HWND>(SendMessageW(hwnd, LVM_GETHEADER, 0, 0));
    if (!TakesInput(hwnd) || header == nullptr) return;
    RECT r{};
    if (!SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
      return;
    PostClickAt(header, r.left + 5, (r.top + r.bottom) / 2, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
  });
}

// After a right click the system sends the window WM_CONTEXTMENU with the point; the list
// view's own tracking of the right button waits for real mouse input, so the driver sends the
// message that the click ends in.
void Win32Driver::RightClick(Control& control) {
  Post([&control] {
    HWND hwnd = WindowOf(control);
    if (!TakesInput(hwnd)) return;
    RECT client;
    GetClientRect(hwnd, &client);
    POINT at{8, client.bottom / 2};
    ClientToScreen(hwnd, &at);
    SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(at.x, at.y));
  });
}

// Tab goes through the queue, where the message loop's dialog manager moves the focus; the
// context-menu key is handed to the control at once, as its key-down reaches it.
void Win32Driver::PressKey(Control& control, Key key) {
  Post([&control, key] {
    HWND hwnd = WindowOf(control);
    if (!TakesInput(hwnd)) return;
    if (key == Key::Tab) {
      PostKey(hwnd, VK_TAB);
      return;
    }
    SendMessageW(hwnd, WM_KEYDOWN, VK_APPS, 1);
    SendMessageW(hwnd, WM_KEYUP, VK_APPS, static_cast<LPARAM>(0xC0000001));
  });
}

void Win32Driver::TypeText(EditBox& edit, std::wstring_view text) {
  Post([&edit, typed = std::wstring(text)] {
    HWND hwnd = WindowOf(edit);
    if (!TakesInput(hwnd)) return;
    // Pasting over the whole text: one change, one EN_CHANGE.
    SendMessageW(hwnd, EM_SETSEL, 0, -1);
    SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(typed.c_str()));
  });
}

// A drop as the shell hands it over: a DROPFILES block with the names, NUL-separated and
// ending in an empty name. https://learn.microsoft.com/windows/win32/api/shlobj_core/ns-shlobj_core-dropfiles
void Win32Driver::DropFiles(Form& form, const std::vector<std::wstring>& names) {
  Post([&form, names] {
    HWND hwnd = WindowOf(form);
    if (!TakesInput(hwnd) || (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) == 0) return;
    std::wstring list;
    for (const std::wstring& name : names) list += name + L'\0';
    list += L'\0';
    const SIZE_T bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  });
}

void Win32Driver::ClickCloseBox(Form& form) {
  Post([&form] {
    HWND hwnd = WindowOf(form);
    if (TakesInput(hwnd)) PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
}

void Win32Driver::ResizeClient(Form& form, Size client) {
  Post([&form, client] {
    HWND hwnd = WindowOf(form);
    if (!TakesInput(hwnd) || form.Border() != BorderStyle::Sizeable) return;
    const Size outer = static_cast<Win32FormPeer*>(Win32PeerOf(hwnd))->OuterSize(client);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.width, outer.height, SWP_NOMOVE | SWP_NOZORDER);
  });
}

// An automation tool or an assistive technology changes the control with the control's own
// messages, sent from outside the program's handling of input.
void Win32Driver::AssistToggle(CheckBox& box) {
  Post([&box] {
    HWND hwnd = WindowOf(box);
    const bool checked = SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SendMessageW(hwnd, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
  });
}

void Win32Driver::AssistSetText(EditBox& edit, std::wstring_view text) {
  Post([&edit, typed = std::wstring(text)] {
    SendMessageW(WindowOf(edit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
  });
}

// The system's menus report a choice the same way however it is made (the accessibility
// interface chooses as the keyboard does): WM_COMMAND from the menu bar, the command that
// TrackPopupMenu returns from a popup.
void Win32Driver::AssistChoose(MenuItem& item) { ChooseMenuItem(item); }

NativeView Win32Driver::Inspect(const Control& control) {
  HWND hwnd = WindowOf(control);
  NativeView view;
  view.visible = IsWindowVisible(hwnd) != FALSE;
  view.enabled = EnabledThroughParents(hwnd);
  RECT r;
  GetWindowRect(hwnd, &r);
  if (control.Kind() == ComponentKind::Form) {
    RECT client;
    GetClientRect(hwnd, &client);
    view.bounds = {0, 0, client.right, client.bottom};
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    view.clientOrigin = {origin.x, origin.y};
    view.text = Win32WindowText(hwnd);
    return view;
  }
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  view.bounds = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  switch (control.Kind()) {
    case ComponentKind::Button:
      view.text = Win32CaptionText(Win32WindowText(hwnd));
      break;
    case ComponentKind::CheckBox:
      view.text = Win32CaptionText(Win32WindowText(hwnd));
      view.checked = SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
      break;
    case ComponentKind::Label:
    case ComponentKind::EditBox:
      view.text = Win32WindowText(hwnd);
      break;
    default:
      break;
  }
  return view;
}

std::vector<std::vector<std::wstring>> Win32Driver::Rows(const ListView& list) {
  HWND hwnd = WindowOf(list);
  HWND header = reinterpret_cast<HWND>(SendMessageW(hwnd, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  const int count = static_cast<int>(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0));
  std::vector<std::vector<std::wstring>> rows;
  for (int row = 0; row < count; ++row) {
    std::vector<std::wstring> cells;
    for (int column = 0; column < columns; ++column) {
      wchar_t text[512] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 511;
      SendMessageW(hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      cells.emplace_back(text);
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::vector<NativeColumn> Win32Driver::Columns(const ListView& list) {
  HWND hwnd = WindowOf(list);
  std::vector<NativeColumn> columns;
  for (int i = 0;; ++i) {
    wchar_t text[256] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = text;
    c.cchTextMax = 255;
    if (!SendMessageW(hwnd, LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c))) break;
    columns.push_back({text, c.cx});
  }
  return columns;
}

int Win32Driver::SelectedRow(const ListView& list) {
  return static_cast<int>(
      SendMessageW(WindowOf(list), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Paints the list now, which runs NM_CUSTOMDRAW and the hook for each visible row, and reads
// a pixel of the row near the right end of its first cell, clear of the caption's text.
Color Win32Driver::PaintedRowColor(ListView& list, int row) {
  HWND hwnd = WindowOf(list);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageW(hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  const int width = static_cast<int>(SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, 0, 0));
  HDC dc = GetDC(hwnd);
  const COLORREF pixel = GetPixel(dc, r.left + width - 6, (r.top + r.bottom) / 2);
  ReleaseDC(hwnd, dc);
  return Rgb(GetRValue(pixel), GetGValue(pixel), GetBValue(pixel));
}

std::vector<std::wstring> Win32Driver::PanelTexts(const StatusBar& bar) {
  HWND hwnd = WindowOf(bar);
  std::vector<std::wstring> texts;
  for (std::size_t i = 0; i < bar.Panels().size(); ++i) {
    const auto length = LOWORD(SendMessageW(hwnd, SB_GETTEXTLENGTHW, i, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(hwnd, SB_GETTEXTW, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    texts.push_back(text);
  }
  return texts;
}

NativeProgress Win32Driver::Progress(const ProgressBar& bar) {
  HWND hwnd = WindowOf(bar);
  PBRANGE range{};
  SendMessageW(hwnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  return {range.iLow, range.iHigh, static_cast<int>(SendMessageW(hwnd, PBM_GETPOS, 0, 0)),
          (GetWindowLongPtrW(hwnd, GWL_STYLE) & PBS_MARQUEE) != 0};
}

std::vector<NativeMenuItem> Win32Driver::MenuItems(const Menu& menu) {
  return Describe(Win32MenuOf(menu), menu.Items());
}

std::vector<NativeMenuItem> Win32Driver::SubmenuItems(const MenuItem& item) {
  return Describe(SubmenuOf(item), item.Items());
}

// The small icon (title bar) and the big one (task switcher) the window holds.
std::vector<int> Win32Driver::IconSizes(const Form& form) {
  std::vector<int> sizes;
  for (WPARAM which : {ICON_SMALL, ICON_BIG}) {
    auto icon = reinterpret_cast<HICON>(SendMessageW(WindowOf(form), WM_GETICON, which, 0));
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) continue;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    sizes.push_back(bitmap.bmWidth);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

Control* Win32Driver::Focused() { return Win32ControlOf(GetFocus()); }

// What a screen reader asks: the control's standard accessible object (MSAA, from oleacc), and
// its name.
std::wstring Win32Driver::AccessibleName(const Control& control) {
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(WindowOf(control), static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&accessible))) ||
      accessible == nullptr)
    FormsFail("no accessible object for " + control.Name());
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  const HRESULT result = accessible->get_accName(self, &name);
  accessible->Release();
  std::wstring text = SUCCEEDED(result) && name != nullptr ? std::wstring(name, SysStringLen(name)) : L"";
  SysFreeString(name);
  return text;
}

bool Win32Driver::PopupShowing() { return PopupMenuWindow() != nullptr; }

void Win32Driver::ClosePopup() {
  if (PopupMenuWindow() == nullptr) return;
  // Esc, which the menu's loop reads from the queue, whatever window the message names.
  Form* main = app_.MainForm();
  PostKey(main != nullptr ? WindowOf(*main) : Win32ApplicationWindow(), VK_ESCAPE);
}

std::optional<std::wstring> Win32Driver::MessageBoxText() {
  HWND box = VisibleMessageBox();
  if (box == nullptr) return std::nullopt;
  // The message is the static control that is not the icon.
  for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) != L"Static" || (GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    std::wstring text = Win32WindowText(c);
    if (!text.empty()) return text;
  }
  return std::wstring();
}

std::optional<MessageBoxRequest> Win32Driver::ShownMessageBox() {
  HWND box = VisibleMessageBox();
  if (box == nullptr) return std::nullopt;
  return app_.Shown().BoxShowing(MessageBoxText().value_or(L""), Win32WindowText(box));
}

std::optional<DialogRequest> Win32Driver::ShownDialog() {
  const auto& shown = app_.Shown().Dialogs();
  if (VisibleFileOrFolderDialog() == nullptr || shown.empty()) return std::nullopt;
  return *shown.back();
}

void Win32Driver::AnswerMessageBox(int id) {
  HWND box = VisibleMessageBox();
  if (box == nullptr) FormsFail("AnswerMessageBox: no message box is showing");
  if (id == kPressDefault) {
    // A person clicks into the box and presses Enter: the dialog manager of the box's loop then
    // presses the button that has the focus, the default one.
    SetForegroundWindow(box);
    HWND focus = GetFocus();
    PostKey(focus != nullptr && IsChild(box, focus) ? focus : box, VK_RETURN);
    return;
  }
  if (HWND button = GetDlgItem(box, id)) PostMessageW(button, BM_CLICK, 0, 0);
}

bool Win32Driver::DialogShowing() { return VisibleFileOrFolderDialog() != nullptr; }

void Win32Driver::AnswerDialog(std::optional<std::wstring> path) {
  HWND dialog = VisibleFileOrFolderDialog();
  if (dialog == nullptr) FormsFail("AnswerDialog: no dialog is showing");
  if (!path) {
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (FindChild(dialog, L"SysTreeView32") != nullptr) {
    // The folder browser: select the folder in its tree, then OK.
    // https://learn.microsoft.com/windows/win32/shell/bffm-setselection
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path->c_str()));
  } else {
    // A file dialog: type the full name into its file-name box, then OK.
    HWND name = FindChild(dialog, L"Edit");
    if (name == nullptr) FormsFail("AnswerDialog: the file dialog has no name box");
    SetWindowTextW(name, path->c_str());
  }
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

// The window as the screen shows it: its frame, caption and controls, copied from the screen.
bool Win32Driver::SaveScreenshot(Form& form, const std::string& pngPath) {
  HWND hwnd = WindowOf(form);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  app_.ProcessMessages();
  RECT r;
  GetWindowRect(hwnd, &r);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  const bool saved = Win32SavePng(bitmap, WideFromUtf8(pngPath));
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

}  // namespace tessaline::forms
