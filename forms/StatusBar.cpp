#include "forms/StatusBar.h"

#include "forms/Fail.h"

namespace tessaline::forms {

void StatusBar::AddPanel(std::wstring text, int width) {
  panels_.push_back({std::move(text), width});
  Changed(Property::Panels);
}

const std::wstring& StatusBar::PanelText(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= panels_.size())
    FormsFail(Name() + ": status panel " + std::to_string(index) + " does not exist");
  return panels_[static_cast<std::size_t>(index)].text;
}

void StatusBar::SetPanelText(int index, std::wstring text) {
  PanelText(index);
  panels_[static_cast<std::size_t>(index)].text = std::move(text);
  Changed(Property::Panels);
}

}  // namespace tessaline::forms
