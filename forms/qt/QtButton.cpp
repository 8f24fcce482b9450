// A push button that is never a default button, so Enter means nothing to the form.
#include <QPushButton>

#include "forms/Button.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtButtonPeer : public QtControlPeer {
 public:
  explicit QtButtonPeer(Button& button)
      : QtControlPeer(button, new QPushButton(QtParentWidgetFor(button))), button_(button) {
    auto* push = static_cast<QPushButton*>(Widget());
    push->setAutoDefault(false);
    push->setDefault(false);
    QObject::connect(push, &QPushButton::clicked, push, [this] { button_.NativeClicked(); });
    SyncAll();
    UpdateOwn(Property::Text);
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property == Property::Text)
      static_cast<QPushButton*>(Widget())->setText(QtLiteralCaption(button_.Caption()));
  }

 private:
  Button& button_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtButtonPeer(Button& button) {
  return std::make_unique<QtButtonPeer>(button);
}

}  // namespace tessaline::forms
