// A panel is a plain widget filled with its colour; its children are placed in it.
#include "forms/Panel.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtPanelPeer : public QtControlPeer, public QtContainerPeer {
 public:
  explicit QtPanelPeer(Panel& panel) : QtControlPeer(panel, new QWidget(QtParentWidgetFor(panel))) {
    Widget()->setAutoFillBackground(true);
    SyncAll();
  }
  QWidget* ClientWidget() const override { return Widget(); }
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtPanelPeer(Panel& panel) {
  return std::make_unique<QtPanelPeer>(panel);
}

}  // namespace tessaline::forms
