#include "forms/win32/Win32Menu.h"

#include <map>
#include <vector>

#include "forms/Fail.h"
#include "forms/Form.h"
#include "forms/win32/Win32Control.h"

namespace tessaline::forms {
namespace {

std::map<const MenuItem*, UINT>& IdsByItem() {
  static std::map<const MenuItem*, UINT> ids;
  return ids;
}
std::map<UINT, MenuItem*>& ItemsById() {
  static std::map<UINT, MenuItem*> items;
  return items;
}
bool tracking = false;

UINT IdFor(MenuItem& item) {
  UINT& id = IdsByItem()[&item];
  if (id == 0) {
    static UINT next = kWin32FirstMenuId;
    id = next++;
    ItemsById()[id] = &item;
  }
  return id;
}

void Forget(const MenuItem& item) {
  auto it = IdsByItem().find(&item);
  if (it == IdsByItem().end()) return;
  ItemsById().erase(it->second);
  IdsByItem().erase(it);
}

// Builds a menu handle from the model's items, and updates captions and states in place as long
// as the set of visible items keeps its shape, so an open menu keeps its handle.
class Win32MenuMirror {
 public:
  explicit Win32MenuMirror(bool bar) : bar_(bar) {}
  ~Win32MenuMirror() {
    if (menu_ != nullptr) DestroyMenu(menu_);
    for (const MenuItem* item : known_) Forget(*item);
  }

  HMENU Handle() const { return menu_; }

  // Returns the handle that was replaced, for the caller to destroy once nothing shows it; null
  // when the handle stayed.
  HMENU Sync(const Menu& menu) {
    std::vector<const MenuItem*> shape;
    Flatten(menu.Items(), shape);
    if (menu_ != nullptr && shape == shape_) {
      for (const Entry& e : entries_) Apply(*e.item, e.parent, e.position);
      return nullptr;
    }
    HMENU old = menu_;
    entries_.clear();
    menu_ = bar_ ? CreateMenu() : CreatePopupMenu();
    Build(menu.Items(), menu_);
    shape_ = std::move(shape);
    return old;
  }

 private:
  struct Entry {
    const MenuItem* item;
    HMENU parent;
    UINT position;
  };

  static void Flatten(const std::vector<MenuItem*>& items, std::vector<const MenuItem*>& out) {
    for (const MenuItem* item : items) {
      if (!item->Visible()) continue;
      out.push_back(item);
      Flatten(item->Items(), out);
      out.push_back(nullptr);
    }
  }

  void Build(const std::vector<MenuItem*>& items, HMENU parent) {
    UINT position = 0;
    for (MenuItem* item : items) {
      known_.push_back(item);
      const UINT id = IdFor(*item);
      if (!item->Visible()) continue;
      if (item->IsSeparator()) {
        AppendMenuW(parent, MF_SEPARATOR, id, nullptr);
      } else if (!item->Items().empty()) {
        HMENU submenu = CreatePopupMenu();
        Build(item->Items(), submenu);
        AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), L"");
      } else {
        AppendMenuW(parent, MF_STRING, id, L"");
      }
      entries_.push_back({item, parent, position});
      Apply(*item, parent, position);
      ++position;
    }
  }

  static void Apply(const MenuItem& item, HMENU parent, UINT position) {
    if (item.IsSeparator()) return;
    std::wstring caption = Win32LiteralCaption(item.Caption());
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING | MIIM_STATE;
    info.dwTypeData = caption.data();
    info.fState = item.Enabled() ? MFS_ENABLED : MFS_DISABLED;
    SetMenuItemInfoW(parent, position, TRUE, &info);
  }

  bool bar_;
  HMENU menu_ = nullptr;
  std::vector<const MenuItem*> shape_;
  std::vector<Entry> entries_;
  std::vector<const MenuItem*> known_;
};

class Win32MainMenuPeer : public ControlPeer {
 public:
  explicit Win32MainMenuPeer(MainMenu& menu) : menu_(menu), mirror_(true) { mirror_.Sync(menu_); }
  ~Win32MainMenuPeer() override {
    if (HWND window = Win32WindowOf(menu_.Owner()); window != nullptr && GetMenu(window) == Handle())
      SetMenu(window, nullptr);
  }
  void Update(Property property) override {
    if (property != Property::MenuItems) return;
    HMENU old = mirror_.Sync(menu_);
    Form& form = menu_.Owner();
    if (HWND window = Win32WindowOf(form)) {
      if (old != nullptr && form.MenuBar() == &menu_ && form.Peer() != nullptr)
        form.Peer()->Update(Property::MenuItems);  // puts the new bar on the window
      DrawMenuBar(window);
    }
    if (old != nullptr) DestroyMenu(old);
  }
  HMENU Handle() const { return mirror_.Handle(); }

 private:
  MainMenu& menu_;
  Win32MenuMirror mirror_;
};

class Win32PopupMenuPeer : public PopupMenuPeer {
 public:
  explicit Win32PopupMenuPeer(PopupMenu& menu) : menu_(menu), mirror_(false) { mirror_.Sync(menu_); }
  void Update(Property property) override {
    if (property != Property::MenuItems) return;
    if (tracking) {
      // The open menu keeps its handle; a change of shape waits until it closes.
      dirty_ = true;
      return;
    }
    if (HMENU old = mirror_.Sync(menu_)) DestroyMenu(old);
  }
  // TrackPopupMenu runs its own loop until the menu closes and returns the chosen command.
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-trackpopupmenu
  void Popup(Point screen) override {
    HWND owner = Win32WindowOf(menu_.Owner());
    if (owner == nullptr || tracking) return;
    if (HMENU old = mirror_.Sync(menu_)) DestroyMenu(old);
    tracking = true;
    const UINT id = static_cast<UINT>(TrackPopupMenu(mirror_.Handle(),
                                                     TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                     screen.x, screen.y, 0, owner, nullptr));
    tracking = false;
    if (dirty_) {
      dirty_ = false;
      if (HMENU old = mirror_.Sync(menu_)) DestroyMenu(old);
    }
    if (MenuItem* item = Win32MenuItemOf(id)) item->NativeClicked();
  }
  HMENU Handle() const { return mirror_.Handle(); }

 private:
  PopupMenu& menu_;
  Win32MenuMirror mirror_;
  bool dirty_ = false;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeWin32MainMenuPeer(MainMenu& menu) {
  return std::make_unique<Win32MainMenuPeer>(menu);
}

std::unique_ptr<ControlPeer> MakeWin32PopupMenuPeer(PopupMenu& menu) {
  return std::make_unique<Win32PopupMenuPeer>(menu);
}

HMENU Win32MenuOf(const Menu& menu) {
  if (auto* bar = dynamic_cast<Win32MainMenuPeer*>(menu.Peer())) return bar->Handle();
  if (auto* popup = dynamic_cast<Win32PopupMenuPeer*>(menu.Peer())) return popup->Handle();
  return nullptr;
}

UINT Win32MenuIdOf(const MenuItem& item) {
  auto it = IdsByItem().find(&item);
  return it != IdsByItem().end() ? it->second : 0;
}

MenuItem* Win32MenuItemOf(UINT id) {
  auto it = ItemsById().find(id);
  return it != ItemsById().end() ? it->second : nullptr;
}

bool Win32PopupTracking() { return tracking; }

}  // namespace tessaline::forms
