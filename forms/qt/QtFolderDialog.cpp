#include "forms/qt/QtFolderDialog.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include "forms/Services.h"
#include "forms/qt/QtBackend.h"
#include "platform/linux/path.h"

namespace tessaline::forms {

QtFolderDialog::QtFolderDialog(const QString& rootFolder)
    : root_(rootFolder), model_(new QFileSystemModel(this)), tree_(new QTreeView(this)) {
  setObjectName(QStringLiteral("tessalineFolderDialog"));
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setRootPath(root_);
  tree_->setModel(model_);
  tree_->setRootIndex(model_->index(root_));
  for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
  tree_->header()->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_);
  layout->addWidget(buttons);
  resize(320, 360);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  move(screen.center() - rect().center());
}

QString QtFolderDialog::ChosenFolder() const {
  const QModelIndex current = tree_->currentIndex();
  return current.isValid() ? model_->filePath(current) : root_;
}

void QtFolderDialog::Select(const QString& folder) {
  tree_->setCurrentIndex(model_->index(folder));
}

std::optional<std::wstring> QtBrowseFolder(const FolderDialogOptions& options) {
  const std::string root = options.root.empty() ? std::string() : platform::DriveRoot(options.root[0]);
  if (root.empty()) return std::nullopt;
  QtFolderDialog dialog(QString::fromStdString(root));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::wstring chosen = platform::WindowsPathFromPosix(dialog.ChosenFolder().toStdString());
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

}  // namespace tessaline::forms
