#include "forms/qt/QtMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <map>
#include <vector>

#include "forms/Fail.h"
#include "forms/Form.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtForm.h"

namespace tessaline::forms {
namespace {

// Mirrors a menu's item tree in actions. The tree is rebuilt when its shape changes; captions
// and states alone are updated in place, so a menu that is open keeps its actions.
class QtMenuMirror {
 public:
  // Main-menu actions report their clicks; a popup's chosen action comes back from exec().
  QtMenuMirror(QWidget* root, bool reportClicks) : root_(root), reportClicks_(reportClicks) {}

  void Sync(const Menu& menu) {
    std::vector<const MenuItem*> shape;
    Flatten(menu.Items(), shape);
    if (shape != shape_) {
      Rebuild(menu);
      shape_ = std::move(shape);
    }
    for (const auto& [item, action] : actions_) Apply(*item, *action);
  }

  QAction* ActionOf(const MenuItem& item) const {
    auto it = actions_.find(&item);
    return it != actions_.end() ? it->second : nullptr;
  }
  MenuItem* ItemOf(const QAction* action) const {
    for (const auto& [item, a] : actions_)
      if (a == action) return const_cast<MenuItem*>(item);
    return nullptr;
  }

 private:
  static void Flatten(const std::vector<MenuItem*>& items, std::vector<const MenuItem*>& out) {
    for (const MenuItem* item : items) {
      out.push_back(item);
      Flatten(item->Items(), out);
      out.push_back(nullptr);  // end of this item's children
    }
  }

  void Rebuild(const Menu& menu) {
    actions_.clear();
    if (auto* bar = qobject_cast<QMenuBar*>(root_.data())) bar->clear();
    if (auto* popup = qobject_cast<QMenu*>(root_.data())) popup->clear();
    for (MenuItem* item : menu.Items()) Add(root_, *item);
  }

  void Add(QWidget* parent, MenuItem& item) {
    QAction* action = nullptr;
    if (!item.Items().empty()) {
      auto* submenu = new QMenu(parent);
      action = submenu->menuAction();
      for (MenuItem* child : item.Items()) Add(submenu, *child);
    } else {
      action = new QAction(parent);
      action->setSeparator(item.IsSeparator());
      if (reportClicks_)
        QObject::connect(action, &QAction::triggered, action, [&item] { item.NativeClicked(); });
    }
    parent->addAction(action);
    actions_[&item] = action;
  }

  static void Apply(const MenuItem& item, QAction& action) {
    if (!item.IsSeparator()) action.setText(QtLiteralCaption(item.Caption()));
    action.setEnabled(item.Enabled());
    action.setVisible(item.Visible());
  }

  QPointer<QWidget> root_;
  bool reportClicks_;
  std::vector<const MenuItem*> shape_;
  std::map<const MenuItem*, QAction*> actions_;
};

class QtMainMenuPeer : public ControlPeer {
 public:
  explicit QtMainMenuPeer(MainMenu& menu)
      : menu_(menu), bar_(new QMenuBar(QtWindowOf(menu.Owner()))), mirror_(bar_, true) {
    mirror_.Sync(menu_);
  }
  ~QtMainMenuPeer() override { delete bar_.data(); }
  void Update(Property property) override {
    if (property == Property::MenuItems && bar_) mirror_.Sync(menu_);
  }
  QMenuBar* Bar() const { return bar_; }
  const QtMenuMirror& Mirror() const { return mirror_; }

 private:
  MainMenu& menu_;
  QPointer<QMenuBar> bar_;
  QtMenuMirror mirror_;
};

class QtPopupMenuPeer : public PopupMenuPeer {
 public:
  explicit QtPopupMenuPeer(PopupMenu& menu)
      : menu_(menu), popup_(new QMenu(QtWindowOf(menu.Owner()))), mirror_(popup_, false) {
    mirror_.Sync(menu_);
  }
  ~QtPopupMenuPeer() override { delete popup_.data(); }
  void Update(Property property) override {
    if (property == Property::MenuItems && popup_) mirror_.Sync(menu_);
  }
  // Like a platform popup menu, exec() returns once the menu has closed; the chosen item's click
  // runs after that.
  void Popup(Point screen) override {
    if (!popup_) return;
    QAction* chosen = popup_->exec(QPoint(screen.x, screen.y));
    if (MenuItem* item = mirror_.ItemOf(chosen)) item->NativeClicked();
  }
  QMenu* Menu() const { return popup_; }
  const QtMenuMirror& Mirror() const { return mirror_; }

 private:
  PopupMenu& menu_;
  QPointer<QMenu> popup_;
  QtMenuMirror mirror_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtMainMenuPeer(MainMenu& menu) {
  return std::make_unique<QtMainMenuPeer>(menu);
}

std::unique_ptr<ControlPeer> MakeQtPopupMenuPeer(PopupMenu& menu) {
  return std::make_unique<QtPopupMenuPeer>(menu);
}

QMenuBar* QtMenuBarOf(const MainMenu& menu) {
  auto* peer = dynamic_cast<QtMainMenuPeer*>(menu.Peer());
  return peer != nullptr ? peer->Bar() : nullptr;
}

QMenu* QtPopupOf(const PopupMenu& menu) {
  auto* peer = dynamic_cast<QtPopupMenuPeer*>(menu.Peer());
  return peer != nullptr ? peer->Menu() : nullptr;
}

QAction* QtActionOf(const MenuItem& item) {
  const Menu* root = item.Root();
  if (root == nullptr) return nullptr;
  if (auto* main = dynamic_cast<QtMainMenuPeer*>(root->Peer())) return main->Mirror().ActionOf(item);
  if (auto* popup = dynamic_cast<QtPopupMenuPeer*>(root->Peer()))
    return popup->Mirror().ActionOf(item);
  return nullptr;
}

}  // namespace tessaline::forms
