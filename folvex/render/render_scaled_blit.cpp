/*
 * Draws a bitmap through StretchDIBits, shrinking it beforehand when the destination has fewer
 * device pixels in either direction. The device size is worked out from the world transform and
 * mapping; if no reduction is needed, the bitmap goes to the context unchanged. Otherwise it is
 * copied into top-down rows, widened to 24 bits, resized and drawn into the same logical
 * rectangle, so the context does whatever scaling remains. A failure in any of these steps returns
 * 0.
 */
#include "folvex/render/render_scaled_blit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "folvex/render/render_gdi.h"
#include "platform/bitmap/dib.h"

namespace folvex {
namespace {

// The destination's size on the device: its extents through the world
// transform's scales and the mapping, rounded.
std::pair<int64_t, int64_t> DeviceSize(PdfRenderDc* dc, int32_t width, int32_t height) {
  PdfMatrix world;
  if (!PdfGdiGetWorldTransform(dc, &world)) world = PdfMatrix{};
  PdfSize window, viewport;
  dc->GetWindowExtEx(&window);
  dc->GetViewportExtEx(&viewport);
  // A zero window extent counts as scale 1. With an identity transform, 400 units under a window
  // of 1440 and a viewport of 96 come to 26.67, rounded to 27 pixels.
  const double sx = window.cx != 0 ? std::fabs(static_cast<double>(viewport.cx) / window.cx) : 1.0;
  const double sy = window.cy != 0 ? std::fabs(static_cast<double>(viewport.cy) / window.cy) : 1.0;
  // The length of the transformed axis is used, so a quarter turn with a = 0 and b = 2 still
  // scales by 2.
  const double w = std::fabs(static_cast<double>(width)) * std::hypot(world.a, world.b) * sx;
  const double h = std::fabs(static_cast<double>(height)) * std::hypot(world.c, world.d) * sy;
  // A size of 0 makes PdfGdiStretchDIBitsKit draw the bitmap unreduced.
  if (!std::isfinite(w) || !std::isfinite(h)) return {0, 0};
  return {std::llround(std::min(w, 1.0e9)), std::llround(std::min(h, 1.0e9))};
}

// The bitmap as the kernel's top-down bitmap.
bool ToKernel(std::span<const uint8_t> bits, const PdfDib& dib, vd::dib::Dib* out) {
  const int32_t rows = std::abs(dib.height);
  const size_t stride = vd::dib::RowBytes(dib.width, dib.bitCount);
  if (stride == 0 || rows == 0 || bits.size() < stride * static_cast<size_t>(rows)) return false;
  out->width = dib.width;
  out->height = rows;
  out->bitCount = dib.bitCount;
  if (dib.bitCount <= 8) {
    // No stated colour count means the full table, 16 entries at 4 bits; the loop also stops at
    // the end of the palette supplied.
    const size_t entries = dib.colorsUsed != 0 ? dib.colorsUsed : size_t{1} << dib.bitCount;
    for (size_t i = 0; i < std::min<size_t>(entries, dib.palette.size()); ++i) {
      const uint32_t c = dib.palette[i];
      // Split lowest byte first: 0x00332211 is stored as 0x11, 0x22, 0x33, 0.
      out->palette.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0});
    }
  }
  out->bits.resize(stride * static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) {
    // A positive height lists the bottom row first.
    const int32_t from = dib.height < 0 ? r : rows - 1 - r;
    std::copy_n(bits.begin() + static_cast<ptrdiff_t>(stride) * from, stride,
                out->bits.begin() + static_cast<ptrdiff_t>(stride) * r);
  }
  return true;
}

}  // namespace

int PdfGdiStretchDIBitsResized(PdfRenderDc* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                               int64_t deviceWidth, int64_t deviceHeight, std::span<const uint8_t> bits,
                               const PdfDib& dib, uint32_t rop, bool averaged) {
  const int32_t rows = std::abs(dib.height);
  if (deviceWidth <= 0 || deviceHeight <= 0) return 0;
  // Reduced in the direction the destination is smaller, kept in the other.
  const auto tw = static_cast<int32_t>(std::min<int64_t>(deviceWidth, dib.width));
  const auto th = static_cast<int32_t>(std::min<int64_t>(deviceHeight, rows));
  vd::dib::Dib source, wide, reduced;
  if (!ToKernel(bits, dib, &source)) return 0;
  const vd::dib::Dib* from = &source;
  if (source.bitCount != 24) {
    if (vd::dib::ToBgr24(source, wide) != vd::dib::Status::Ok) return 0;
    from = &wide;
  }
  const vd::dib::Filter filter = averaged ? vd::dib::Filter::Area : vd::dib::Filter::Plain;
  if (vd::dib::Resize(*from, tw, th, filter, reduced) != vd::dib::Status::Ok) return 0;
  PdfDib out;
  out.width = reduced.width;
  // The negative height marks the rows as top-down, the order ToKernel put them in.
  out.height = -reduced.height;
  out.bitCount = 24;
  return dc->StretchDIBits(x, y, width, height, 0, 0, reduced.width, reduced.height, reduced.bits, out, rop);
}

int PdfGdiStretchDIBitsKit(PdfRenderDc* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           std::span<const uint8_t> bits, const PdfDib& dib, uint32_t rop) {
  const int32_t rows = std::abs(dib.height);
  const auto [dw, dh] = DeviceSize(dc, width, height);
  if (dw <= 0 || dh <= 0 || (dw >= dib.width && dh >= rows)) {
    return dc->StretchDIBits(x, y, width, height, 0, 0, dib.width, rows, bits, dib, rop);
  }
  // Success is reported as the bitmap's own row count, not the smaller number of reduced lines
  // drawn.
  return PdfGdiStretchDIBitsResized(dc, x, y, width, height, dw, dh, bits, dib, rop) > 0 ? rows : 0;
}

}  // namespace folvex
