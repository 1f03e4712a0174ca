// An area of a kit page as 1-bit rows (1 = black), the image the
// recognition library reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imagingkit/pixm.h"
#include "imagingkit/pixm_paint.h"

namespace vorta3 {

// Bytes per row of an area `width` pixels wide: whole bytes, rounded down to
// a multiple of four after adding three (the rows the library expects).
std::size_t BinaryBytesPerLine(int32_t width);

// Writes the area (page pixels, right and bottom exclusive) as 1-bit rows
// of BinaryBytesPerLine bytes into `destination`, through the page's display
// `settings` at 1:1. 0; -2 when the destination cannot hold the rows; -3
// when the area is empty or reaches beyond the page.
int Page2BinaryBuffer(PIXM_PAGE page, PIXM_SETTINGS settings, const PixRect& area,
                      std::span<uint8_t> destination);
// The same with display settings of its own; -1 when they cannot be made.
int Page2BinaryBufferNew(PIXM_PAGE page, const PixRect& area, std::span<uint8_t> destination);

}  // namespace vorta3
