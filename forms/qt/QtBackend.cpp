#include "forms/qt/QtBackend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>

#include "forms/Application.h"
#include "forms/Bevel.h"
#include "forms/Button.h"
#include "forms/CheckBox.h"
#include "forms/EditBox.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/Menu.h"
#include "forms/Panel.h"
#include "forms/ProgressBar.h"
#include "forms/StatusBar.h"
#include "forms/Timer.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtForm.h"
#include "forms/qt/QtMenu.h"
#include "forms/qt/QtPeers.h"

namespace tessaline::forms {
namespace {

// One QApplication for the life of the process, however many Application objects come and go
// (a test program makes one per test).
void EnsureQApplication() {
  if (QApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "tessaline";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  // Our own loop decides when the program ends: the main form's closing, not the last window's.
  app->setQuitOnLastWindowClosed(false);
  // The windows are designed around Tahoma; Wine's metric-compatible copy is used where
  // fonts-wine is installed.
  for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
    if (QFile::exists(QString::fromLatin1(file)))
      QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

}  // namespace

QtBackend::QtBackend() { EnsureQApplication(); }

void QtBackend::SetTitle(std::wstring_view title) {
  QApplication::setApplicationName(QtString(title));
}

std::unique_ptr<ControlPeer> QtBackend::CreatePeer(Component& c) {
  switch (c.Kind()) {
    case ComponentKind::Form: return std::make_unique<QtFormPeer>(static_cast<Form&>(c));
    case ComponentKind::Panel: return MakeQtPanelPeer(static_cast<Panel&>(c));
    case ComponentKind::Label: return MakeQtLabelPeer(static_cast<Label&>(c));
    case ComponentKind::EditBox: return MakeQtEditBoxPeer(static_cast<EditBox&>(c));
    case ComponentKind::Button: return MakeQtButtonPeer(static_cast<Button&>(c));
    case ComponentKind::CheckBox: return MakeQtCheckBoxPeer(static_cast<CheckBox&>(c));
    case ComponentKind::Bevel: return MakeQtBevelPeer(static_cast<Bevel&>(c));
    case ComponentKind::Image: return MakeQtImagePeer(static_cast<Image&>(c));
    case ComponentKind::ListView: return MakeQtListViewPeer(static_cast<ListView&>(c));
    case ComponentKind::StatusBar: return MakeQtStatusBarPeer(static_cast<StatusBar&>(c));
    case ComponentKind::ProgressBar: return MakeQtProgressBarPeer(static_cast<ProgressBar&>(c));
    case ComponentKind::Timer: return MakeQtTimerPeer(static_cast<Timer&>(c));
    case ComponentKind::MainMenu: return MakeQtMainMenuPeer(static_cast<MainMenu&>(c));
    case ComponentKind::PopupMenu: return MakeQtPopupMenuPeer(static_cast<PopupMenu&>(c));
    case ComponentKind::MenuItem: return nullptr;
  }
  return nullptr;
}

void QtBackend::HandleMessage() {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtBackend::ProcessMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtBackend::Wake() {
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

Size QtBackend::MeasureText(std::wstring_view text, const Font& font) {
  const QFontMetrics metrics(QtFont(font));
  return {metrics.horizontalAdvance(QtString(text)), metrics.height()};
}

Rect QtBackend::Desktop() const {
  const QRect r = QGuiApplication::primaryScreen()->virtualGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void QtBackend::FillServices(ServiceSet& services) {
  services.messageBox = [this](std::wstring_view text, std::wstring_view caption, unsigned flags) {
    return QtMessageBox(*app_, text, caption, flags);
  };
  services.openFile = QtOpenFile;
  services.saveFile = QtSaveFile;
  services.browseFolder = QtBrowseFolder;
}

std::unique_ptr<Backend> NativeBackend() { return std::make_unique<QtBackend>(); }

}  // namespace tessaline::forms
