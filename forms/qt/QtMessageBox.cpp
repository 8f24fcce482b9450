// The message box: a QMessageBox with no parent, shown without modality, so every form stays
// usable while it waits; a loop of our own runs until a button is pressed.
#include <QAbstractButton>
#include <QMessageBox>

#include <optional>

#include "forms/Application.h"
#include "forms/Fail.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtCommon.h"

namespace tessaline::forms {
namespace {

QMessageBox::Icon IconFor(unsigned flags) {
  switch (flags & kMbIconMask) {
    case kMbIconError: return QMessageBox::Critical;
    case kMbIconQuestion: return QMessageBox::Question;
    case kMbIconWarning: return QMessageBox::Warning;
    case kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int IdFor(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Cancel: return kIdCancel;
    default: return kIdOk;
  }
}

}  // namespace

int QtMessageBox(Application& app, std::wstring_view text, std::wstring_view caption,
                 unsigned flags) {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton first = QMessageBox::Ok;
  switch (flags & kMbButtonsMask) {
    case kMbOk: buttons = QMessageBox::Ok; break;
    case kMbOkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case kMbYesNo:
      buttons = QMessageBox::Yes | QMessageBox::No;
      first = QMessageBox::Yes;
      break;
    default: FormsFail("message box: only OK, OK/Cancel and Yes/No buttons are supported");
  }
  QMessageBox box(IconFor(flags), QtString(caption), QtString(text), buttons);
  box.setTextFormat(Qt::PlainText);
  // The text can be selected and copied, as Ctrl+C copies a Windows message box's text: a box
  // may show a command to run.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.setWindowModality(Qt::NonModal);
  // The first button is the default, as MessageBoxW makes it without an MB_DEFBUTTON flag.
  box.setDefaultButton(first);
  if (flags & kMbTopmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  std::optional<int> answer;
  QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&](QAbstractButton* button) {
    answer = IdFor(box.standardButton(button));
  });
  box.show();
  if (flags & kMbSetForeground) {
    box.raise();
    box.activateWindow();
  }
  app.RunUntil([&] { return answer.has_value() || !box.isVisible(); });
  box.hide();
  // Closed without a button (Esc, or the program ending): the escape button's answer.
  return answer.value_or((flags & kMbButtonsMask) == kMbYesNo ? kIdNo
                         : (flags & kMbButtonsMask) == kMbOkCancel ? kIdCancel
                                                                   : kIdOk);
}

}  // namespace tessaline::forms
