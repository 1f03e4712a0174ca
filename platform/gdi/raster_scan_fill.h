// Scan conversion of paths with many sides. cairo's time to fill a path
// grows with the crossings of its sides (a scribble of a hundred thousand
// lines takes a minute); here each row sorts the sides crossing its centre
// line, so the time grows with the rows each side spans and no faster.
#pragma once

#include <span>

#include "platform/gdi/device_path.h"
#include "platform/gdi/mask_scratch.h"

namespace vd::gdi {

// Marks in the mask the pixels of its box whose centres lie inside the
// flattened path (every figure closed back to its first point) under
// ALTERNATE or WINDING, points rounded to 1/256 pixel as cairo rounds them.
void ScanFillInto(std::span<const PathPoint> flat, int polyFillMode, BorrowedMask& mask);

}  // namespace vd::gdi
