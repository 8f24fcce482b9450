#include "forms/Component.h"

#include "forms/Form.h"

namespace tessaline::forms {

std::string_view KindName(ComponentKind kind) {
  switch (kind) {
    case ComponentKind::Form: return "form";
    case ComponentKind::Panel: return "panel";
    case ComponentKind::Label: return "label";
    case ComponentKind::EditBox: return "edit";
    case ComponentKind::Button: return "button";
    case ComponentKind::CheckBox: return "checkbox";
    case ComponentKind::Bevel: return "bevel";
    case ComponentKind::Image: return "image";
    case ComponentKind::ListView: return "listview";
    case ComponentKind::StatusBar: return "statusbar";
    case ComponentKind::ProgressBar: return "progressbar";
    case ComponentKind::Timer: return "timer";
    case ComponentKind::MainMenu: return "mainmenu";
    case ComponentKind::PopupMenu: return "popupmenu";
    case ComponentKind::MenuItem: return "item";
  }
  return "?";
}

Component::Component(Form& owner, std::string name, ComponentKind kind)
    : owner_(&owner), name_(std::move(name)), kind_(kind) {
  owner.Register(*this);
}

Component::Component(std::string name, ComponentKind kind) : name_(std::move(name)), kind_(kind) {}

Component::~Component() {
  DestroyPeer();
  if (owner_ != nullptr && kind_ != ComponentKind::Form) owner_->Unregister(*this);
}

Application& Component::App() const { return owner_->App(); }

void Component::AttachPeer(std::unique_ptr<ControlPeer> peer) { peer_ = std::move(peer); }

void Component::DestroyPeer() { peer_.reset(); }

void Component::Changed(Property property) const {
  if (peer_) peer_->Update(property);
}

}  // namespace tessaline::forms
