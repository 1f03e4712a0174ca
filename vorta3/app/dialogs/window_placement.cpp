/*
 * Places a window by its outer frame within the available area of its screen.
 */
#include "vorta3/app/dialogs/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vorta3 {

namespace {

// The area a full-screen window's contents would fill.
QRect FullScreenArea(const QWidget& window) {
  // A window without a screen uses the primary one; with none at all the area is empty.
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

void MoveWindowToLowerRight(QWidget* window) {
  if (window == nullptr) return;
  const QRect area = FullScreenArea(*window);
  const QSize size = window->frameGeometry().size();
  // Built from left + width because QRect::right() is one pixel less, which would leave the frame
  // a pixel short of the corner.
  window->move(area.left() + area.width() - size.width(), area.top() + area.height() - size.height());
  window->update();
}

void MoveWindowToCenter(QWidget* window) {
  if (window == nullptr) return;
  const QRect area = FullScreenArea(*window);
  const QSize size = window->frameGeometry().size();
  window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
  window->update();
}

}  // namespace vorta3
