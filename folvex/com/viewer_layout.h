// The viewer's geometry: where the shown page stands in the display, how the
// scroll bars move it, and what the status bar's fields read and show. Pure
// arithmetic over page sizes in points; the window code asks, this answers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace folvex::com {

// One scroll line, in pixels.
inline constexpr int32_t kViewerLine = 10;
// Horizontal page scrolling, in pixels.
inline constexpr int32_t kViewerHorizontalPage = 100;
inline constexpr int32_t kViewerMinZoom = 10, kViewerMaxZoom = 400;

// A size in points scaled to pixels at zoom percent, truncated.
int32_t ViewerPixels(int32_t points, float zoom);

// Where the display shows its page: the page, how far its top is scrolled
// above the window, how far its left edge is scrolled past the window's.
struct ViewerPosition {
  int32_t page = 0;
  int32_t top = 0;
  int32_t left = 0;
  bool operator==(const ViewerPosition&) const = default;
};

// The layout of a document in a window: each page's width and height at
// 100% (integer points), the window's size in pixels and the zoom.
class ViewerLayout {
 public:
  ViewerLayout(std::span<const std::array<int32_t, 2>> pages, int32_t windowWidth, int32_t windowHeight, float zoom);

  // Lines per page on the vertical scroll bar: the most lines any page
  // overflows the window by (rounded up), else 20 with two pages or more,
  // else 0.
  int32_t unitsPerPage() const { return unitsPerPage_; }
  int32_t verticalRange() const;
  // The current page's excess width over the window (0 when it fits).
  int32_t horizontalRange(int32_t page) const;
  // How far a page's top may scroll above the window.
  int32_t maxTop(int32_t page) const;
  // The vertical scroll bar's position for a position.
  int32_t verticalPosition(const ViewerPosition& at) const;
  int32_t pageCount() const { return static_cast<int32_t>(sizes_.size()); }

  // Scrolling. Each keeps the position within the pages.
  ViewerPosition LineDown(ViewerPosition at) const;  // on to the next page's top at the page's end
  ViewerPosition LineUp(ViewerPosition at) const;    // back to the previous page's end at its top
  ViewerPosition PageDown(ViewerPosition at) const;  // the next page's top; the last page's end on it
  ViewerPosition PageUp(ViewerPosition at) const;    // the previous page's top; the first page's top on it
  ViewerPosition Thumb(ViewerPosition at, int32_t position) const;  // page and line from the thumb
  ViewerPosition Horizontal(ViewerPosition at, int32_t delta) const;
  ViewerPosition HorizontalThumb(ViewerPosition at, int32_t position) const;
  // The same place kept within the pages after a change of window or zoom.
  ViewerPosition Clamp(ViewerPosition at) const;

 private:
  std::array<int32_t, 2> Pixels(int32_t page) const;

  std::span<const std::array<int32_t, 2>> sizes_;
  int32_t width_, height_;
  float zoom_;
  int32_t unitsPerPage_ = 0;
};

// What Enter in the page field asks for: leading blanks skipped, the digits
// after them read; a number from 1 to count gives its index from 0, and 0
// gives the first page. Anything else is no request.
std::optional<int32_t> ViewerPageFieldRequest(std::string_view text, int32_t count);
// What Enter in the zoom field asks for: the digits after leading blanks, a
// number from 10 to 400.
std::optional<int32_t> ViewerZoomFieldRequest(std::string_view text);
// The status bar's page text: "<label> <page from 1> of <count>".
std::string ViewerPageText(std::string_view label, int32_t page, int32_t count);
// The zoom field's text: the whole percent and "%".
std::string ViewerZoomText(float zoom);
// The rotation list's entry for a page's angle: 0, 90, 180, 270 give 0..3,
// any other angle 0.
int32_t ViewerRotationEntry(int32_t angle);

}  // namespace folvex::com
