// Images drawn smaller than their pixels: a bitmap whose destination covers
// fewer device pixels than it has, in either direction, is first reduced to
// the destination's device size by averaging the pixels each device pixel
// covers, so fine detail turns into its mean colour instead of whichever
// pixels nearest sampling would pick.
#pragma once

#include <cstdint>
#include <span>

#include "folvex/render/render_dc.h"

namespace folvex {

// StretchDIBits of the whole bitmap onto the destination rectangle (logical
// units, under the context's world transform and mapping); the bitmap is
// reduced first where the destination is smaller on the device. The scan
// lines drawn, 0 when the context refuses (or the reduction fails).
int PdfGdiStretchDIBitsKit(PdfRenderDc* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           std::span<const uint8_t> bits, const PdfDib& dib, uint32_t rop);

// StretchDIBits of the whole bitmap reduced first to at most deviceWidth ×
// deviceHeight pixels (its own size where that is smaller), averaging the
// pixels each new one covers when averaged is set, else keeping the nearest
// one: the fallback for a bitmap the context refuses at full size. The scan
// lines of the reduced bitmap drawn, 0 on failure.
int PdfGdiStretchDIBitsResized(PdfRenderDc* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                               int64_t deviceWidth, int64_t deviceHeight, std::span<const uint8_t> bits,
                               const PdfDib& dib, uint32_t rop, bool averaged = true);

}  // namespace folvex
