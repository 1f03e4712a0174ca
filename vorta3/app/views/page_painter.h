// Painting a page window: where the page lies in the window at its zoom and
// scroll position, and the window's picture made by the kit's painter. The
// view and the thumbnail strip draw through here; nothing else paints pages.
#pragma once

#include <QImage>
#include <QSize>
#include <optional>

#include "imagingkit/pixm.h"
#include "imagingkit/pixm_paint.h"

namespace vorta3 {

struct PagePlacement {
  int drawnWidth = 0;   // the page's size at the zoom, window pixels
  int drawnHeight = 0;
  int marginX = 0;      // empty space left of and above a page smaller than the window
  int marginY = 0;
  int shownWidth = 0;   // the page's pixels turned as shown
  int shownHeight = 0;
};

// Where the page goes in a window of `client` pixels.
PagePlacement PlacePage(PIXM_PAGE page, PIXM_SETTINGS settings, QSize client);

// The window's picture: the background colour of the settings (4148), and
// the page painted by the kit at its zoom, centred when smaller than the
// window and moved by the scroll position when larger.
QImage PaintPageWindow(PIXM_PAGE page, PIXM_SETTINGS settings, QSize client, int scrollX, int scrollY);

// The whole page fitted into `size` on white, 1-bit pages scaled to grey and
// smoothed: thumbnails and previews. A null image when the page cannot be
// painted.
QImage Page2BitMapFit(PIXM_PAGE page, QSize size);

// `area` cut to the page turned by `orientation` (1-4); none when nothing of
// it lies on the page.
std::optional<PixRect> CutToShownPage(PIXM_PAGE page, const PixRect& area, int orientation);

// The page's own pixels in `area` (pixels of the page turned by
// `orientation`, 1-4; cut to the page), one page pixel per image pixel; a
// null image when nothing of the area lies on the page.
QImage PaintPageArea(PIXM_PAGE page, const PixRect& area, int orientation = 1);

// The zoom in percent now shown (-1 without a page).
int PageMagnification(PIXM_PAGE page, PIXM_SETTINGS settings, QSize client);

}  // namespace vorta3
