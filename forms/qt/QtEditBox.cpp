// An edit box: a QLineEdit whose changes by the user or an assistive technology (not by the
// model) reach the model.
#include <QLineEdit>

#include "forms/EditBox.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtEditBoxPeer : public QtControlPeer {
 public:
  explicit QtEditBoxPeer(EditBox& edit)
      : QtControlPeer(edit, new QLineEdit(QtParentWidgetFor(edit))), edit_(edit) {
    auto* line = static_cast<QLineEdit*>(Widget());
    SyncAll();
    UpdateOwn(Property::Text);
    // textChanged(), not textEdited(): an assistive technology sets the text as setText() does,
    // which emits only the former. The peer's own setText() is kept out.
    QObject::connect(line, &QLineEdit::textChanged, line, [this](const QString& text) {
      if (!applying_) edit_.NativeTextChanged(WideFromQt(text));
    });
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Text)
      static_cast<QLineEdit*>(Widget())->setText(QtString(edit_.Text()));
  }

 private:
  EditBox& edit_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtEditBoxPeer(EditBox& edit) {
  return std::make_unique<QtEditBoxPeer>(edit);
}

}  // namespace tessaline::forms
