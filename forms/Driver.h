// The test driver: what a person would do to the windows, and what the platform shows them.
// Every backend implements it over its own native windows (the headless one over the model), so
// one suite of tests runs unchanged against each.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/Services.h"
#include "forms/Types.h"

namespace tessaline::forms {

class CheckBox;
class Control;
class EditBox;
class Form;
class ListView;
class Menu;
class MenuItem;
class ProgressBar;
class StatusBar;

enum class Key { Tab, ContextMenu };

// A control as the platform shows it.
struct NativeView {
  bool visible = false;  // the control and all its parents are shown
  bool enabled = false;  // the control and all its parents accept input
  Rect bounds;           // relative to the parent's client area
  std::wstring text;     // caption, text, or a form's title
  bool checked = false;  // check boxes
  Point clientOrigin;    // forms: the top-left corner of the client area, on the screen
};

struct NativeMenuItem {
  std::wstring caption;  // "-" for a separator
  bool enabled = false;
  bool visible = false;
  friend bool operator==(const NativeMenuItem&, const NativeMenuItem&) = default;
};

struct NativeColumn {
  std::wstring caption;
  int width = 0;
  friend bool operator==(const NativeColumn&, const NativeColumn&) = default;
};

struct NativeProgress {
  int min = 0;
  int max = 0;
  int position = 0;
  bool marquee = false;
  friend bool operator==(const NativeProgress&, const NativeProgress&) = default;
};

class Driver {
 public:
  virtual ~Driver() = default;

  // Input. Each is queued and handled at the next pump, as the platform delivers input: a
  // control that is hidden or disabled, or sits on a hidden or disabled form, never sees it.
  virtual void Click(Control& control) = 0;  // buttons, check boxes, labels, images
  // An item of the form's menu bar, or of the popup menu that is showing.
  virtual void ChooseMenuItem(MenuItem& item) = 0;
  virtual void ClickRow(ListView& list, int row) = 0;
  virtual void ClickHeader(ListView& list, int column) = 0;
  virtual void RightClick(Control& control) = 0;
  virtual void PressKey(Control& control, Key key) = 0;
  // Replaces the box's text as typing over it would.
  virtual void TypeText(EditBox& edit, std::wstring_view text) = 0;
  virtual void DropFiles(Form& form, const std::vector<std::wstring>& names) = 0;
  virtual void ClickCloseBox(Form& form) = 0;
  // The user drags the frame until the client area has this size.
  virtual void ResizeClient(Form& form, Size client) = 0;
  // What a screen reader or an automation tool does: acts on the native control directly, through
  // the platform's accessibility interface where it has one, not with the pointer or the keys.
  // Queued like the input above.
  virtual void AssistToggle(CheckBox& box) = 0;
  virtual void AssistSetText(EditBox& edit, std::wstring_view text) = 0;
  // An item of the form's menu bar, or of the popup menu that is showing.
  virtual void AssistChoose(MenuItem& item) = 0;
  // Runs `action` from the message queue, after what is queued already.
  virtual void Post(std::function<void()> action) = 0;
  // Lets time pass without pumping messages (timers fall due meanwhile).
  virtual void Elapse(int milliseconds) = 0;

  // What the platform shows.
  virtual NativeView Inspect(const Control& control) = 0;
  virtual std::vector<std::vector<std::wstring>> Rows(const ListView& list) = 0;
  virtual std::vector<NativeColumn> Columns(const ListView& list) = 0;
  virtual int SelectedRow(const ListView& list) = 0;
  // The background colour of the row as painted just now, as red, green and blue.
  virtual Color PaintedRowColor(ListView& list, int row) = 0;
  virtual std::vector<std::wstring> PanelTexts(const StatusBar& bar) = 0;
  virtual NativeProgress Progress(const ProgressBar& bar) = 0;
  virtual std::vector<NativeMenuItem> MenuItems(const Menu& menu) = 0;
  virtual std::vector<NativeMenuItem> SubmenuItems(const MenuItem& item) = 0;
  // The widths of the square images the form's window icon holds, smallest first.
  virtual std::vector<int> IconSizes(const Form& form) = 0;
  // The control with the keyboard focus, if it is one of ours.
  virtual Control* Focused() = 0;
  // The name an assistive tool reads for the control, through the platform's accessibility
  // interface (Qt's, which AT-SPI serves; MSAA on Windows).
  virtual std::wstring AccessibleName(const Control& control) = 0;

  // Menus and boxes on screen.
  virtual bool PopupShowing() = 0;
  // Closes the showing popup menu without choosing, as Esc does.
  virtual void ClosePopup() = 0;
  // The text of the message box on screen, if one is.
  virtual std::optional<std::wstring> MessageBoxText() = 0;
  // The message box on screen: its text and caption as the platform shows them, and the exact
  // flags it was asked with.
  virtual std::optional<MessageBoxRequest> ShownMessageBox() = 0;
  // Presses a button (kIdYes, kIdNo, kIdOk…) of the message box on screen, or with
  // kPressDefault presses Enter, which answers with the default button.
  virtual void AnswerMessageBox(int id) = 0;
  static constexpr int kPressDefault = 0;
  // Answers the file or folder dialog on screen with a path (confirm) or nothing (cancel).
  virtual bool DialogShowing() = 0;
  // The file or folder dialog on screen, with every option it was opened with.
  virtual std::optional<DialogRequest> ShownDialog() = 0;
  virtual void AnswerDialog(std::optional<std::wstring> path) = 0;

  // Writes the form as the platform draws it to a PNG file; false when it could not.
  virtual bool SaveScreenshot(Form& form, const std::string& pngPath) = 0;
};

}  // namespace tessaline::forms
