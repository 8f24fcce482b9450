// The folder browser: a plain tree of the folders below a root, with OK and Cancel; no title, no
// edit box, no new-folder button, centred on the screen.
#pragma once

#include <QDialog>

class QFileSystemModel;
class QTreeView;

namespace tessaline::forms {

class QtFolderDialog : public QDialog {
 public:
  explicit QtFolderDialog(const QString& rootFolder);
  // The chosen folder: the selected one, or the root when none is selected.
  QString ChosenFolder() const;
  void Select(const QString& folder);

 private:
  QString root_;
  QFileSystemModel* model_;
  QTreeView* tree_;
};

}  // namespace tessaline::forms
