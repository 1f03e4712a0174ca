// The viewer's thumbnail pane: up to ten pages' stored thumbnail images,
// each in a grey frame with the page's number under it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "folvex/render/render_dc.h"

namespace folvex {

struct PdfSharedResource;

inline constexpr size_t kPdfThumbStripLength = 10;

// One page of the strip: its thumbnail image (an image resource record;
// null for a page without one) and its page number, counted from 1.
struct PdfThumbStripItem {
  const PdfSharedResource* thumb = nullptr;
  int32_t pageNumber = 0;
};

// Draws the first ten items on pane (a pane whose viewport is 100 units
// on a side: it is given a window of 100 × 100 points for the drawing and
// its extents back afterwards). rects gets each frame as left, top, right,
// bottom in the pane's units. 0.
int PdfRenderThumbnailStrip(std::span<const PdfThumbStripItem> items, PdfRenderDc* pane,
                            std::vector<std::array<int32_t, 4>>* rects);

}  // namespace folvex
