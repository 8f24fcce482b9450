// A check box: the user's toggle reaches the model first, then the click.
#include <QCheckBox>

#include "forms/CheckBox.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtCheckBoxPeer : public QtControlPeer {
 public:
  explicit QtCheckBoxPeer(CheckBox& box)
      : QtControlPeer(box, new QCheckBox(QtParentWidgetFor(box))), box_(box) {
    auto* check = static_cast<QCheckBox*>(Widget());
    SyncAll();
    UpdateOwn(Property::Text);
    UpdateOwn(Property::Checked);
    // Every change of state is the user's click to the model: one made with the mouse or the
    // keyboard (toggled() comes before clicked() then), and one made by an assistive
    // technology's toggle action, which emits toggled() alone. The peer's own setChecked()
    // emits it too, and is kept out.
    QObject::connect(check, &QCheckBox::toggled, check, [this](bool checked) {
      if (applying_) return;
      box_.NativeCheckedChanged(checked);
      box_.NativeClicked();
    });
  }

 protected:
  void UpdateOwn(Property property) override {
    auto* check = static_cast<QCheckBox*>(Widget());
    if (property == Property::Text) check->setText(QtLiteralCaption(box_.Caption()));
    if (property == Property::Checked) check->setChecked(box_.Checked());
  }

 private:
  CheckBox& box_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtCheckBoxPeer(CheckBox& box) {
  return std::make_unique<QtCheckBoxPeer>(box);
}

}  // namespace tessaline::forms
