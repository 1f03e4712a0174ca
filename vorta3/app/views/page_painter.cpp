/*
 * Works out how large a page appears in a window and has the kit paint it into a QImage. The size
 * of the page as turned and the zoom settings give a scale in thousandths, from which come the
 * drawn size, the centring margins and the percentage. Window painting uses that placement to
 * choose the kit's destination rectangle; area painting goes round it with a one-to-one scale.
 * Functions that create settings free them again, while PaintPageWindow works on the caller's and
 * changes them.
 */
#include "vorta3/app/views/page_painter.h"

#include <algorithm>
#include <utility>

#include "imagingkit/pixm_paint.h"
#include "vorta3/app/shell/page_zoom.h"
#include "vorta3/services/kit/kit_facade.h"

namespace vorta3 {
namespace {

struct Shown {
  int64_t width = 0, height = 0;  // the page turned as shown
  // A scale of 1 means the zoom follows `kind`; other values are a packed ratio.
  intptr_t scale = 1, kind = 0;
};

// False without a page, settings or a positive size, so callers may divide by width and height.
bool ReadShown(PIXM_PAGE page, PIXM_SETTINGS settings, Shown& shown) {
  if (!page || !settings) return false;
  intptr_t w = 0, h = 0, orientation = 1;
  if (VorPixmPageGet(page, 256, &w) < 0 || VorPixmPageGet(page, 257, &h) < 0 || w <= 0 || h <= 0) return false;
  VorPixmSettingsGet(settings, 274, 0, &orientation);
  VorPixmSettingsGet(settings, 4096, 0, &shown.scale);
  VorPixmSettingsGet(settings, 4097, 0, &shown.kind);
  // Even orientations lie on their side: a 400 x 500 page turned by 2 is shown as 500 x 400.
  shown.width = orientation % 2 == 0 ? h : w;
  shown.height = orientation % 2 == 0 ? w : h;
  return true;
}

// Page pixels to window pixels, in thousandths, as the kit scales.
int64_t ScaleMilli(const Shown& s, QSize client) {
  if (s.scale != 1) {
    const auto packed = static_cast<uint32_t>(s.scale);
    // The numerator is in the low half and the denominator in the high half: 0x00020003 is 3/2 and
    // gives 1500. A zero in either half falls through to the fit modes.
    const int64_t n = packed & 0xFFFF, d = packed >> 16;
    if (n > 0 && d > 0) return std::max<int64_t>(1, n * 1000 / d);
  }
  const int64_t byWidth = int64_t{client.width()} * 1000 / s.width;
  const int64_t byHeight = int64_t{client.height()} * 1000 / s.height;
  // For a 400 x 500 page in a 600 x 500 window the width gives 1500 and the height 1000; fitting
  // the whole page takes the smaller. The floor of 1 keeps a tiny window from giving a scale of
  // zero.
  switch (s.kind) {
    case 1: return std::max<int64_t>(1, byWidth);
    case 2: return std::max<int64_t>(1, byHeight);
    case 3: return 1000;
    default: return std::max<int64_t>(1, std::min(byWidth, byHeight));
  }
}

}  // namespace

PagePlacement PlacePage(PIXM_PAGE page, PIXM_SETTINGS settings, QSize client) {
  PagePlacement p;
  Shown s;
  // The placement stays all zero here, and callers such as ClampToPage read a drawn size of zero
  // as no page.
  if (!ReadShown(page, settings, s) || client.isEmpty()) return p;
  const int64_t scale = ScaleMilli(s, client);
  // The product is worked out in 64 bits and capped at half the int range, so that the sums made
  // with it later have room.
  p.drawnWidth = static_cast<int>(std::min<int64_t>(s.width * scale / 1000, INT32_MAX / 2));
  p.drawnHeight = static_cast<int>(std::min<int64_t>(s.height * scale / 1000, INT32_MAX / 2));
  // 400 pixels drawn in a 600 pixel window leave 100 on each side; a larger page gets no margin.
  p.marginX = std::max(0, (client.width() - p.drawnWidth) / 2);
  p.marginY = std::max(0, (client.height() - p.drawnHeight) / 2);
  p.shownWidth = static_cast<int>(s.width);
  p.shownHeight = static_cast<int>(s.height);
  return p;
}

QImage PaintPageWindow(PIXM_PAGE page, PIXM_SETTINGS settings, QSize client, int scrollX, int scrollY) {
  QImage image(client, QImage::Format_RGB32);
  intptr_t background = 0x808080;
  if (settings) VorPixmSettingsGet(settings, 4148, 0, &background);
  image.fill(QColor::fromRgb(static_cast<QRgb>(background & 0xFFFFFF)));
  Shown s;
  if (image.isNull() || !ReadShown(page, settings, s)) return image;
  const PagePlacement p = PlacePage(page, settings, client);
  // The kit draws from the page's top-left corner at the destination's
  // top-left; the fit modes take their scale from the destination's size,
  // so the destination keeps the window's size and only moves.
  VorPixmSettingsSet(settings, 286, 0, 0, 0);
  VorPixmSettingsSet(settings, 287, 0, 0, 0);
  // An axis whose scale does not come from the destination gets a
  // destination long enough to reach the window's far edge when scrolled.
  const bool fitByWidth = s.scale == 1 && (s.kind == 0 || s.kind == 1);
  const bool fitByHeight = s.scale == 1 && (s.kind == 0 || s.kind == 2);
  const int left = p.marginX - scrollX, top = p.marginY - scrollY;
  // Scrolled by 150 in a 600 pixel window with 800 drawn, the width is max(750, 800) = 800, so the
  // destination runs from -150 to 650 and covers the window.
  const int width = fitByWidth ? client.width() : std::max(client.width() + scrollX, p.drawnWidth);
  const int height = fitByHeight ? client.height() : std::max(client.height() + scrollY, p.drawnHeight);
  const PixRect dest{left, top, left + width, top + height};
  // The surface points into the image's own memory, so the kit paints straight into the picture
  // that is returned.
  PixSurface surface{reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
                     static_cast<int32_t>(image.bytesPerLine())};
  VorPixmRectPaint(nullptr, &surface, page, settings, 0, &dest, nullptr, nullptr, 0, PIXM_PAINT_WINDOW, 0,
                   nullptr);
  return image;
}

QImage Page2BitMapFit(PIXM_PAGE page, QSize size) {
  PIXM_SETTINGS settings = nullptr;
  if (!page || size.isEmpty() || VorPixmSettingsNew(&settings, 1) < 0 || !settings) return {};
  ApplyPageZoom(settings, kZoomFitPage);
  VorPixmSettingsSet(settings, 4148, 0, 0xFFFFFF, 0);
  VorPixmSettingsSet(settings, 4098, 0, 4, 0);
  VorPixmSettingsSet(settings, 4100, 0, 80, 0);
  QImage image = PaintPageWindow(page, settings, size, 0, 0);
  // Nothing returns between the creation of the settings and this line, so they are freed on every
  // path.
  VorPixmSettingsFree(settings);
  return image;
}

std::optional<PixRect> CutToShownPage(PIXM_PAGE page, const PixRect& area, int orientation) {
  intptr_t width = 0, height = 0;
  if (VorPixmPageGet(page, TAG_IMAGEWIDTH, &width) < 0 || VorPixmPageGet(page, TAG_IMAGELENGTH, &height) < 0)
    return std::nullopt;
  // `area` is in pixels of the turned page, so the limits have to be turned as well.
  if (orientation % 2 == 0) std::swap(width, height);
  // An area from -10 to 50 becomes 0 to 50; one wholly outside ends up with its sides reversed or
  // equal and is refused below.
  const PixRect cut{std::max<int32_t>(area.left, 0), std::max<int32_t>(area.top, 0),
                    static_cast<int32_t>(std::min<intptr_t>(area.right, width)),
                    static_cast<int32_t>(std::min<intptr_t>(area.bottom, height))};
  if (cut.right <= cut.left || cut.bottom <= cut.top) return std::nullopt;
  return cut;
}

QImage PaintPageArea(PIXM_PAGE page, const PixRect& area, int orientation) {
  if (orientation < 1 || orientation > 4) orientation = 1;
  const std::optional<PixRect> shown = CutToShownPage(page, area, orientation);
  if (!shown) return {};
  const PixRect& cut = *shown;
  QImage image(cut.right - cut.left, cut.bottom - cut.top, QImage::Format_RGB32);
  if (image.isNull()) return {};
  PIXM_SETTINGS settings = nullptr;
  if (VorPixmSettingsNew(&settings, 0) < 0) return {};
  VorPixmSettingsSet(settings, TAG_SCALE_X, 0, PixmPackRational(1, 1), 0);
  VorPixmSettingsSet(settings, 274, 0, orientation, 0);
  // The cut's corner becomes the drawing origin, so that page pixel lands at the image's top left.
  VorPixmSettingsSet(settings, 286, 0, cut.left, 0);
  VorPixmSettingsSet(settings, 287, 0, cut.top, 0);
  PixSurface surface{reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
                     static_cast<int32_t>(image.bytesPerLine())};
  const PixRect dest{0, 0, image.width(), image.height()};
  const pix_status s = VorPixmRectPaint(nullptr, &surface, page, settings, 0, &dest, nullptr, nullptr, 0,
                                        PIXM_PAINT_WINDOW, 0, nullptr);
  VorPixmSettingsFree(settings);
  return s < 0 ? QImage() : image;
}

int PageMagnification(PIXM_PAGE page, PIXM_SETTINGS settings, QSize client) {
  Shown s;
  if (!ReadShown(page, settings, s)) return -1;
  // Thousandths to percent, rounded to the nearest: 1254 gives 125 and 1255 gives 126.
  return static_cast<int>((ScaleMilli(s, client) + 5) / 10);
}

}  // namespace vorta3
