#include "forms/qt/QtDriver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <thread>

#include "forms/Button.h"
#include "forms/CheckBox.h"
#include "forms/EditBox.h"
#include "forms/Fail.h"
#include "forms/Form.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/Menu.h"
#include "forms/ProgressBar.h"
#include "forms/StatusBar.h"
#include "forms/Text.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtControl.h"
#include "forms/qt/QtFolderDialog.h"
#include "forms/qt/QtForm.h"
#include "forms/qt/QtListView.h"
#include "forms/qt/QtMenu.h"
#include "platform/linux/path.h"

namespace tessaline::forms {
namespace {

QWidget* WidgetOf(const Control& control) {
  if (control.Kind() == ComponentKind::Form) return QtWindowOf(static_cast<const Form&>(control));
  QWidget* widget = QtWidgetOf(control);
  if (widget == nullptr) FormsFail(control.Name() + " has no Qt widget");
  return widget;
}

// Input reaches only what a person could reach: a widget on screen, in a window that is shown.
bool Reachable(const QWidget* widget) {
  return widget != nullptr && widget->isVisible() && widget->window()->isVisible();
}

std::vector<NativeMenuItem> Describe(const QList<QAction*>& actions) {
  std::vector<NativeMenuItem> items;
  for (const QAction* action : actions)
    items.push_back({action->isSeparator() ? L"-" : WideFromCaption(action->text()),
                     action->isEnabled(), action->isVisible()});
  return items;
}

QMessageBox* VisibleMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) return box;
  return nullptr;
}

QDialog* VisibleDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (qobject_cast<QFileDialog*>(w) != nullptr) return static_cast<QDialog*>(w);
    if (w->objectName() == QLatin1String("tessalineFolderDialog")) return static_cast<QDialog*>(w);
  }
  return nullptr;
}

// A drive path as the POSIX path it maps to, character for character after the drive root.
QString PosixOf(const std::wstring& windowsPath) {
  std::string root = windowsPath.size() >= 2 ? platform::DriveRoot(windowsPath[0]) : std::string();
  if (root.empty()) FormsFail("no drive maps " + Utf8FromWide(windowsPath.substr(0, 2)));
  QString rest = QtString(windowsPath.substr(std::min<std::size_t>(3, windowsPath.size())));
  rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString base = QString::fromStdString(root);
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  return base + rest;
}

// The accessible object of a widget, as an assistive technology reaches it over AT-SPI.
QAccessibleInterface* AccessibleOf(QObject* object) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
  if (accessible == nullptr) FormsFail("no accessible interface for " + object->objectName().toStdString());
  return accessible;
}

// The accessible object standing for an action, found below a menu bar or a menu.
QAccessibleInterface* AccessibleActionBelow(QAccessibleInterface* root, const QAction* action) {
  if (root == nullptr) return nullptr;
  if (root->object() == action) return root;
  for (int i = 0; i < root->childCount(); ++i)
    if (QAccessibleInterface* found = AccessibleActionBelow(root->child(i), action)) return found;
  return nullptr;
}

}  // namespace

void QtDriver::Post(std::function<void()> action) {
  QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
}

