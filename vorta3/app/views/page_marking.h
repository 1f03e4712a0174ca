// Marking an area of the shown page with the mouse. The view keeps the two
// corners in window pixels, held to the page's picture; the copy command
// wants the area in pixels of the page turned as it is shown.
#pragma once

#include <QPoint>
#include <QSize>
#include <optional>

#include "imagingkit/pixm_paint.h"
#include "vorta3/app/views/page_painter.h"

namespace vorta3 {

// Where the page's picture lies in a window: the placement at the zoom and
// the scroll position.
struct PageInWindow {
  PagePlacement place;
  QSize client;
  int scrollX = 0;
  int scrollY = 0;
};

// The window point nearest to `point` that lies on the visible part of the
// page; `point` itself without a page.
QPoint ClampToPage(QPoint point, const PageInWindow& frame);

// The page pixels under the window rectangle with corners `a` and `b`
// (either order), cut to the page; none when it has no width or no height.
std::optional<PixRect> MarkedPageArea(QPoint a, QPoint b, const PageInWindow& frame);

}  // namespace vorta3
