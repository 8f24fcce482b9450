#include "ui/ShellCommands.h"

#include <utility>

#include "ops/SpecialFolder.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"

namespace tessaline {
namespace {

std::optional<std::wstring>& FolderInPlace() {
  static std::optional<std::wstring> folder;
  return folder;
}

// The file `name` of `folder` under the name the folder lists it by, matched as a directory
// search matches (ignoring case), or empty when there is no such file.
std::wstring ListedFile(const std::wstring& folder, std::wstring_view name) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW((folder + std::wstring(name)).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return {};
  FindClose(search);
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
  return folder + entry.cFileName;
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
  if (FileExists(target)) {
    OpenWithShell(app, target);
    return;
  }
  // An installed package keeps them with the other documents, where the file system may tell
  // "Eula.txt" from "EULA.txt": the name is looked up as a directory search matches it.
  const std::wstring documents = InstalledDocumentFolder(folder);
  if (documents.empty()) return;
  const std::wstring installed = ListedFile(documents, name);
  if (!installed.empty() && FileExists(installed)) OpenWithShell(app, installed);
}

}  // namespace tessaline
