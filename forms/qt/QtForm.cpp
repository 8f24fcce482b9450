#include "forms/qt/QtForm.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QWindow>

#include <algorithm>

#include "forms/Application.h"
#include "forms/qt/QtCommon.h"
#include "forms/qt/QtMenu.h"
#include "platform/linux/path.h"

namespace tessaline::forms {
namespace {

class QtFormWindow : public QWidget {
 public:
  QtFormWindow(Form& form, QtFormPeer& peer) : form_(form), peer_(peer) {}

 protected:
  // The close box asks the model, which decides and hides the window itself.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    form_.NativeCloseRequested();
  }
  void resizeEvent(QResizeEvent*) override { peer_.Relayout(); }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  }
  // Dropped files arrive as URLs of POSIX paths; the model speaks Windows paths, so each is
  // mapped back through the drive map. Names outside every mapped drive have no Windows path
  // and are left out.
  void dropEvent(QDropEvent* event) override {
    std::vector<std::wstring> names;
    for (const QUrl& url : event->mimeData()->urls()) {
      if (!url.isLocalFile()) continue;
      std::wstring name =
          platform::WindowsPathFromPosix(url.toLocalFile().toStdString());
      if (!name.empty()) names.push_back(std::move(name));
    }
    event->acceptProposedAction();
    form_.NativeDropped(names);
  }

 private:
  Form& form_;
  QtFormPeer& peer_;
};

Qt::WindowFlags FlagsFor(const Form& form) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (form.Icons() & kIconSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (form.Icons() & kIconMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (form.Icons() & kIconMaximize) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

}  // namespace

QtFormPeer::QtFormPeer(Form& form) : form_(form) {
  auto* window = new QtFormWindow(form, *this);
  window_ = window;
  window->setWindowFlags(FlagsFor(form));
  client_ = new QWidget(window);
  window->setAutoFillBackground(true);
  client_->setAutoFillBackground(true);
  QtTagWidget(*window, form);
  QtTagWidget(*client_, form);
  window->move(form.DesignedFrame().x, form.DesignedFrame().y);
  for (Property p : {Property::Text, Property::Bounds, Property::FontStyle, Property::Icon,
                     Property::AcceptFiles, Property::Enabled})
    Update(p);
}

QtFormPeer::~QtFormPeer() { delete window_.data(); }

void QtFormPeer::Update(Property property) {
  if (!window_) return;
  applying_ = true;
  switch (property) {
    case Property::Text:
      window_->setWindowTitle(QtString(form_.Caption()));
      break;
    case Property::Bounds:
      ApplySize();
      break;
    case Property::Visible:
      if (form_.IsShowing() && form_.App().MainForm() != &form_) {
        // Secondary windows stay above the main window and off the taskbar.
        if (QWidget* main = QtWindowOf(*form_.App().MainForm())) {
          window_->winId();
          main->winId();
          window_->windowHandle()->setTransientParent(main->windowHandle());
        }
      }
      window_->setVisible(form_.IsShowing());
      break;
    case Property::Enabled:
      window_->setEnabled(form_.Enabled());
      break;
    case Property::FontStyle:
    case Property::Background: {
      // The window's own background shows in the inner border around the client widget.
      QPalette palette = window_->palette();
      palette.setColor(QPalette::Window, QtColor(form_.BackgroundColor()));
      window_->setPalette(palette);
      client_->setPalette(palette);
      window_->setFont(QtFont(form_.EffectiveFont()));
      break;
    }
    case Property::Icon: {
      QPixmap icon;
      const auto bytes = form_.Icon();
      if (!bytes.empty() &&
          icon.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "ICO"))
        window_->setWindowIcon(QIcon(icon));
      break;
    }
    case Property::AcceptFiles:
      window_->setAcceptDrops(form_.AcceptFiles());
      break;
    case Property::MenuItems: {
      MainMenu* menu = form_.MenuBar();
      menuBar_ = menu != nullptr ? QtMenuBarOf(*menu) : nullptr;
      if (menuBar_) menuBar_->setParent(window_);
      if (menuBar_) menuBar_->show();
      ApplySize();
      break;
    }
    case Property::TabOrder:
      ApplyTabOrder();
      break;
    default:
      break;
  }
  applying_ = false;
}

void QtFormPeer::ApplySize() {
  const Size client = form_.ClientSize();
  const int inner = 2 * form_.BorderWidth();
  const int menu = menuBar_ ? menuBar_->sizeHint().height() : 0;
  const bool wasApplying = applying_;
  applying_ = true;
  if (form_.Border() == BorderStyle::Single)
    window_->setFixedSize(client.width + inner, client.height + inner + menu);
  else
    window_->resize(client.width + inner, client.height + inner + menu);
  Relayout();
  applying_ = wasApplying;
}

// The menu bar spans the window's top; the inner border surrounds the client widget below it,
// as the platform's non-client border lies inside the frame and below the menu.
void QtFormPeer::Relayout() {
  if (!window_) return;
  const int border = form_.BorderWidth();
  const int menu = menuBar_ ? menuBar_->sizeHint().height() : 0;
  const int width = std::max(0, window_->width() - 2 * border);
  const int height = std::max(0, window_->height() - menu - 2 * border);
  if (menuBar_) menuBar_->setGeometry(0, 0, window_->width(), menu);
  client_->setGeometry(border, menu + border, width, height);
  if (!applying_) form_.NativeResized({width, height});
}

void QtFormPeer::ApplyTabOrder() {
  const std::vector<Control*> sequence = form_.TabSequence();
  QWidget* previous = nullptr;
  for (Control* control : sequence) {
    QWidget* widget = QtWidgetOf(*control);
    if (widget == nullptr) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

void QtFormPeer::SetFocus() {
  if (window_) window_->activateWindow();
}

Rect QtFormPeer::FrameBounds() const {
  // The frame's margins are known once the platform window exists; placing a window before its
  // first showing needs them too.
  window_->winId();
  const QRect frame = window_->frameGeometry();
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void QtFormPeer::MoveFrame(Point topLeft) { window_->move(topLeft.x, topLeft.y); }

void QtFormPeer::BringToFront() {
  window_->raise();
  window_->activateWindow();
}

QWidget* QtWindowOf(const Form& form) {
  auto* peer = dynamic_cast<QtFormPeer*>(form.Peer());
  return peer != nullptr ? peer->Window() : nullptr;
}

}  // namespace tessaline::forms
