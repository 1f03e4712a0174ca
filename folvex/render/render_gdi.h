// The output-layer calls the spine makes where the transform mode matters:
// in the old mode a world transform is kept per drawing context by this
// layer instead of being set on the context.
#pragma once

#include <memory>
#include <span>

#include "folvex/render/render_context.h"
#include "folvex/render/render_dc.h"

namespace folvex {

bool PdfGdiSetWorldTransform(PdfRenderDc* dc, const PdfMatrix& m);
// The context's transform; in the old mode the one kept for it (identity
// when none).
bool PdfGdiGetWorldTransform(PdfRenderDc* dc, PdfMatrix* out);
// The transform kept for the context in the old mode; none otherwise.
bool PdfGdiOwnTransform(PdfRenderDc* dc, PdfMatrix* out);
// Drops the transform kept for the context.
void PdfGdiForgetXform(PdfRenderDc* dc);

// Sets origins and extents (not the mode), the old ones into old when given.
bool PdfGdiSetMapping(PdfRenderDc* dc, const PdfMapping& mapping, PdfMapping* old);
// The unit mapping the display variant draws in: MM_TEXT, origins 0,
// extents 1 × 1.
bool PdfGdiSetUnitMapping(PdfRenderDc* dc);
// Device pixels for a scope: origins 0 and extents 1 × 1 (the mode kept),
// the previous values back afterwards.
class PdfGdiUnitMappingScope {
 public:
  explicit PdfGdiUnitMappingScope(PdfRenderDc* dc) : dc_(dc) { PdfGdiSetMapping(dc, PdfMapping{}, &old_); }
  ~PdfGdiUnitMappingScope() { PdfGdiSetMapping(dc_, old_, nullptr); }
  PdfGdiUnitMappingScope(const PdfGdiUnitMappingScope&) = delete;
  PdfGdiUnitMappingScope& operator=(const PdfGdiUnitMappingScope&) = delete;
  const PdfMapping& old() const { return old_; }

 private:
  PdfRenderDc* dc_;
  PdfMapping old_;
};

// The caller's mapping (its mode too).
bool PdfGdiSetCallerMapping(PdfRenderDc* dc, const PdfMapping& mapping);
// The mapping shading patterns are drawn under: the context's own while it
// is not MM_TEXT (nested content, printers, text), else callerMapping (which
// the display variant has set aside).
PdfMapping PdfGdiDrawingMapping(PdfRenderDc* dc, const PdfMapping& callerMapping);
// Window extent in points (× 20 logical units).
bool PdfGdiSetWindowExt(PdfRenderDc* dc, int32_t cx, int32_t cy, PdfSize* old);
int PdfGdiIntersectClipRect(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The clip box in device pixels: taken under origins 0, extents 1 × 1 and
// the identity transform, which are then put back.
int PdfGdiDeviceClipBox(PdfRenderDc* dc, PdfRect* out);
// The device pixels logical corners cover under the context's current
// world transform and mapping, a pixel wider on every side (for the
// rounding of blits' edges), within its clip. False when nothing of them
// shows or they cannot be mapped.
bool PdfGdiDeviceBoundsInClip(PdfRenderDc* dc, std::span<PdfPoint> corners, PdfRect* out);
// A memory context for dc: anisotropic, window extent 100 × 100 points
// (2000 × 2000 logical units) on a viewport of 100 × 100 pixels, advanced
// graphics, transparent background. None when it cannot be set up.
std::unique_ptr<PdfRenderDc> PdfGdiCreateMemoryDC(PdfRenderDc* dc);
}  // namespace folvex
