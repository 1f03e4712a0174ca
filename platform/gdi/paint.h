// Painting a DC's pixels: regions painted with the pen or the brush through
// the binary raster operation and the clip, the regions a pen or a fill
// covers, and the clip's combination with a new region.
#pragma once

#include "platform/gdi/gdi_objects.h"

namespace vd::gdi {

// The device rectangle drawing can touch: the target's bounds within the
// clip's box (a DC without pixels: its caps' size, so regions still form).
RECT PaintLimit(DcObj& dc);
// The target's bounds alone (a DC without pixels: its caps' size).
RECT SurfaceRect(DcObj& dc);

// The pixels the selected pen covers along a device path (empty for a null
// pen). Cosmetic pens are one pixel wide and leave out each segment's last
// pixel; geometric pens are read through the current transform.
// Both within `limit`.
Region PenRegion(DcObj& dc, std::span<const PathPoint> path, const RECT& limit);
// The pixels inside a device path under the DC's fill mode.
Region FillRegion(DcObj& dc, std::span<const PathPoint> path, const RECT& limit);

// Draws a device path at once, through the DC's ROP2 and clip: the pixels
// inside it (the fill mode's) with the brush, solid or pattern, or the
// pixels the pen covers with the pen's colour. Nothing for a null brush or
// pen. Their masks come from the DC's scratch.
void FillWithBrush(DcObj& dc, std::span<const PathPoint> path);
void StrokeWithPen(DcObj& dc, std::span<const PathPoint> path);
// Paints the region (within the clip) with one colour through the ROP2.
void PaintWithColor(DcObj& dc, const Region& region, COLORREF color);
// Paints a coverage mask (its cells as opacity, glyphs' grey levels) in one
// colour within the clip. Smoothed: on a 24- or 32-bit target under the copy
// ROP2 each pixel is blended with the colour by its coverage. Otherwise the
// pixels at least half covered are painted through the ROP2.
void PaintCoverage(DcObj& dc, const BorrowedMask& mask, COLORREF color, bool smoothed);

// The clip becomes clip `mode` region (no clip counts as the whole surface);
// the resulting region kind.
int CombineClip(DcObj& dc, const Region& region, int mode);

// ExtSelectClipRgn without its log line, for SelectObject of a region too.
int SelectClip(HDC hdc, HRGN region, int mode);

}  // namespace vd::gdi