void QtDriver::Elapse(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void QtDriver::Click(Control& control) {
  Post([&control] {
    QWidget* widget = WidgetOf(control);
    if (!Reachable(widget)) return;
    // A check box takes clicks on its box and its text; its left end is always inside.
    const QPoint at = control.Kind() == ComponentKind::CheckBox
                          ? QPoint(6, widget->height() / 2)
                          : widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  });
}

void QtDriver::ChooseMenuItem(MenuItem& item) {
  Post([&item] {
    QAction* action = QtActionOf(item);
    const Menu* root = item.Root();
    if (action == nullptr || root == nullptr) return;
    if (root->Kind() == ComponentKind::PopupMenu) {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || !menu->actions().contains(action) || !action->isVisible()) return;
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
    // The menu bar of a window that takes input; a disabled item or submenu ignores the choice.
    QWidget* window = QtWindowOf(root->Owner());
    if (!Reachable(window) || !window->isEnabled()) return;
    for (const MenuItem* i = &item; i != nullptr; i = i->ParentItem()) {
      QAction* a = QtActionOf(*i);
      if (a == nullptr || !a->isEnabled() || !a->isVisible()) return;
    }
    action->trigger();
  });
}

void QtDriver::ClickRow(ListView& list, int row) {
  Post([&list, row] {
    QTreeWidget* tree = QtTreeOf(list);
    if (!Reachable(tree) || row < 0 || row >= tree->topLevelItemCount()) return;
    const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
  });
}

void QtDriver::ClickHeader(ListView& list, int column) {
  Post([&list, column] {
    QTreeWidget* tree = QtTreeOf(list);
    if (!Reachable(tree)) return;
    QHeaderView* header = tree->header();
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  });
}

void QtDriver::RightClick(Control& control) {
  Post([&control] {
    QWidget* widget = WidgetOf(control);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();
    if (!Reachable(widget)) return;
    // QTest hands the buttons straight to the widget; the context-menu event that the window
    // system adds after a right press is sent here, as Qt's own window code sends it.
    const QPoint at(8, widget->height() / 2);
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
    QTest::mouseRelease(widget, Qt::RightButton, {}, at);
  });
}

void QtDriver::PressKey(Control& control, Key key) {
  Post([&control, key] {
    QWidget* widget = WidgetOf(control);
    if (!Reachable(widget)) return;
    if (key == Key::Tab) {
      QTest::keyClick(widget, Qt::Key_Tab);
      return;
    }
    // The platform plugin turns the Menu key into a keyboard context-menu event for the focus
    // widget; QTest bypasses the plugin, so the event is sent as the plugin would.
    QTest::keyPress(widget, Qt::Key_Menu);
    const QPoint at = widget->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
    QTest::keyRelease(widget, Qt::Key_Menu);
  });
}

void QtDriver::TypeText(EditBox& edit, std::wstring_view text) {
  Post([&edit, typed = QtString(text)] {
    auto* line = qobject_cast<QLineEdit*>(WidgetOf(edit));
    if (!Reachable(line) || !line->isEnabled()) return;
    // Pasting over the whole text: one edit, as the platform reports a paste.
    line->selectAll();
    line->insert(typed);
  });
}

void QtDriver::DropFiles(Form& form, const std::vector<std::wstring>& names) {
  Post([&form, names] {
    QWidget* window = QtWindowOf(form);
    if (!Reachable(window) || !window->isEnabled() || !window->acceptDrops()) return;
    QMimeData data;
    QList<QUrl> urls;
    for (const std::wstring& name : names) urls << QUrl::fromLocalFile(PosixOf(name));
    data.setUrls(urls);
    // A drag enters the window and is dropped there; Qt delivers the drop to the widget that
    // accepted the entering drag.
    const QPoint at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
  });
}

void QtDriver::ClickCloseBox(Form& form) {
  Post([&form] {
    QWidget* window = QtWindowOf(form);
    if (Reachable(window) && window->isEnabled()) window->close();
  });
}

void QtDriver::ResizeClient(Form& form, Size client) {
  Post([&form, client] {
    QWidget* window = QtWindowOf(form);
    if (!Reachable(window) || !window->isEnabled() || form.Border() != BorderStyle::Sizeable) return;
    // The menu bar and the inner border stay as they are around the new client area.
    const QWidget* inner = QtWidgetOf(form);
    window->resize(client.width + window->width() - inner->width(),
                   client.height + window->height() - inner->height());
  });
}

void QtDriver::AssistToggle(CheckBox& box) {
  Post([&box] {
    AccessibleOf(WidgetOf(box))->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
  });
}

void QtDriver::AssistSetText(EditBox& edit, std::wstring_view text) {
  Post([&edit, typed = QtString(text)] {
    AccessibleOf(WidgetOf(edit))->setText(QAccessible::Value, typed);
  });
}

// The press action of the item's accessible object: it triggers the action and leaves its menu
// as it is.
void QtDriver::AssistChoose(MenuItem& item) {
  Post([&item] {
    QAction* action = QtActionOf(item);
    const Menu* root = item.Root();
    if (action == nullptr || root == nullptr) return;
    QWidget* menu = root->Kind() == ComponentKind::PopupMenu
                        ? static_cast<QWidget*>(QtPopupOf(static_cast<const PopupMenu&>(*root)))
                        : QtMenuBarOf(static_cast<const MainMenu&>(*root));
    QAccessibleInterface* accessible = AccessibleActionBelow(AccessibleOf(menu), action);
    if (accessible == nullptr || accessible->actionInterface() == nullptr)
      FormsFail("AssistChoose: " + item.Name() + " has no accessible press action");
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  });
}

NativeView QtDriver::Inspect(const Control& control) {
  QWidget* widget = WidgetOf(control);
  NativeView view;
  view.visible = widget->isVisible();
  view.enabled = widget->isEnabled();
  const QRect g = widget->geometry();
  view.bounds = {g.x(), g.y(), g.width(), g.height()};
  if (control.Kind() == ComponentKind::Form) {
    const QWidget* client = QtWidgetOf(control);
    view.bounds = {0, 0, client->width(), client->height()};
    const QPoint origin = client->mapToGlobal(QPoint(0, 0));
    view.clientOrigin = {origin.x(), origin.y()};
    view.text = WideFromQt(widget->windowTitle());
  } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    view.text = WideFromCaption(check->text());
    view.checked = check->isChecked();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    view.text = WideFromCaption(button->text());
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    view.text = WideFromQt(label->text());
  } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    view.text = WideFromQt(line->text());
  }
  return view;
}

