// The test driver of the headless backend: input goes through its queue to the model, and what
// "the platform shows" is the model itself.
#pragma once

#include "forms/Driver.h"
#include "forms/headless/HeadlessBackend.h"

namespace tessaline::forms {

class HeadlessDriver : public Driver {
 public:
  explicit HeadlessDriver(HeadlessBackend& backend) : backend_(backend) {}

  void Click(Control& control) override;
  void ChooseMenuItem(MenuItem& item) override;
  void ClickRow(ListView& list, int row) override;
  void ClickHeader(ListView& list, int column) override;
  void RightClick(Control& control) override;
  void PressKey(Control& control, Key key) override;
  void TypeText(EditBox& edit, std::wstring_view text) override;
  void DropFiles(Form& form, const std::vector<std::wstring>& names) override;
  void ClickCloseBox(Form& form) override;
  void ResizeClient(Form& form, Size client) override;
  void AssistToggle(CheckBox& box) override;
  void AssistSetText(EditBox& edit, std::wstring_view text) override;
  void AssistChoose(MenuItem& item) override;
  void Post(std::function<void()> action) override { backend_.Post(std::move(action)); }
  void Elapse(int milliseconds) override { backend_.Elapse(milliseconds); }

  NativeView Inspect(const Control& control) override;
  std::vector<std::vector<std::wstring>> Rows(const ListView& list) override;
  std::vector<NativeColumn> Columns(const ListView& list) override;
  int SelectedRow(const ListView& list) override;
  Color PaintedRowColor(ListView& list, int row) override;
  std::vector<std::wstring> PanelTexts(const StatusBar& bar) override;
  NativeProgress Progress(const ProgressBar& bar) override;
  std::vector<NativeMenuItem> MenuItems(const Menu& menu) override;
  std::vector<NativeMenuItem> SubmenuItems(const MenuItem& item) override;
  std::vector<int> IconSizes(const Form& form) override;
  Control* Focused() override;
  std::wstring AccessibleName(const Control& control) override;

  bool PopupShowing() override { return backend_.showingPopup != nullptr; }
  void ClosePopup() override { backend_.showingPopup = nullptr; }
  std::optional<std::wstring> MessageBoxText() override;
  std::optional<MessageBoxRequest> ShownMessageBox() override;
  void AnswerMessageBox(int id) override;
  bool DialogShowing() override { return !backend_.dialogs.empty(); }
  std::optional<DialogRequest> ShownDialog() override;
  void AnswerDialog(std::optional<std::wstring> path) override;
  bool SaveScreenshot(Form&, const std::string&) override { return false; }

 private:
  HeadlessBackend& backend_;
};

}  // namespace tessaline::forms
