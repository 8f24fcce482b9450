// The base of everything a form owns by name: controls, menus, menu items and timers.
//
// A component is a named member of its form. Constructing one registers it with the form, so
// the layout loader can find it by name and the backend can give it a native peer when the form
// is realised. Components are neither copied nor moved: the form and the peers hold their
// addresses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "forms/Peer.h"

namespace tessaline::forms {

class Application;
class Component;
class Form;

// The signature of most events: the component that raised it.
using NotifyEvent = std::function<void(Component& sender)>;

enum class ComponentKind {
  Form,
  Panel,
  Label,
  EditBox,
  Button,
  CheckBox,
  Bevel,
  Image,
  ListView,
  StatusBar,
  ProgressBar,
  Timer,
  MainMenu,
  PopupMenu,
  MenuItem,
};

// The layout files' word for each kind ("panel", "listview", …).
std::string_view KindName(ComponentKind kind);

class Component {
 public:
  Component(Form& owner, std::string name, ComponentKind kind);
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& Name() const { return name_; }
  ComponentKind Kind() const { return kind_; }
  Form& Owner() const { return *owner_; }
  Application& App() const;

  // The native peer, or null before the form is realised (and always in unit tests that never
  // realise their form). Backends only.
  ControlPeer* Peer() const { return peer_.get(); }
  template <class P>
  P* PeerAs() const {
    return dynamic_cast<P*>(peer_.get());
  }
  void AttachPeer(std::unique_ptr<ControlPeer> peer);
  void DestroyPeer();

 protected:
  // For Form itself, which owns the registry that every other component joins.
  Component(std::string name, ComponentKind kind);
  void SetOwner(Form& owner) { owner_ = &owner; }
  // Tells the peer, when there is one, that a property changed.
  void Changed(Property property) const;

 private:
  Form* owner_ = nullptr;
  std::string name_;
  ComponentKind kind_;
  std::unique_ptr<ControlPeer> peer_;
};

}  // namespace tessaline::forms
