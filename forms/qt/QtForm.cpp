#include "forms/qt/QtForm.h"

#include <QBuffer>
#include <QByteArray>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <span>

#include "forms/Application.h"
#include "forms/Label.h"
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

// Every image of the .ico file, so the platform takes the size each place needs (title bar,
// task switcher, taskbar) rather than scaling one.
QIcon IconFromIco(std::span<const unsigned char> bytes) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  QIcon icon;
  for (int i = 0; i < reader.imageCount(); ++i) {
    if (!reader.jumpToImage(i)) break;
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

// The last frame margins any of our windows had on screen: the best guess for a window that has
// not been framed yet, as windows of one program are framed alike.
QMargins lastKnownMargins;

// Exposure comes to the platform window, not to the widget.
class QtExposeWatcher : public QObject {
 public:
  QtExposeWatcher(QtFormPeer& peer, QWindow* window) : QObject(window), peer_(peer) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The frame may be known only after the first exposure; a move or a resize follows it.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Expose || type == QEvent::Move || type == QEvent::Resize) &&
        static_cast<QWindow*>(watched)->isExposed())
      peer_.Exposed();
    return false;
  }

 private:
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
  window->winId();
  window->windowHandle()->installEventFilter(new QtExposeWatcher(*this, window->windowHandle()));
  for (Property p : {Property::Text, Property::Bounds, Property::FontStyle, Property::Icon,
                     Property::AcceptFiles, Property::Enabled})
    Update(p);
  MoveFrame(form.DesignedFrame());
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
      awaitingFrame_ = form_.IsShowing() && !window_->isVisible();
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
    case Property::Icon:
      if (!form_.Icon().empty()) window_->setWindowIcon(IconFromIco(form_.Icon()));
      break;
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
  // A label that names a control becomes its buddy, whose text Qt's accessibility gives the
  // control as its name (and as a labelled-by relation).
  for (Component* component : form_.Components()) {
    auto* label = dynamic_cast<Label*>(component);
    if (label == nullptr || label->FocusControl() == nullptr) continue;
    if (auto* widget = qobject_cast<QLabel*>(QtWidgetOf(*label)))
      widget->setBuddy(QtWidgetOf(*label->FocusControl()));
  }
}

void QtFormPeer::SetFocus() {
  if (window_) window_->activateWindow();
}

// A window manager frames a window when it maps it, and takes the frame away when it is hidden:
// the platform reports the real margins only while the window is on screen and framed. Before
// that, and while it is hidden, the margins it had when last shown stand in, or those of our
// last framed window.
std::optional<QMargins> QtFormPeer::RealMargins() const {
  if (!window_->isVisible() || !window_->windowHandle()->isExposed()) return std::nullopt;
  const QMargins m = window_->windowHandle()->frameMargins();
  if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0) return std::nullopt;
  return m;
}

QMargins QtFormPeer::FrameMargins() const {
  return RealMargins().value_or(margins_.value_or(lastKnownMargins));
}

Rect QtFormPeer::FrameBounds() const {
  const QRect client = window_->geometry();
  const QMargins m = FrameMargins();
  return {client.x() - m.left(), client.y() - m.top(), client.width() + m.left() + m.right(),
          client.height() + m.top() + m.bottom()};
}

// The client area goes where the frame's top-left corner puts it; the window manager keeps it
// there and draws the frame around it. move() offsets by the margins Qt knows, which are none
// before the window is framed, so the difference to ours is added.
void QtFormPeer::MoveFrame(Point topLeft) {
  assumed_ = FrameMargins();
  const QPoint known = window_->geometry().topLeft() - window_->pos();
  window_->move(QPoint(topLeft.x + assumed_.left(), topLeft.y + assumed_.top()) - known);
}

// The first exposure after showing tells the real frame. When placement assumed another, a
// centred form is placed again by its real outer size.
void QtFormPeer::Exposed() {
  if (!awaitingFrame_) return;
  const std::optional<QMargins> measured = RealMargins();
  if (!measured) return;
  awaitingFrame_ = false;
  const QMargins real = *measured;
  margins_ = real;
  lastKnownMargins = real;
  if (real != assumed_) form_.NativeFramed();
}

void QtFormPeer::BringToFront() {
  window_->raise();
  window_->activateWindow();
}

QWidget* QtWindowOf(const Form& form) {
  auto* peer = dynamic_cast<QtFormPeer*>(form.Peer());
  return peer != nullptr ? peer->Window() : nullptr;
}

}  // namespace tessaline::forms
