#include "forms/qt/QtMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <functional>
#include <map>
#include <utility>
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
  // Every item's action reports its triggering, however it came about: a click, the keyboard,
  // or an assistive technology's press action, which triggers it without closing its menu.
  using Chosen = std::function<void(MenuItem&)>;
  QtMenuMirror(QWidget* root, Chosen chosen) : root_(root), chosen_(std::move(chosen)) {}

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
      QObject::connect(action, &QAction::triggered, action, [this, &item] { chosen_(item); });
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
  Chosen chosen_;
  std::vector<const MenuItem*> shape_;
  std::map<const MenuItem*, QAction*> actions_;
};

class QtMainMenuPeer : public ControlPeer {
 public:
  explicit QtMainMenuPeer(MainMenu& menu)
      : menu_(menu),
        bar_(new QMenuBar(QtWindowOf(menu.Owner()))),
        mirror_(bar_, [](MenuItem& item) { item.NativeClicked(); }) {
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
      : menu_(menu),
        popup_(new QMenu(QtWindowOf(menu.Owner()))),
        mirror_(popup_, [this](MenuItem& item) { Chosen(item); }) {
    mirror_.Sync(menu_);
  }
  ~QtPopupMenuPeer() override { delete popup_.data(); }
  void Update(Property property) override {
    if (property == Property::MenuItems && popup_) mirror_.Sync(menu_);
  }
  // Like a platform popup menu, exec() returns once the menu has closed; the chosen item's click
  // runs after that.
  void Popup(Point screen) override {
    if (!popup_ || showing_) return;
    showing_ = true;
    chosen_ = nullptr;
    popup_->exec(QPoint(screen.x, screen.y));
    showing_ = false;
    if (MenuItem* item = std::exchange(chosen_, nullptr)) item->NativeClicked();
  }
  QMenu* Menu() const { return popup_; }
  const QtMenuMirror& Mirror() const { return mirror_; }

 private:
  // A click or Enter has closed the menu by the time its action triggers; an assistive
  // technology's press leaves it open, and choosing closes it as a click would.
  void Chosen(MenuItem& item) {
    if (!showing_) {
      item.NativeClicked();
      return;
    }
    chosen_ = &item;
    if (popup_->isVisible()) popup_->close();
  }

  PopupMenu& menu_;
  QPointer<QMenu> popup_;
  QtMenuMirror mirror_;
  bool showing_ = false;
  MenuItem* chosen_ = nullptr;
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
