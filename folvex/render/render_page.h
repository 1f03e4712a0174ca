// Drawing one loaded page onto a drawing context whose logical unit is
// 1/20 point: the device's capabilities and the caller's mapping go into a
// fresh drawing record, and the printer or display set-up draws the content.
#pragma once

#include <cstdint>
#include <span>

#include "folvex/render/render_context.h"

namespace folvex {

struct PdfRenderAnnot;

inline constexpr int kPdfRenderCancelled = -10000;

// The page and what its acquire loaded (resources, content streams); the
// caller holds the page acquired for the call. registry (the document's
// embedded fonts, may be null) prepares the page's fonts for the drawing;
// on printers they stay pinned until the pages are unregistered.
// 0; 5 for a null page or context; -10000 when cancelled; -108 when the
// content asks more work than one drawing may do (limits::kMaxDraw...);
// else the content drawing's status; -2011 when the page was drawn without
// an image it has no decoder for (JPEG 2000). flags: bit 0 and bit 29 are
// kept for the painting.
// paint null draws with the production painting routines (PdfRenderPainter).
// The context is put into the advanced graphics mode for the drawing (images
// and patterns are placed through world transforms) and given its previous
// mode back afterwards. annots (the page's, read by the caller) are drawn
// after the content when it was drawn whole (status 0).
int PdfRenderPage(const PdfPage* page, const PdfPageContent* content, PdfRenderDc* dc, PdfRenderPaint* paint,
                  int32_t zoom, int32_t flags, const PdfCancelToken* cancel, PdfFontRegistry* registry = nullptr,
                  std::span<const PdfRenderAnnot* const> annots = {});

// Sets a mapping for zoom (percent; 100 draws a point as a device unit), clips
// to the device rectangle and draws. 0 (also for a page drawn without an
// image it has no decoder for); -1000 window extent, -1001 viewport extent,
// -1002 viewport origin, -1005 clip refused; else PdfRenderPage's.
int PdfRenderPageZoomed(const PdfPage* page, const PdfPageContent* content, PdfRenderDc* dc, PdfRenderPaint* paint,
                        bool forgetTransform, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t originX, int32_t originY, float zoom, int32_t flags,
                        std::span<const PdfRenderAnnot* const> annots = {});

int PdfRenderControlBit29(int32_t flags);

// The capabilities a drawing reads from its context.
PdfDeviceCaps PdfRenderDeviceCaps(PdfRenderDc* dc);

}  // namespace folvex
