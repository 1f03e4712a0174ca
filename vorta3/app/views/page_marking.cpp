/*
 * Turns mouse positions in a window into positions on the page shown there. Both public functions
 * first work out, for each axis, the span the page's picture covers in window pixels. One holds a
 * point to the part of that span inside the window, the other scales a marked rectangle to page
 * pixels. Nothing is kept between calls.
 */
#include "vorta3/app/views/page_marking.h"

#include <algorithm>
#include <cstdint>

namespace vorta3 {
namespace {

// The page's picture in window pixels: where it starts and how far it reaches.
struct Span {
  int64_t start = 0, end = 0;
};

Span Horizontal(const PageInWindow& f) {
  // With no margin and a scroll of 150, a picture drawn 800 wide runs from -150 to 650.
  const int64_t left = int64_t{f.place.marginX} - f.scrollX;
  return {left, left + f.place.drawnWidth};
}

Span Vertical(const PageInWindow& f) {
  const int64_t top = int64_t{f.place.marginY} - f.scrollY;
  return {top, top + f.place.drawnHeight};
}

int Clamp(int v, Span page, int window) {
  const int64_t low = std::max<int64_t>(page.start, 0);
  const int64_t high = std::min<int64_t>(page.end, window);
  // A page scrolled wholly out of the window leaves no range, and std::clamp must not be called
  // with its limits reversed.
  if (high < low) return v;
  return static_cast<int>(std::clamp<int64_t>(v, low, high));
}

// A window coordinate as a page pixel on one axis (held to the page).
int32_t ToPage(int v, Span page, int64_t shown) {
  const int64_t drawn = page.end - page.start;
  if (drawn <= 0) return 0;
  // At 200 %, scrolled by 150, window x 50 gives (50 + 150) * 400 / 800 = page pixel 100.
  return static_cast<int32_t>(std::clamp<int64_t>((v - page.start) * shown / drawn, 0, shown));
}

}  // namespace

QPoint ClampToPage(QPoint point, const PageInWindow& frame) {
  if (frame.place.drawnWidth <= 0 || frame.place.drawnHeight <= 0) return point;
  return {Clamp(point.x(), Horizontal(frame), frame.client.width()),
          Clamp(point.y(), Vertical(frame), frame.client.height())};
}

std::optional<PixRect> MarkedPageArea(QPoint a, QPoint b, const PageInWindow& frame) {
  if (frame.place.drawnWidth <= 0 || frame.place.drawnHeight <= 0) return std::nullopt;
  const Span h = Horizontal(frame), v = Vertical(frame);
  const PixRect area{ToPage(std::min(a.x(), b.x()), h, frame.place.shownWidth),
                     ToPage(std::min(a.y(), b.y()), v, frame.place.shownHeight),
                     ToPage(std::max(a.x(), b.x()), h, frame.place.shownWidth),
                     ToPage(std::max(a.y(), b.y()), v, frame.place.shownHeight)};
  // Corners beside the page are both held to the same edge, so such a mark ends up here with no
  // width or height.
  if (area.right <= area.left || area.bottom <= area.top) return std::nullopt;
  return area;
}

}  // namespace vorta3
