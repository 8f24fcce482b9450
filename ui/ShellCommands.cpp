#include "ui/ShellCommands.h"

#include <utility>

#include "platform/uFuncUtils.h"

namespace tessaline {
namespace {

std::optional<std::wstring>& FolderInPlace() {
  static std::optional<std::wstring> folder;
  return folder;
}

}  // namespace

void OpenWithShell(forms::Application& app, std::wstring_view target) {
  try {
    app.Services().shellOpen(target);
  } catch (...) {
    // A shell extension's failure, or ours, ends the command and nothing else.
  }
}

void ShowPropertiesWithShell(forms::Application& app, void* ownerWindow, std::wstring_view path) {
  try {
    app.Services().shellProperties(ownerWindow, path);
  } catch (...) {
  }
}

std::wstring ProgramFolder() {
  const std::optional<std::wstring>& folder = FolderInPlace();
  return folder.has_value() ? *folder : GetProgramFolder();
}

void SetProgramFolder(std::optional<std::wstring> folder) { FolderInPlace() = std::move(folder); }

void OpenProgramFile(forms::Application& app, std::wstring_view name) {
  const std::wstring folder = ProgramFolder();
  // Without the program folder the bare name would be looked up in the current folder, which
  // may hold anyone's file of that name.
  if (folder.empty()) return;
  const std::wstring target = folder + std::wstring(name);
  if (FileExists(target)) OpenWithShell(app, target);
}

}  // namespace tessaline
