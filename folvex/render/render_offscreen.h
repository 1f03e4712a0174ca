// A blank bitmap of the target's kind in a memory context of its own (its
// logical units are its pixels), for drawings that go through a copy before
// they reach the page.
#pragma once

#include <cstdint>

#include "folvex/render/render_tile_bitmap.h"

namespace folvex {

// out holds a w x h bitmap compatible with target, selected into a memory
// context made for target. False when either cannot be made.
bool PdfOffscreenMake(PdfTileBitmap* out, PdfRenderDc* target, int32_t w, int32_t h);

}  // namespace folvex
