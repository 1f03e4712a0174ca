// Smooth shadings painted with the drawing context's own primitives: solid
// polygons and ellipses, one colour each, in the drawing space of path
// units (user space × 10000) that the page transform maps onto the page.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "folvex/render/render_context.h"

namespace folvex {

struct PdfShading;

// Band counts over a parameter range of [0, 1].
inline constexpr int kAxialBands = 250, kRadialRings = 167;

// Paints the shading into drawDc; target is the page's context (the same
// or the one an offscreen drawing is copied to: its clip then keeps only
// what is painted). A missing or unusable shading paints nothing.
void PdfShadeDraw(PdfRenderDc* target, PdfRenderDc* drawDc, const PdfMatrix& ctm, int rotation, float pageWidth,
                  float pageHeight, const PdfShading& shading, PdfRenderContext* ctx);

// The colour of components in the shading's colour space (any family).
uint32_t PdfShadeComponentsToColorref(const PdfShading& shading, std::span<const float> components);
// The components the shading's functions give for the inputs (one function
// giving all, or one per component, clamped to 0..1); false when none come.
bool PdfShadeComponents(const PdfShading& shading, std::span<const float> in, std::vector<float>* components,
                        uint64_t* budget);
// The colour of parameter t: every function of the shading evaluated (one
// giving all components, or one per component); false when none gives one.
bool PdfShadeColorAt(const PdfShading& shading, float t, uint32_t* color);

}  // namespace folvex
