#include "tests/forms/SampleForm.h"

#include "sample_resources.h"

namespace tessaline::test {

SampleForm::SampleForm(Application& app) : Form(app, "SampleForm") {
  const auto& layout = *LookupResource(embedded::kSampleResources, "sample.layout");
  LoadLayout(layout.Text(), embedded::kSampleResources);
}

DialogForm::DialogForm(Application& app) : Form(app, "DialogForm") {
  SetCaption(L"Dialog");
  SetClientSize({300, 120});
  SetBorder(BorderStyle::Single);
  SetIcons(kIconSystemMenu);
  SetPosition(FormPosition::OwnerFormCenter);
  btnOk.SetCaption(L"OK");
  btnOk.SetBounds({100, 80, 100, 26});
  btnOk.SetTabOrder(0);
  btnOk.OnClick = [this](Component&) { SetModalResult(kModalOk); };
}

void FillSampleRows(SampleForm& form) {
  form.Lv.AddRow(L"C:\\Data\\report.txt",
                 {L"Zone.Identifier", L"$DATA", L"Unknown", L"File", L"26"});
  form.Lv.AddRow(L"C:\\Data\\payload.bin", {L"hidden.exe", L"$DATA", L"Executable", L"File", L"4096"});
  form.Lv.AddRow(L"C:\\Data\\Folder", {L"notes", L"$DATA", L"Unknown", L"Folder", L"12"});
}

}  // namespace tessaline::test
