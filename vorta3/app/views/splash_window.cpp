/*
 * Shows one picture window and closes it on a timer or at the first press in the application,
 * whichever comes first. SetSplashEnabled(true) has to come before ShowSplashWindow, since the
 * flag starts as false.
 */
#include "vorta3/app/views/splash_window.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include "vorta3/app/shell/vorta3_app.h"

namespace vorta3 {
namespace {

// The splash picture: our own drawing, 500 x 300.
QPixmap SplashPicture() {
  QPixmap pixmap(500, 300);
  pixmap.fill(QColor(24, 52, 96));
  QPainter p(&pixmap);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPointSize(28);
  font.setBold(true);
  p.setFont(font);
  p.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromLatin1(kAppTitle));
  return pixmap;
}

}  // namespace

bool CSplashWindow::s_enabled = false;
// QPointer turns null by itself when the window is deleted, so no closing path has to reset it.
QPointer<CSplashWindow> CSplashWindow::s_shown;

void CSplashWindow::SetSplashEnabled(bool enabled) { s_enabled = enabled; }

CSplashWindow* CSplashWindow::Current() { return s_shown.data(); }

CSplashWindow::CSplashWindow() : QSplashScreen(SplashPicture()) {
  // Closing also deletes the window, which has no parent to free it.
  setAttribute(Qt::WA_DeleteOnClose);
  // A filter on the application sees events for all its widgets, so a press in another window
  // counts too.
  qApp->installEventFilter(this);
  // With this as context, the timer call is dropped if the window is already deleted.
  QTimer::singleShot(kSplashMilliseconds, this, &QWidget::close);
}

void CSplashWindow::ShowSplashWindow() {
  if (!s_enabled || s_shown) return;
  s_shown = new CSplashWindow();
  s_shown->show();
}

bool CSplashWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      close();
      return true;
    default:
      return QSplashScreen::eventFilter(watched, event);
  }
}

}  // namespace vorta3
