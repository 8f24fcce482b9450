#include "forms/Form.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "forms/Application.h"
#include "forms/Fail.h"
#include "forms/Layout.h"
#include "forms/Menu.h"
#include "forms/Text.h"

namespace tessaline::forms {
namespace {

// Frame sizes the model assumes when no native window reports one (headless): a Windows 7
// classic frame. Only placement arithmetic reads them.
constexpr int kSizeableBorder = 8;
constexpr int kFixedBorder = 3;
constexpr int kCaptionHeight = 23;
constexpr int kMenuBarHeight = 20;

// The drop buffer holds 256 UTF-16 characters, the last one the terminating NUL.
constexpr std::size_t kLongestDroppedName = 255;

}  // namespace

Form::Form(Application& app, std::string name)
    : Container(std::move(name), ComponentKind::Form), app_(&app) {
  SetOwner(*this);
  SetVisible(false);
  SetFont(Font{});
  SetBackgroundColor(kColorButtonFace);
}

Form::~Form() { DestroyPeers(); }

void Form::Register(Component& component) { components_.push_back(&component); }

void Form::Unregister(Component& component) {
  std::erase(components_, &component);
  std::erase(peerOrder_, &component);
  if (activeControl_ == &component) activeControl_ = nullptr;
}

Component* Form::FindComponent(std::string_view name) const {
  for (Component* c : components_)
    if (c->Name() == name) return c;
  return nullptr;
}

void Form::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  Changed(Property::Text);
}

void Form::SetClientSize(Size size) {
  if (size == client_) return;
  client_ = size;
  Changed(Property::Bounds);
  ClientResized();
}

void Form::NativeResized(Size client) {
  if (client == client_) return;
  client_ = client;
  ClientResized();
}

void Form::SetBorderWidth(int width) {
  if (width < 0) FormsFail("a border width cannot be negative");
  if (width == borderWidth_) return;
  borderWidth_ = width;
  // The client size stays; the frame grows or shrinks around it.
  Changed(Property::Bounds);
}

void Form::SetBorder(BorderStyle border) {
  border_ = border;
  if (Peer() != nullptr) FormsFail("the border style is fixed once the form is realised");
}

void Form::SetIcons(BorderIcons icons) {
  icons_ = icons;
  if (Peer() != nullptr) FormsFail("the title-bar buttons are fixed once the form is realised");
}

void Form::SetPosition(FormPosition position) { position_ = position; }

Rect Form::FrameBounds() const {
  if (Peer() != nullptr) return PeerAs<FormPeer>()->FrameBounds();
  const int border = border_ == BorderStyle::Sizeable ? kSizeableBorder : kFixedBorder;
  const int menu = menu_ != nullptr ? kMenuBarHeight : 0;
  const int inner = 2 * borderWidth_;
  return {designedFrame_.x, designedFrame_.y, client_.width + inner + 2 * border,
          client_.height + inner + 2 * border + kCaptionHeight + menu};
}

void Form::MoveFrame(Point topLeft) {
  centred_ = false;
  designedFrame_ = topLeft;
  if (Peer() != nullptr) PeerAs<FormPeer>()->MoveFrame(topLeft);
}

void Form::SetIcon(std::span<const unsigned char> ico) {
  icon_ = ico;
  Changed(Property::Icon);
}

void Form::SetAcceptFiles(bool accept) {
  acceptFiles_ = accept;
  Changed(Property::AcceptFiles);
}

void Form::SetMenuBar(MainMenu* menu) {
  menu_ = menu;
  Changed(Property::MenuItems);
}

void* Form::WindowHandle() const {
  return Peer() != nullptr ? PeerAs<FormPeer>()->WindowHandle() : nullptr;
}

void Form::PlaceForShowing() {
  const Rect frame = FrameBounds();
  const Rect desktop = App().GetBackend().Desktop();
  const Point desktopCentre{desktop.left + (desktop.width - frame.width) / 2,
                            desktop.top + (desktop.height - frame.height) / 2};
  switch (position_) {
    case FormPosition::Designed:
      return;
    case FormPosition::DesktopCenter:
      MoveFrame(desktopCentre);
      centred_ = true;
      return;
    case FormPosition::OwnerFormCenter: {
      const Form* owner = ownerForm_ != nullptr ? ownerForm_ : App().MainForm();
      if (owner == nullptr || owner == this) {
        MoveFrame(desktopCentre);
        centred_ = true;
        return;
      }
      // Centred on the owner's outer frame, integer division; a result left of or above the
      // desktop is moved onto its edge, one to the right or below is left alone.
      const Rect o = owner->FrameBounds();
      Point p{o.left + (o.width - frame.width) / 2, o.top + (o.height - frame.height) / 2};
      p.x = std::max(p.x, desktop.left);
      p.y = std::max(p.y, desktop.top);
      MoveFrame(p);
      centred_ = true;
      return;
    }
  }
}

