// The file-open and file-save dialogs: Qt's own file dialog (the same on every desktop), working
// on POSIX paths that are mapped from and back to the drive paths the model speaks.
#include <QFileDialog>

#include "forms/Services.h"
#include "forms/qt/QtBackend.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtForm.h"
#include "platform/linux/path.h"

namespace tessaline::forms {
namespace {

// "Description|*.a;*.b|…" as Qt's "Description (*.a *.b)" filters.
QStringList NameFilters(std::wstring_view filter) {
  const QStringList parts = QtString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString suffix = QStringLiteral("(") + patterns + QStringLiteral(")");
    filters << (parts[i].endsWith(suffix) ? parts[i] : parts[i] + QLatin1Char(' ') + suffix);
  }
  return filters;
}

QString PosixFolder(std::wstring_view windowsFolder) {
  if (windowsFolder.empty()) return {};
  platform::ResolvedPath resolved;
  DWORD error = 0;
  if (!platform::ResolvePath(windowsFolder, platform::PathUse::Existing, resolved, error) ||
      !resolved.hostIsDirectory)
    return {};
  return QString::fromStdString(resolved.host);
}

std::optional<std::wstring> Run(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  std::wstring chosen = platform::WindowsPathFromPosix(dialog.selectedFiles().first().toStdString());
  if (chosen.empty()) return std::nullopt;  // outside every mapped drive
  return chosen;
}

QWidget* OwnerWindow(Form* owner) { return owner != nullptr ? QtWindowOf(*owner) : nullptr; }

}  // namespace

std::optional<std::wstring> QtOpenFile(const OpenDialogOptions& options) {
  QFileDialog dialog(OwnerWindow(options.owner));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!options.title.empty()) dialog.setWindowTitle(QtString(options.title));
  if (!options.filter.empty()) dialog.setNameFilters(NameFilters(options.filter));
  if (const QString folder = PosixFolder(options.initialDir); !folder.isEmpty())
    dialog.setDirectory(folder);
  if (!options.fileName.empty()) dialog.selectFile(QtString(options.fileName));
  return Run(dialog);
}

std::optional<std::wstring> QtSaveFile(const SaveDialogOptions& options) {
  QFileDialog dialog(OwnerWindow(options.owner));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Any name is accepted and an existing file is replaced without a question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!options.title.empty()) dialog.setWindowTitle(QtString(options.title));
  if (!options.filter.empty()) dialog.setNameFilters(NameFilters(options.filter));
  if (!options.defaultExt.empty()) dialog.setDefaultSuffix(QtString(options.defaultExt));
  if (const QString folder = PosixFolder(options.initialDir); !folder.isEmpty())
    dialog.setDirectory(folder);
  if (!options.fileName.empty()) dialog.selectFile(QtString(options.fileName));
  return Run(dialog);
}

}  // namespace tessaline::forms