std::vector<std::vector<std::wstring>> QtDriver::Rows(const ListView& list) {
  QTreeWidget* tree = QtTreeOf(list);
  std::vector<std::vector<std::wstring>> rows;
  for (int r = 0; r < tree->topLevelItemCount(); ++r) {
    std::vector<std::wstring> cells;
    for (int c = 0; c < tree->columnCount(); ++c)
      cells.push_back(WideFromQt(tree->topLevelItem(r)->text(c)));
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::vector<NativeColumn> QtDriver::Columns(const ListView& list) {
  QTreeWidget* tree = QtTreeOf(list);
  std::vector<NativeColumn> columns;
  for (int c = 0; c < tree->columnCount(); ++c)
    columns.push_back({WideFromQt(tree->headerItem()->text(c)), tree->columnWidth(c)});
  return columns;
}

int QtDriver::SelectedRow(const ListView& list) {
  QTreeWidget* tree = QtTreeOf(list);
  const auto selected = tree->selectedItems();
  return selected.isEmpty() ? -1 : tree->indexOfTopLevelItem(selected.first());
}

Color QtDriver::PaintedRowColor(ListView& list, int row) {
  QTreeWidget* tree = QtTreeOf(list);
  // Rendering the viewport runs the paint hook for each visible row, as a repaint would.
  const QImage image = tree->viewport()->grab().toImage();
  const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
  const QPoint sample(tree->columnWidth(0) - 6, rect.center().y());
  return ColorFromQt(image.pixelColor(sample));
}

std::vector<std::wstring> QtDriver::PanelTexts(const StatusBar& bar) {
  QWidget* status = WidgetOf(bar);
  std::vector<std::wstring> texts;
  for (std::size_t i = 0; i < bar.Panels().size(); ++i) {
    auto* label = status->findChild<QLabel*>(QStringLiteral("pane%1").arg(i));
    texts.push_back(label != nullptr ? WideFromQt(label->text()) : L"(missing)");
  }
  return texts;
}

NativeProgress QtDriver::Progress(const ProgressBar& bar) {
  auto* progress = qobject_cast<QProgressBar*>(WidgetOf(bar));
  const bool marquee = progress->minimum() == 0 && progress->maximum() == 0;
  if (marquee) return {bar.Min(), bar.Max(), bar.Position(), true};
  return {progress->minimum(), progress->maximum(), progress->value(), false};
}

std::vector<NativeMenuItem> QtDriver::MenuItems(const Menu& menu) {
  if (menu.Kind() == ComponentKind::PopupMenu)
    return Describe(QtPopupOf(static_cast<const PopupMenu&>(menu))->actions());
  return Describe(QtMenuBarOf(static_cast<const MainMenu&>(menu))->actions());
}

std::vector<NativeMenuItem> QtDriver::SubmenuItems(const MenuItem& item) {
  QAction* action = QtActionOf(item);
  if (action == nullptr || action->menu() == nullptr) return {};
  return Describe(action->menu()->actions());
}

std::vector<int> QtDriver::IconSizes(const Form& form) {
  std::vector<int> sizes;
  for (const QSize& size : QtWindowOf(form)->windowIcon().availableSizes())
    sizes.push_back(size.width());
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

Control* QtDriver::Focused() { return QtControlOf(QApplication::focusWidget()); }

bool QtDriver::PopupShowing() { return QApplication::activePopupWidget() != nullptr; }

void QtDriver::ClosePopup() {
  if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
}

std::wstring QtDriver::AccessibleName(const Control& control) {
  return WideFromQt(AccessibleOf(WidgetOf(control))->text(QAccessible::Name));
}

std::optional<std::wstring> QtDriver::MessageBoxText() {
  if (QMessageBox* box = VisibleMessageBox()) return WideFromQt(box->text());
  return std::nullopt;
}

std::optional<MessageBoxRequest> QtDriver::ShownMessageBox() {
  QMessageBox* box = VisibleMessageBox();
  if (box == nullptr) return std::nullopt;
  return app_.Shown().BoxShowing(WideFromQt(box->text()), WideFromQt(box->windowTitle()));
}

std::optional<DialogRequest> QtDriver::ShownDialog() {
  const auto& shown = app_.Shown().Dialogs();
  if (VisibleDialog() == nullptr || shown.empty()) return std::nullopt;
  return *shown.back();
}

void QtDriver::AnswerMessageBox(int id) {
  QMessageBox* box = VisibleMessageBox();
  if (box == nullptr) FormsFail("AnswerMessageBox: no message box is showing");
  if (id == kPressDefault) {
    box->activateWindow();
    QTest::keyClick(box, Qt::Key_Return);
    return;
  }
  const QMessageBox::StandardButton standard = id == kIdYes      ? QMessageBox::Yes
                                               : id == kIdNo     ? QMessageBox::No
                                               : id == kIdCancel ? QMessageBox::Cancel
                                                                 : QMessageBox::Ok;
  if (QAbstractButton* button = box->button(standard)) button->click();
}

bool QtDriver::DialogShowing() { return VisibleDialog() != nullptr; }

void QtDriver::AnswerDialog(std::optional<std::wstring> path) {
  QDialog* dialog = VisibleDialog();
  if (dialog == nullptr) FormsFail("AnswerDialog: no dialog is showing");
  if (!path) {
    dialog->reject();
    return;
  }
  const QString posix = PosixOf(*path);
  if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
    // Type the full name into the dialog's name box, as a person would, then OK.
    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      name->setText(posix);
    else
      files->selectFile(posix);
    static_cast<QDialog*>(files)->accept();  // QFileDialog checks the name, as OK does
  } else {
    static_cast<QtFolderDialog*>(dialog)->Select(posix);
    dialog->accept();
  }
}

bool QtDriver::SaveScreenshot(Form& form, const std::string& pngPath) {
  QWidget* window = QtWindowOf(form);
  if (window == nullptr) return false;
  return window->grab().save(QString::fromStdString(pngPath), "PNG");
}

bool QtDriver::SaveMessageBoxScreenshot(const std::string& pngPath) {
  QMessageBox* box = VisibleMessageBox();
  if (box == nullptr) return false;
  return box->grab().save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace tessaline::forms
