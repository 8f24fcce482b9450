// A window. A concrete window derives from Form, declares its controls as named members, loads
// its layout and binds its events in its constructor:
//
//   class TForm2 : public Form {
//    public:
//     explicit TForm2(Application& app) : Form(app, "Form2") {
//       LoadLayout(kForm2Layout);
//       Button3.OnClick = [this](Component& s) { Button3Click(s); };
//     }
//     EditBox edHostFile{*this, "edHostFile"};
//     Button Button3{*this, "Button3"};
//    private:
//     void Button3Click(Component& sender);
//   };
//
// Application::CreateForm constructs it, gives every component its native peer and then runs
// OnCreate.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/Container.h"
#include "forms/Resources.h"

namespace tessaline::forms {

class MainMenu;

enum class BorderStyle { Sizeable, Single };

enum BorderIcon : unsigned {
  kIconSystemMenu = 1,  // the close box and the window menu
  kIconMinimize = 2,
  kIconMaximize = 4,
};
using BorderIcons = unsigned;

enum class FormPosition {
  Designed,         // where the frame was put (MoveFrame, or the layout's `at`)
  DesktopCenter,    // centred on the desktop when shown
  OwnerFormCenter,  // centred over the owner form (the main form when none is set) when shown
};

// The modal results a form can end with.
constexpr int kModalNone = 0;
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

class Form : public Container {
 public:
  Form(Application& app, std::string name);
  ~Form() override;

  Application& App() const { return *app_; }

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(std::wstring caption);

  Size ClientSize() const override { return client_; }
  void SetClientSize(Size size);

  // An inner border between the frame and the client area, painted in the form's colour. The
  // client size is measured inside it; the outer frame grows by twice its width.
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);

  BorderStyle Border() const { return border_; }
  void SetBorder(BorderStyle border);
  BorderIcons Icons() const { return icons_; }
  void SetIcons(BorderIcons icons);

  FormPosition Position() const { return position_; }
  void SetPosition(FormPosition position);
  Form* OwnerForm() const { return ownerForm_; }
  void SetOwnerForm(Form* owner) { ownerForm_ = owner; }

  // The outer frame in screen coordinates, as the platform reports it; it holds the inner border
  // and the menu bar around the client area.
  Rect FrameBounds() const;
  void MoveFrame(Point topLeft);

  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool on) { doubleBuffered_ = on; }

  // An .ico file's bytes; the backend picks the sizes it needs.
  std::span<const unsigned char> Icon() const { return icon_; }
  void SetIcon(std::span<const unsigned char> ico);

  // Whether files dropped from a file manager reach OnDropFiles: registers the native window
  // for drops (or withdraws it), also after the form is realised.
  bool AcceptFiles() const { return acceptFiles_; }
  void SetAcceptFiles(bool accept);

  MainMenu* MenuBar() const { return menu_; }
  void SetMenuBar(MainMenu* menu);

  void Show();
  void Hide();
  // Shows the form and handles messages until it closes; every other form of the application is
  // disabled meanwhile, and timers keep ticking. Returns the modal result.
  int ShowModal();
  // Asks OnCloseQuery; when allowed, hides the form, ends a modal loop, and for the main form
  // ends the application's message loop.
  void Close();
  bool IsShowing() const { return Visible(); }
  bool IsModal() const { return modal_; }
  int ModalResult() const { return modalResult_; }
  // Setting a result other than kModalNone on a modal form closes it.
  void SetModalResult(int result);

  Control* ActiveControl() const { return activeControl_; }
  // The focusable controls in the order Tab visits them: each container's children by tab order,
  // a panel's own children where the panel stands.
  std::vector<Control*> TabSequence() const;

  const std::vector<Component*>& Components() const { return components_; }
  Component* FindComponent(std::string_view name) const;

  // Applies a layout (see forms/Layout.h); a broken layout is a programming error and stops the
  // program with the line and the reason.
  void LoadLayout(std::string_view text, ResourceTable resources = {});

  // HWND on Windows, null on other platforms and before the form is realised.
  void* WindowHandle() const;

  NotifyEvent OnCreate;
  std::function<void(Component& sender, bool& canClose)> OnCloseQuery;
  // Names of dropped files and folders, in the order the platform gives them. Names longer than
  // 255 UTF-16 units do not fit the platform's 256-character drop buffer and are skipped.
  std::function<void(Component& sender, const std::vector<std::wstring>& names)> OnDropFiles;

  // Backends.
  void NativeCloseRequested() { Close(); }
  void NativeResized(Size client);
  void NativeDropped(const std::vector<std::wstring>& names);
  // The platform framed the window once it was on screen, and its outer size turned out other
  // than its placement assumed: a form centred at this showing, and not moved since, is
  // centred again.
  void NativeFramed();

  // Backends: where the frame goes when the form is realised (Designed placement).
  Point DesignedFrame() const { return designedFrame_; }

  // Application.
  void Realize();
  void DestroyPeers();
  void DispatchCreate();

 private:
  friend class Component;
  friend class Control;
  void Register(Component& component);
  void Unregister(Component& component);
  void SetActiveControl(Control* control) { activeControl_ = control; }
  void PlaceForShowing();
  void AppendTabSequence(const Container& container, std::vector<Control*>& out) const;

  Application* app_;
  std::vector<Component*> components_;
  std::vector<Component*> peerOrder_;  // in the order their peers were made
  std::wstring caption_;
  Size client_{320, 240};
  int borderWidth_ = 0;
  BorderStyle border_ = BorderStyle::Sizeable;
  BorderIcons icons_ = kIconSystemMenu | kIconMinimize | kIconMaximize;
  FormPosition position_ = FormPosition::Designed;
  Form* ownerForm_ = nullptr;
  Point designedFrame_{0, 0};
  bool centred_ = false;  // where centring put it at this showing, not moved since
  bool doubleBuffered_ = false;
  std::span<const unsigned char> icon_;
  bool acceptFiles_ = false;
  MainMenu* menu_ = nullptr;
  bool modal_ = false;
  int modalResult_ = kModalNone;
  Control* activeControl_ = nullptr;
  bool realised_ = false;
};

}  // namespace tessaline::forms
