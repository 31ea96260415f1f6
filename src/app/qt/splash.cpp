// The splash window.
#include "app/qt/splash.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include "app/qt/pictures.h"

namespace vela {

namespace {
SplashWindow* g_current = nullptr;
}

SplashWindow::SplashWindow(QWidget* owner) : QLabel(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setPixmap(VelaPicture(kPictureSplash));
  adjustSize();
  QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) move(screen->geometry().center() - rect().center());
  qApp->installEventFilter(this);
  g_current = this;
}

SplashWindow::~SplashWindow() {
  qApp->removeEventFilter(this);
  if (g_current == this) g_current = nullptr;
}

void SplashWindow::ShowFor(QWidget* owner) {
  if (g_current != nullptr) return;
  auto* splash = new SplashWindow(owner);
  splash->show();
  QTimer::singleShot(1000, splash, [splash, owner] {
    splash->close();
    splash->deleteLater();
    if (owner != nullptr) owner->update();
  });
}

bool SplashWindow::IsShowing() { return g_current != nullptr; }

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
      return true;  // input made while the splash shows has no effect
    default:
      return QLabel::eventFilter(watched, event);
  }
}

}  // namespace vela
