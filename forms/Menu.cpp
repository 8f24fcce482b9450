#include "forms/Menu.h"

#include "forms/Fail.h"

namespace tessaline::forms {

MenuItem::MenuItem(Form& owner, std::string name)
    : Component(owner, std::move(name), ComponentKind::MenuItem) {}

void MenuItem::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  Changed();
}

void MenuItem::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void MenuItem::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

void MenuItem::Add(MenuItem& item) {
  if (item.parentItem_ != nullptr || item.menu_ != nullptr)
    FormsFail("menu item " + item.Name() + " already belongs to a menu");
  item.parentItem_ = this;
  items_.push_back(&item);
  Changed();
}

Menu* MenuItem::Root() const {
  const MenuItem* top = this;
  while (top->parentItem_ != nullptr) top = top->parentItem_;
  return top->menu_;
}

void MenuItem::Changed() const {
  if (Menu* root = Root()) root->ItemsChanged();
}

void MenuItem::NativeClicked() {
  if (enabled_ && OnClick) OnClick(*this);
}

void Menu::Add(MenuItem& item) {
  if (item.parentItem_ != nullptr || item.menu_ != nullptr)
    FormsFail("menu item " + item.Name() + " already belongs to a menu");
  item.menu_ = this;
  items_.push_back(&item);
  ItemsChanged();
}

void PopupMenu::Popup(Point screen) {
  if (OnPopup) OnPopup(*this);
  if (auto* peer = PeerAs<PopupMenuPeer>()) peer->Popup(screen);
}

}  // namespace tessaline::forms
