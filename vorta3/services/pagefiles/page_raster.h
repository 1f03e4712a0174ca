// The tests' own model of a page: pixels as plain rows, first row first, with
// the turns, cut-outs and conversions the page-file operations are expected
// to make, written independently of the kit so the two can be compared.
#pragma once

#include <cstdint>
#include <vector>

#include "imagingkit/pixm.h"

namespace vorta3::pagefiles {

struct Raster {
  int32_t width = 0;
  int32_t length = 0;
  int32_t samples = 1;
  int32_t bits = 1;
  int32_t photometric = 0;  // 0 white is zero, 1 black is zero, 2 RGB, 120 BGR
  intptr_t x_resolution = 0;  // packed as the page holds it
  intptr_t y_resolution = 0;
  std::vector<uint8_t> bytes;

  std::size_t LineBytes() const;
};

// The page's pixels. A page stored bottom-up (orientation 7) comes back top-
// first. PIX_ERR_PARAM for a page that is not a finished 1-, 8- or 24-bit page.
pix_status ReadPageRaster(PIXM_PAGE page, Raster& out);
// A new kit page holding the raster (orientation 1).
pix_status NewPageFromRaster(const Raster& raster, PIXM_PAGE& page);

// Turns by a rotation code: 1 none, 2 a quarter clockwise, 3 a half, 4 a
// quarter counter-clockwise; 7 flips top and bottom.
Raster Turn(const Raster& in, int code);
// The part from (x, y) of width x length; the rectangle is clipped to the raster.
Raster Cut(const Raster& in, int32_t x, int32_t y, int32_t width, int32_t length);
// 1-bit and grey pages with 1 black (0 white is zero) or 0 black (1): the
// other polarity. Colour with 120 (BGR) or 2 (RGB): the other order.
Raster WithPhotometric(const Raster& in, int32_t photometric);
// A 1-bit page as 8-bit grey (black is zero).
Raster ToGrey8(const Raster& in);

}  // namespace vorta3::pagefiles
