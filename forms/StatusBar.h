// A status bar of text panels of given widths; the last panel reaches the bar's right edge
// whatever its width.
#pragma once

#include <string>
#include <vector>

#include "forms/Control.h"

namespace tessaline::forms {

struct StatusPanel {
  std::wstring text;
  int width = 50;
};

class StatusBar : public Control {
 public:
  StatusBar(Form& owner, std::string name)
      : Control(owner, std::move(name), ComponentKind::StatusBar) {}

  const std::vector<StatusPanel>& Panels() const { return panels_; }
  void AddPanel(std::wstring text, int width);
  const std::wstring& PanelText(int index) const;
  void SetPanelText(int index, std::wstring text);

 private:
  std::vector<StatusPanel> panels_;
};

}  // namespace tessaline::forms