// Only where the form still stands as its placement put it: once the program has moved it, the
// frame it was given stays.
void Form::NativeFramed() {
  if (IsShowing() && centred_) PlaceForShowing();
}

void Form::Show() {
  if (!realised_) FormsFail("Form::Show before Application::CreateForm realised the form");
  if (!IsShowing()) PlaceForShowing();
  SetVisible(true);
  if (Peer() != nullptr) PeerAs<FormPeer>()->BringToFront();
}

void Form::Hide() { SetVisible(false); }

int Form::ShowModal() {
  if (IsShowing()) FormsFail("ShowModal on a form that is already showing");
  // Every other form is disabled for the duration, the way a modal dialog disables its owner;
  // timers are not windows and keep ticking.
  std::vector<Form*> disabled;
  for (const auto& form : App().Forms()) {
    if (form.get() != this && form->Enabled()) {
      form->SetEnabled(false);
      disabled.push_back(form.get());
    }
  }
  modal_ = true;
  modalResult_ = kModalNone;
  Show();
  App().RunUntil([this] { return !IsShowing() || modalResult_ != kModalNone; });
  // Enable the others before hiding, so the platform hands activation back to one of them.
  for (Form* form : disabled) form->SetEnabled(true);
  Hide();
  modal_ = false;
  return modalResult_;
}

void Form::SetModalResult(int result) {
  modalResult_ = result;
  if (modal_ && result != kModalNone) App().GetBackend().Wake();
}

void Form::Close() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(*this, canClose);
  if (!canClose) return;
  if (modal_) {
    SetModalResult(modalResult_ != kModalNone ? modalResult_ : kModalCancel);
    return;
  }
  Hide();
  if (App().MainForm() == this) App().Terminate();
}

// The platform delivers drops only to a window registered for them, which SetAcceptFiles does;
// what it delivers is handled, so no drop is lost between the platform and the handler.
void Form::NativeDropped(const std::vector<std::wstring>& names) {
  std::vector<std::wstring> kept;
  for (const std::wstring& name : names)
    if (Utf16Units(name) <= kLongestDroppedName) kept.push_back(name);
  if (OnDropFiles) OnDropFiles(*this, kept);
}

void Form::AppendTabSequence(const Container& container, std::vector<Control*>& out) const {
  std::vector<Control*> children = container.Children();
  // Numbered controls by number; unnumbered ones after them, in the order they joined.
  std::stable_sort(children.begin(), children.end(), [](const Control* a, const Control* b) {
    const int ka = a->TabOrder() < 0 ? INT_MAX : a->TabOrder();
    const int kb = b->TabOrder() < 0 ? INT_MAX : b->TabOrder();
    return ka < kb;
  });
  for (Control* child : children) {
    if (auto* panel = dynamic_cast<Container*>(child))
      AppendTabSequence(*panel, out);
    else if (child->TabStop())
      out.push_back(child);
  }
}

std::vector<Control*> Form::TabSequence() const {
  std::vector<Control*> sequence;
  AppendTabSequence(*this, sequence);
  return sequence;
}

void Form::LoadLayout(std::string_view text, ResourceTable resources) {
  if (auto error = ApplyLayout(*this, text, resources))
    FormsFail("layout of " + Name() + ", line " + std::to_string(error->line) + ": " +
              error->message);
}

void Form::Realize() {
  if (realised_) return;
  Backend& backend = App().GetBackend();
  AttachPeer(backend.CreatePeer(*this));
  // Parents before their children, so every native control is created inside its parent.
  std::function<void(Container&)> createChildren = [&](Container& container) {
    for (Control* child : container.Children()) {
      child->AttachPeer(backend.CreatePeer(*child));
      peerOrder_.push_back(child);
      if (auto* panel = dynamic_cast<Container*>(child)) createChildren(*panel);
    }
  };
  createChildren(*this);
  for (Component* c : components_) {
    const ComponentKind kind = c->Kind();
    if (kind == ComponentKind::MainMenu || kind == ComponentKind::PopupMenu ||
        kind == ComponentKind::Timer) {
      c->AttachPeer(backend.CreatePeer(*c));
      peerOrder_.push_back(c);
    }
  }
  realised_ = true;
  // The menu bar and the tab chain need every peer in place.
  Changed(Property::MenuItems);
  Changed(Property::TabOrder);
}

void Form::DestroyPeers() {
  for (auto it = peerOrder_.rbegin(); it != peerOrder_.rend(); ++it) (*it)->DestroyPeer();
  peerOrder_.clear();
  DestroyPeer();
  realised_ = false;
}

void Form::DispatchCreate() {
  if (OnCreate) OnCreate(*this);
}

}  // namespace tessaline::forms
