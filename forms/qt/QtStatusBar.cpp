// A status bar: one label per panel, each as wide as its panel; the last one stretches to the
// bar's right edge.
#include <QLabel>
#include <QStatusBar>

#include "forms/Form.h"
#include "forms/StatusBar.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

class QtStatusBarPeer : public QtControlPeer {
 public:
  explicit QtStatusBarPeer(StatusBar& bar)
      : QtControlPeer(bar, new QStatusBar(QtParentWidgetFor(bar))), bar_(bar) {
    static_cast<QStatusBar*>(Widget())->setSizeGripEnabled(bar.Owner().Border() ==
                                                           BorderStyle::Sizeable);
    SyncAll();
    UpdateOwn(Property::Panels);
  }

 protected:
  void UpdateOwn(Property property) override {
    if (property != Property::Panels) return;
    auto* status = static_cast<QStatusBar*>(Widget());
    const auto& panels = bar_.Panels();
    if (labels_.size() != panels.size()) {
      for (QLabel* label : labels_) {
        status->removeWidget(label);
        delete label;
      }
      labels_.clear();
      for (std::size_t i = 0; i < panels.size(); ++i) {
        auto* label = new QLabel(status);
        label->setObjectName(QStringLiteral("pane%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        const bool last = i + 1 == panels.size();
        if (last)
          label->setMinimumWidth(panels[i].width);
        else
          label->setFixedWidth(panels[i].width);
        status->addWidget(label, last ? 1 : 0);
        labels_.push_back(label);
      }
    }
    for (std::size_t i = 0; i < panels.size(); ++i) labels_[i]->setText(QtString(panels[i].text));
  }

 private:
  StatusBar& bar_;
  std::vector<QLabel*> labels_;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeQtStatusBarPeer(StatusBar& bar) {
  return std::make_unique<QtStatusBarPeer>(bar);
}

}  // namespace tessaline::forms
