// Moving a window, its size kept, into the lower right corner or the centre
// of the screen's full-screen area (the screen less the desktop's panels).
// A window larger than that area ends up partly off it, at a negative
// offset from the area's corner.
#pragma once

class QWidget;

namespace vorta3 {

void MoveWindowToLowerRight(QWidget* window);
// Halves truncated toward zero.
void MoveWindowToCenter(QWidget* window);

}  // namespace vorta3
