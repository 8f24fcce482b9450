// The services a window asks of the platform and that a test answers instead of a person:
// message boxes, the file and folder dialogs, and the shell. Each is a plain function object that
// a test may replace; the backend fills in the real ones.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::forms {

class Form;

// Message box flags and answers, with the values MessageBoxW documents.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-messageboxw
constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbOkCancel = 0x1;
constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kMbIconError = 0x10;
constexpr unsigned kMbIconQuestion = 0x20;
constexpr unsigned kMbIconWarning = 0x30;
constexpr unsigned kMbIconInformation = 0x40;
constexpr unsigned kMbSetForeground = 0x10000;
constexpr unsigned kMbTopmost = 0x40000;
constexpr unsigned kMbButtonsMask = 0xF;
constexpr unsigned kMbIconMask = 0xF0;

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Filters are written "Description|pattern|Description|pattern", patterns separated by ";".
struct OpenDialogOptions {
  Form* owner = nullptr;  // null: the dialog belongs to the application
  std::wstring title;     // empty: the platform's own
  std::wstring initialDir;
  std::wstring fileName;
  std::wstring filter;
  bool fileMustExist = false;
};

struct SaveDialogOptions {
  Form* owner = nullptr;
  std::wstring title;
  std::wstring initialDir;
  std::wstring fileName;    // proposed name
  std::wstring filter;
  std::wstring defaultExt;  // without the dot; appended to a typed name that has no extension
};

struct FolderDialogOptions {
  // The dialog shows this folder (a drive root such as "C:\") and the folders below it only.
  std::wstring root;
};

struct ServiceSet {
  // No owner window: every form stays usable while the box is up. Returns the kId… of the
  // button pressed. The first button is the default.
  std::function<int(std::wstring_view text, std::wstring_view caption, unsigned flags)> messageBox;
  // Full path of the chosen file, or nothing when cancelled.
  std::function<std::optional<std::wstring>(const OpenDialogOptions&)> openFile;
  std::function<std::optional<std::wstring>(const SaveDialogOptions&)> saveFile;
  std::function<std::optional<std::wstring>(const FolderDialogOptions&)> browseFolder;
  // ShellExecuteW(no owner, "open", target, no parameters, no directory, SW_SHOW). Exceptions
  // are swallowed; the result is not reported.
  std::function<void(std::wstring_view target)> shellOpen;
  // The shell's Properties sheet of a file; true when ShellExecuteExW reported success.
  std::function<bool(void* ownerWindow, std::wstring_view path)> shellProperties;
};

// A message box or a dialog as the program asked for it.
struct MessageBoxRequest {
  std::wstring text;
  std::wstring caption;
  unsigned flags = 0;
  friend bool operator==(const MessageBoxRequest&, const MessageBoxRequest&) = default;
};

enum class DialogKind { Open, Save, Folder };

struct DialogRequest {
  DialogKind kind = DialogKind::Open;
  OpenDialogOptions open;      // for kind Open
  SaveDialogOptions save;      // for kind Save
  FolderDialogOptions folder;  // for kind Folder
};

// The requests whose box or dialog is on screen, innermost last. The application records every
// backend's services through it, so the test drivers can tell what each box and dialog was asked
// to show, down to the exact flags, which no platform shows as such.
class ServiceRecord {
 public:
  // Wraps the message box and the dialogs of `services` so each request is held while it runs.
  void Record(ServiceSet& services);
  const std::vector<const MessageBoxRequest*>& Boxes() const { return boxes_; }
  const std::vector<const DialogRequest*>& Dialogs() const { return dialogs_; }
  // The innermost box asked for with this text and caption, for a box the platform shows; one
  // that was never asked for through the services stops the program.
  const MessageBoxRequest& BoxShowing(std::wstring_view text, std::wstring_view caption) const;

 private:
  std::vector<const MessageBoxRequest*> boxes_;
  std::vector<const DialogRequest*> dialogs_;
};

// The shell half of the services, which goes through platform/ on every backend.
void ShellOpen(std::wstring_view target);
bool ShellProperties(void* ownerWindow, std::wstring_view path);

}  // namespace tessaline::forms
