// Linux desktops have no Properties sheet that knows NTFS attributes or named streams, so the
// program shows its own window for a file.
#include <optional>
#include <string>

#include "ui/ShellServices.h"
#include "ui/uFrmProperties.h"

namespace tessaline {
namespace {

TFrmProperties& PropertiesWindow(forms::Application& app) {
  for (const auto& form : app.Forms()) {
    if (auto* window = dynamic_cast<TFrmProperties*>(form.get())) return *window;
  }
  return app.CreateForm<TFrmProperties>();
}

}  // namespace

void InstallShellServices(forms::Application& app) {
  app.Services().shellProperties = [&app](void*, std::wstring_view path) {
    // Only an existing file gets a window, as only a file gets the shell's sheet.
    const std::optional<HostProperties> properties = ReadHostProperties(std::wstring(path));
    if (!properties.has_value()) return false;
    PropertiesWindow(app).ShowProperties(*properties);
    return true;
  };
}

}  // namespace tessaline
