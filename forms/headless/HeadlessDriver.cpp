#include "forms/headless/HeadlessDriver.h"

#include <algorithm>

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/CheckBox.h"
#include "forms/EditBox.h"
#include "forms/Fail.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/Menu.h"
#include "forms/ProgressBar.h"
#include "forms/StatusBar.h"

namespace tessaline::forms {
namespace {

// What a platform's hit-testing guarantees: input reaches only a control that is on screen and
// enabled, on a form that is too.
bool TakesInput(const Control& control) {
  return control.Showing() && control.EffectivelyEnabled();
}

bool ItemReachable(const MenuItem& item) {
  for (const MenuItem* i = &item; i != nullptr; i = i->ParentItem())
    if (!i->Enabled() || !i->Visible()) return false;
  return true;
}

std::vector<NativeMenuItem> Describe(const std::vector<MenuItem*>& items) {
  std::vector<NativeMenuItem> out;
  for (const MenuItem* item : items)
    out.push_back({item->Caption(), item->Enabled(), item->Visible()});
  return out;
}

}  // namespace

void HeadlessDriver::Click(Control& control) {
  Post([&control] {
    if (!TakesInput(control)) return;
    switch (control.Kind()) {
      case ComponentKind::Button: static_cast<Button&>(control).NativeClicked(); break;
      case ComponentKind::Label: static_cast<Label&>(control).NativeClicked(); break;
      case ComponentKind::Image: static_cast<Image&>(control).NativeClicked(); break;
      case ComponentKind::CheckBox: {
        auto& box = static_cast<CheckBox&>(control);
        box.NativeCheckedChanged(!box.Checked());
        box.NativeClicked();
        break;
      }
      default: FormsFail("Click: " + control.Name() + " is not clickable");
    }
  });
}

void HeadlessDriver::ChooseMenuItem(MenuItem& item) {
  Post([this, &item] {
    Menu* root = item.Root();
    if (root == nullptr || !ItemReachable(item) || !item.Items().empty()) return;
    if (root->Kind() == ComponentKind::PopupMenu) {
      if (backend_.showingPopup != root) return;
      backend_.chosenItem = &item;
      backend_.showingPopup = nullptr;
      return;
    }
    Form& form = root->Owner();
    if (form.MenuBar() == root && form.IsShowing() && form.Enabled()) item.NativeClicked();
  });
}

void HeadlessDriver::ClickRow(ListView& list, int row) {
  Post([&list, row] {
    if (TakesInput(list) && row >= 0 && row < list.RowCount()) list.NativeSelectionChanged(row);
  });
}

void HeadlessDriver::ClickHeader(ListView& list, int) {
  // The header of the list takes clicks but acts on none.
  Post([&list] { (void)TakesInput(list); });
}

void HeadlessDriver::RightClick(Control& control) {
  Post([&control] {
    if (!TakesInput(control)) return;
    const Rect frame = control.Owner().FrameBounds();
    control.NativeContextMenu({frame.left + control.Bounds().left, frame.top + control.Bounds().top});
  });
}

void HeadlessDriver::PressKey(Control& control, Key key) {
  Post([&control, key] {
    if (!TakesInput(control) || !control.Focused()) return;
    if (key == Key::ContextMenu) {
      const Rect frame = control.Owner().FrameBounds();
      control.NativeContextMenu({frame.left + control.Bounds().left, frame.top + control.Bounds().top});
      return;
    }
    // Tab: the next control in the tab sequence that takes input, wrapping at the end.
    const std::vector<Control*> sequence = control.Owner().TabSequence();
    auto at = std::find(sequence.begin(), sequence.end(), &control);
    if (at == sequence.end()) return;
    for (std::size_t step = 1; step <= sequence.size(); ++step) {
      const auto index = static_cast<std::size_t>(at - sequence.begin()) + step;
      Control* next = sequence[index % sequence.size()];
      if (TakesInput(*next)) {
        next->SetFocus();
        return;
      }
    }
  });
}

void HeadlessDriver::TypeText(EditBox& edit, std::wstring_view text) {
  Post([&edit, typed = std::wstring(text)] {
    if (TakesInput(edit)) edit.NativeTextChanged(typed);
  });
}

void HeadlessDriver::DropFiles(Form& form, const std::vector<std::wstring>& names) {
  // The flag stands for the platform's registration: a form without it is never offered a drop.
  Post([&form, names] {
    if (TakesInput(form) && form.AcceptFiles()) form.NativeDropped(names);
  });
}

void HeadlessDriver::ClickCloseBox(Form& form) {
  Post([&form] {
    if (TakesInput(form)) form.NativeCloseRequested();
  });
}

void HeadlessDriver::ResizeClient(Form& form, Size client) {
  Post([&form, client] {
    if (TakesInput(form) && form.Border() == BorderStyle::Sizeable) form.NativeResized(client);
  });
}

// The model is the native control here: an assistive change is the user's change, made without
// hit-testing, on a control that is enabled.
void HeadlessDriver::AssistToggle(CheckBox& box) {
  Post([&box] {
    if (!box.EffectivelyEnabled()) return;
    box.NativeCheckedChanged(!box.Checked());
    box.NativeClicked();
  });
}

void HeadlessDriver::AssistSetText(EditBox& edit, std::wstring_view text) {
  Post([&edit, typed = std::wstring(text)] {
    if (edit.EffectivelyEnabled()) edit.NativeTextChanged(typed);
  });
}

void HeadlessDriver::AssistChoose(MenuItem& item) { ChooseMenuItem(item); }

NativeView HeadlessDriver::Inspect(const Control& control) {
  NativeView view;
  view.visible = control.Showing();
  view.enabled = control.EffectivelyEnabled();
  view.bounds = control.Bounds();
  switch (control.Kind()) {
    case ComponentKind::Form: {
      const auto& form = static_cast<const Form&>(control);
      view.text = form.Caption();
      view.bounds = {0, 0, form.ClientSize().width, form.ClientSize().height};
      // The model's frame is as wide on the sides as at the bottom; the caption is above.
      const Rect frame = form.FrameBounds();
      const int side = (frame.width - form.ClientSize().width) / 2;
      view.clientOrigin = {frame.left + side, frame.Bottom() - side - form.ClientSize().height};
      break;
    }
    case ComponentKind::Button: view.text = static_cast<const Button&>(control).Caption(); break;
    case ComponentKind::Label: view.text = static_cast<const Label&>(control).Caption(); break;
    case ComponentKind::EditBox: view.text = static_cast<const EditBox&>(control).Text(); break;
    case ComponentKind::CheckBox: {
      const auto& box = static_cast<const CheckBox&>(control);
      view.text = box.Caption();
      view.checked = box.Checked();
      break;
    }
    default: break;
  }
  return view;
}

std::vector<std::vector<std::wstring>> HeadlessDriver::Rows(const ListView& list) {
  std::vector<std::vector<std::wstring>> rows;
  for (int i = 0; i < list.RowCount(); ++i) {
    std::vector<std::wstring> cells{list.Row(i).Caption()};
    for (const auto& sub : list.Row(i).SubItems()) cells.push_back(sub);
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::vector<NativeColumn> HeadlessDriver::Columns(const ListView& list) {
  std::vector<NativeColumn> columns;
  for (const ListColumn& c : list.Columns()) columns.push_back({c.caption, c.width});
  return columns;
}

int HeadlessDriver::SelectedRow(const ListView& list) { return list.SelectedIndex(); }

Color HeadlessDriver::PaintedRowColor(ListView& list, int row) {
  return list.NativeCustomDrawItem(row, 0).value_or(kColorWhite);
}

std::vector<std::wstring> HeadlessDriver::PanelTexts(const StatusBar& bar) {
  std::vector<std::wstring> texts;
  for (const StatusPanel& p : bar.Panels()) texts.push_back(p.text);
  return texts;
}

NativeProgress HeadlessDriver::Progress(const ProgressBar& bar) {
  return {bar.Min(), bar.Max(), bar.Position(), bar.Style() == ProgressStyle::Marquee};
}

std::vector<NativeMenuItem> HeadlessDriver::MenuItems(const Menu& menu) {
  return Describe(menu.Items());
}

std::vector<NativeMenuItem> HeadlessDriver::SubmenuItems(const MenuItem& item) {
  return Describe(item.Items());
}

// No platform picks images here: the model holds the whole .ico, whose directory lists them.
std::vector<int> HeadlessDriver::IconSizes(const Form& form) {
  const auto ico = form.Icon();
  std::vector<int> sizes;
  if (ico.size() < 6) return sizes;
  const std::size_t count = ico[4] | (ico[5] << 8);
  for (std::size_t entry = 6; entry + 16 <= ico.size() && sizes.size() < count; entry += 16)
    sizes.push_back(ico[entry] == 0 ? 256 : ico[entry]);
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

Control* HeadlessDriver::Focused() {
  const auto& forms = backend_.App().Forms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if ((*it)->IsShowing() && (*it)->ActiveControl() != nullptr) return (*it)->ActiveControl();
  return nullptr;
}

// As the platforms name controls: an edit box by the label that names it, others by their caption.
std::wstring HeadlessDriver::AccessibleName(const Control& control) {
  for (Component* c : control.Owner().Components())
    if (auto* label = dynamic_cast<Label*>(c); label != nullptr && label->FocusControl() == &control)
      return label->Caption();
  if (dynamic_cast<const EditBox*>(&control) != nullptr) return {};
  return Inspect(control).text;
}

std::optional<std::wstring> HeadlessDriver::MessageBoxText() {
  if (auto box = ShownMessageBox()) return box->text;
  return std::nullopt;
}

std::optional<MessageBoxRequest> HeadlessDriver::ShownMessageBox() {
  const auto& shown = backend_.App().Shown().Boxes();
  if (shown.empty()) return std::nullopt;
  return *shown.back();
}

std::optional<DialogRequest> HeadlessDriver::ShownDialog() {
  const auto& shown = backend_.App().Shown().Dialogs();
  if (shown.empty()) return std::nullopt;
  return *shown.back();
}

void HeadlessDriver::AnswerMessageBox(int id) {
  if (backend_.boxes.empty()) FormsFail("AnswerMessageBox: no message box is showing");
  HeadlessBackend::OpenBox& box = *backend_.boxes.back();
  if (id == kPressDefault) {
    // The first button is the default: Yes, or OK.
    const unsigned buttons = box.flags & kMbButtonsMask;
    id = buttons == kMbYesNo ? kIdYes : kIdOk;
  }
  box.answer = id;
}

void HeadlessDriver::AnswerDialog(std::optional<std::wstring> path) {
  if (backend_.dialogs.empty()) FormsFail("AnswerDialog: no dialog is showing");
  backend_.dialogs.back()->answer = std::move(path);
}

}  // namespace tessaline::forms
