// A page area copied to the clipboard. The clipboard belongs to whoever
// runs a display: the program gives the renderer a sink that takes the
// finished image (render_clipboard_qt.h is the one over Qt). Without a sink
// a copy is refused, so the library works without any display.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "folvex/render/render_page_bitmap.h"

namespace folvex {

struct PdfPage;
struct PdfPageContent;
struct PdfRenderAnnot;

// Statuses of a copy: no display (also: no sink), and the clipboard's own
// refusals.
inline constexpr int kPdfClipNoDisplay = -901;
inline constexpr int kPdfClipCannotOpen = -902;
inline constexpr int kPdfClipCannotClose = -903;
inline constexpr int kPdfClipCannotEmpty = -904;
inline constexpr int kPdfClipRefused = -905;
inline constexpr int kPdfClipNoBitmap = -1;

class PdfClipboardSink {
 public:
  virtual ~PdfClipboardSink() = default;
  // Puts image on the clipboard in place of what was there: 0, or one of
  // the statuses above.
  virtual int Put(const PdfRgbImage& image) = 0;
};

// The process's sink; null takes it away.
void PdfSetClipboardSink(std::shared_ptr<PdfClipboardSink> sink);

// An area in device pixels of the page at the zoom (16-bit values, as the
// callers pass them; either corner may come first).
struct PdfClipArea {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// The area of the page at zoom (percent), the page placed with its origin
// at (scrollX, -scrollY) as in the view, its annotations (annots) drawn
// after its content; white where the page does not reach. 0; -1 when the
// area gives no bitmap; else the drawing's status.
int PdfRenderArea(const PdfPage* page, const PdfPageContent* content, const PdfClipArea& area, int16_t scrollX,
                  int16_t scrollY, int16_t zoom, PdfRgbImage* out, std::span<const PdfRenderAnnot* const> annots = {});

// PdfRenderArea's image handed to the sink. -901 without a sink (nothing
// is drawn); else PdfRenderArea's failure or the sink's status.
int PdfRenderToClipboard(const PdfPage* page, const PdfPageContent* content, const PdfClipArea& area,
                         int16_t scrollX, int16_t scrollY, int16_t zoom,
                         std::span<const PdfRenderAnnot* const> annots = {});

}  // namespace folvex
