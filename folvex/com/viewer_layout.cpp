/*
 * Turns page sizes, window size and zoom into scroll limits, and moves a position within them. The
 * constructor derives one count of scroll lines per page from the tallest overflow, and the bar's
 * range, its position and the thumb all use that count. Moves fit their input with Clamp, step,
 * and stay inside the target page's limits, so a stale position is accepted. The free functions at
 * the end read and write the status bar's texts and share no state with the layout.
 */
#include "folvex/com/viewer_layout.h"

#include <algorithm>
#include <cmath>

#include "folvex/com/com_limits.h"

namespace folvex::com {
namespace {

// Lines with no page overflowing the window, when there are pages to pass
// between.
constexpr int32_t kUnitsWithoutOverflow = 20;

// The number after leading blanks, of at most the limit's digits; none
// without digits.
std::optional<int32_t> LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t digits = 0;
  int32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // Tested before the digit is added, so value never holds more than the limit's digits. Leading
    // zeros count towards the limit too.
    if (digits == limits::kMaxViewerFieldDigits) return std::nullopt;  // more than any page count or zoom
    value = value * 10 + (text[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

}  // namespace

int32_t ViewerPixels(int32_t points, float zoom) {
  // Bounded before scaling, because converting a double outside the int32_t range is undefined and
  // page sizes can be arbitrarily large or negative.
  const int32_t bounded = std::clamp(points, -limits::kMaxViewerPagePoints, limits::kMaxViewerPagePoints);
  return static_cast<int32_t>(std::trunc(static_cast<double>(bounded) * zoom * 0.01));
}

// The sizes are held as a span, not copied, so the caller's array must outlive the layout. A
// negative window size counts as 0.
ViewerLayout::ViewerLayout(std::span<const std::array<int32_t, 2>> pages, int32_t windowWidth,
                           int32_t windowHeight, float zoom)
    : sizes_(pages), width_(std::max(windowWidth, 0)), height_(std::max(windowHeight, 0)), zoom_(zoom) {
  int32_t most = 0;
  for (int32_t page = 0; page < pageCount(); ++page) {
    const int32_t excess = maxTop(page);
    // Rounds up so that a partial last line still gets a unit: a page of 842 pixels in a window of
    // 500 is 342 over, and (342 + 9) / 10 gives 35.
    most = std::max(most, (excess + kViewerLine - 1) / kViewerLine);
  }
  unitsPerPage_ = most > 0 ? most : (pageCount() >= 2 ? kUnitsWithoutOverflow : 0);
}

std::array<int32_t, 2> ViewerLayout::Pixels(int32_t page) const {
  if (page < 0 || page >= pageCount()) return {0, 0};
  return {ViewerPixels(sizes_[page][0], zoom_), ViewerPixels(sizes_[page][1], zoom_)};
}

int32_t ViewerLayout::verticalRange() const {
  const int64_t range = int64_t{pageCount()} * unitsPerPage_;
  return static_cast<int32_t>(std::min<int64_t>(range, INT32_MAX));
}

int32_t ViewerLayout::horizontalRange(int32_t page) const { return std::max(0, Pixels(page)[0] - width_); }

int32_t ViewerLayout::maxTop(int32_t page) const { return std::max(0, Pixels(page)[1] - height_); }

int32_t ViewerLayout::verticalPosition(const ViewerPosition& at) const {
  if (unitsPerPage_ == 0) return 0;
  const int64_t line = std::min<int64_t>(at.top / kViewerLine, unitsPerPage_ - 1);
  return static_cast<int32_t>(std::min<int64_t>(int64_t{at.page} * unitsPerPage_ + line, INT32_MAX));
}

// The page is settled first because the limits for top and left depend on it. Those limits are
// never negative, as std::clamp needs its low bound not above its high one. Without pages the
// result is all zeros.
ViewerPosition ViewerLayout::Clamp(ViewerPosition at) const {
  if (pageCount() == 0) return {};
  at.page = std::clamp(at.page, 0, pageCount() - 1);
  at.top = std::clamp(at.top, 0, maxTop(at.page));
  at.left = std::clamp(at.left, 0, horizontalRange(at.page));
  return at;
}

ViewerPosition ViewerLayout::LineDown(ViewerPosition at) const {
  at = Clamp(at);
  // Passes on only when already at the end: with 300 to scroll, 295 stops at 300 and the next call
  // changes page. A page that fits has maxTop 0, so every line moves a page on. Clamp refits left
  // to the new page's width.
  if (at.top >= maxTop(at.page) && at.page + 1 < pageCount()) return Clamp({at.page + 1, 0, at.left});
  at.top = std::min(at.top + kViewerLine, maxTop(at.page));
  return at;
}

ViewerPosition ViewerLayout::LineUp(ViewerPosition at) const {
  at = Clamp(at);
  if (at.top <= 0 && at.page > 0) return Clamp({at.page - 1, maxTop(at.page - 1), at.left});
  at.top = std::max(at.top - kViewerLine, 0);
  return at;
}

ViewerPosition ViewerLayout::PageDown(ViewerPosition at) const {
  at = Clamp(at);
  if (at.page + 1 < pageCount()) return Clamp({at.page + 1, 0, at.left});
  at.top = maxTop(at.page);
  return at;
}

ViewerPosition ViewerLayout::PageUp(ViewerPosition at) const {
  at = Clamp(at);
  if (at.page > 0) return Clamp({at.page - 1, 0, at.left});
  at.top = 0;
  return at;
}

ViewerPosition ViewerLayout::Thumb(ViewerPosition at, int32_t position) const {
  if (unitsPerPage_ == 0 || position < 0) return Clamp(at);
  return Clamp({position / unitsPerPage_, (position % unitsPerPage_) * kViewerLine, at.left});
}

ViewerPosition ViewerLayout::Horizontal(ViewerPosition at, int32_t delta) const {
  at = Clamp(at);
  // Added in 64 bits so a large delta cannot overflow before the result is limited to the page.
  at.left = std::clamp(static_cast<int32_t>(std::clamp<int64_t>(int64_t{at.left} + delta, INT32_MIN, INT32_MAX)), 0,
                       horizontalRange(at.page));
  return at;
}

ViewerPosition ViewerLayout::HorizontalThumb(ViewerPosition at, int32_t position) const {
  at.left = position;
  return Clamp(at);
}

std::optional<int32_t> ViewerPageFieldRequest(std::string_view text, int32_t count) {
  const auto number = LeadingNumber(text);
  // Text after the digits is ignored, so "  3 of 5" asks for index 2.
  if (!number || *number > count) return std::nullopt;
  return *number == 0 ? 0 : *number - 1;
}

std::optional<int32_t> ViewerZoomFieldRequest(std::string_view text) {
  const auto number = LeadingNumber(text);
  if (!number || *number < kViewerMinZoom || *number > kViewerMaxZoom) return std::nullopt;
  return number;
}

std::string ViewerPageText(std::string_view label, int32_t page, int32_t count) {
  return std::string(label) + " " + std::to_string(page + 1) + " of " + std::to_string(count);
}

std::string ViewerZoomText(float zoom) { return std::to_string(static_cast<int32_t>(zoom)) + "%"; }

int32_t ViewerRotationEntry(int32_t angle) {
  switch (angle) {
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return 0;
  }
}

}  // namespace folvex::com
