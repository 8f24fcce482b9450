// Menus: a form's menu bar (MainMenu), a control's context menu (PopupMenu) and their items.
// Items are named members of the form like controls; a separator is an item whose caption is "-".
#pragma once

#include <string>
#include <vector>

#include "forms/Component.h"
#include "forms/Types.h"

namespace tessaline::forms {

class Menu;

class MenuItem : public Component {
 public:
  MenuItem(Form& owner, std::string name);

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(std::wstring caption);
  bool IsSeparator() const { return caption_ == L"-"; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  const std::vector<MenuItem*>& Items() const { return items_; }
  void Add(MenuItem& item);
  MenuItem* ParentItem() const { return parentItem_; }
  Menu* Root() const;

  NotifyEvent OnClick;
  void NativeClicked();

 private:
  friend class Menu;
  void Changed() const;
  std::wstring caption_;
  bool enabled_ = true;
  bool visible_ = true;
  std::vector<MenuItem*> items_;
  MenuItem* parentItem_ = nullptr;
  Menu* menu_ = nullptr;  // set on top-level items
};

class Menu : public Component {
 public:
  using Component::Component;
  const std::vector<MenuItem*>& Items() const { return items_; }
  void Add(MenuItem& item);
  // The item's captions, states or the tree changed: the peer rebuilds or refreshes.
  void ItemsChanged() const { Changed(Property::MenuItems); }

 private:
  std::vector<MenuItem*> items_;
};

class MainMenu : public Menu {
 public:
  MainMenu(Form& owner, std::string name) : Menu(owner, std::move(name), ComponentKind::MainMenu) {}
};

class PopupMenu : public Menu {
 public:
  PopupMenu(Form& owner, std::string name)
      : Menu(owner, std::move(name), ComponentKind::PopupMenu) {}

  // Runs OnPopup, then shows the menu at a screen point until it closes.
  void Popup(Point screen);

  // Runs before each showing, so the items' states can be set for this opening.
  NotifyEvent OnPopup;
};

}  // namespace tessaline::forms
