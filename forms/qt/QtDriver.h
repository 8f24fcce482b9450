// The test driver of the Qt backend: input goes through Qt's window-system input path (QTest),
// queued so that it is handled at the next pump, as a person's input would be.
#pragma once

#include "forms/Application.h"
#include "forms/Driver.h"

namespace tessaline::forms {

class QtDriver : public Driver {
 public:
  explicit QtDriver(Application& app) : app_(app) {}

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
  void Post(std::function<void()> action) override;
  void Elapse(int milliseconds) override;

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

  bool PopupShowing() override;
  void ClosePopup() override;
  std::optional<std::wstring> MessageBoxText() override;
  std::optional<MessageBoxRequest> ShownMessageBox() override;
  void AnswerMessageBox(int id) override;
  bool DialogShowing() override;
  std::optional<DialogRequest> ShownDialog() override;
  void AnswerDialog(std::optional<std::wstring> path) override;
  bool SaveScreenshot(Form& form, const std::string& pngPath) override;
  // The message box showing, drawn as it is on screen; false when none is showing.
  bool SaveMessageBoxScreenshot(const std::string& pngPath);

 private:
  Application& app_;
};

}  // namespace tessaline::forms
