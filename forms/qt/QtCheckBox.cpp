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
    // clicked() comes from the user (or click()), never from setChecked().
    QObject::connect(check, &QCheckBox::clicked, check, [this](bool checked) {
      box_.NativeCheckedChanged(checked);
      box_.NativeClicked();
    });
    SyncAll();
    UpdateOwn(Property::Text);
    UpdateOwn(Property::Checked);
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
