// The content-stream interpreter: walks one decoded content text token by
// token, keeps operands and the graphics state, and hands painting to the
// painting routines. Two variants share one body: the printer variant
// (raster printers and every nested drawing) and the display variant (the
// top-level content on other devices, which draws in a unit mapping and
// switches to the caller's mapping around text, XObjects and shadings).
#pragma once

#include <string_view>

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_operands.h"

namespace folvex {

struct PdfRenderContentArgs {
  PdfRenderRequest* request = nullptr;
  PdfGState* state = nullptr;
  PdfGStateStack* stack = nullptr;
  PdfRenderContext* ctx = nullptr;
  PdfPathBuffer* path = nullptr;
  PdfOperandStack* operands = nullptr;
  std::string_view text;
};

// Both return 0, the non-zero status of a text-showing routine (which ends
// the interpretation at once), or -6031 when the last shading failed to
// reach the device.
int PdfRenderContentA(const PdfRenderContentArgs& args);
int PdfRenderContentB(const PdfRenderContentArgs& args);

// Restores every state still saved on the args' stack as Q would (base
// matrix, brush, pen, pattern, font, the context's saved level), without the
// viewer refresh: content that ends inside q leaves nothing saved.
void PdfRenderRestoreAll(const PdfRenderContentArgs& args);

// Rendering-intent code of a name: 1 AbsoluteColorimetric,
// 2 RelativeColorimetric, 3 Perceptual, 4 Saturation, 0 other.
int32_t PdfColorIntentCode(std::string_view name);

// The effect of gs: what the state's ExtGState sets. -1 without one, else 0.
int PdfExtGStateApply(PdfGState* state);

}  // namespace folvex
