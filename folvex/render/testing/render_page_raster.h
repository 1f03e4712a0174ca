// Whole pages as pixels: drawn by PdfRenderPage on the platform's drawing
// context (a screen or a raster printer), and by pdftoppm and Ghostscript
// without antialiasing, with the comparisons the page checks make.
#pragma once

#include <cstdint>
#include <string>

#include "folvex/render/render_paint.h"
#include "folvex/render/testing/render_raster.h"
#include "folvex/render/testing/render_test_page.h"

namespace folvex::testing {

// A screen, a colour raster printer, or a raster printer that says it has
// one bit a pixel (its pixels are still kept in colour).
enum class TestDevice { kScreen, kRasterPrinter, kMonochromePrinter };

// The page's visible box (rotated as shown) at dpi, drawn through paint
// (null: the production painting) with the caller's control flags. status
// gets PdfRenderPage's result.
Raster DrawPageRaster(const OpenedTestPage& opened, int dpi, TestDevice device = TestDevice::kScreen,
                      PdfRenderPaint* paint = nullptr, int* status = nullptr, int32_t controlFlags = 0);

// The first page of the file by pdftoppm -aa no -aaVector no, and by
// Ghostscript with one bit of alpha for text and graphics; empty when the
// tool fails.
Raster PdftoppmRaster(const std::string& pdfPath, int dpi);
Raster GhostscriptRaster(const std::string& pdfPath, int dpi);

// The share of pixels off by more than channelTolerance in a channel,
// pixels within one pixel of an edge of the reference left out; 1 when the
// sizes differ.
double WrongShare(const Raster& ours, const Raster& ref, int channelTolerance);
// The mean of |ours - reference| over every channel of every pixel.
double MeanDifference(const Raster& ours, const Raster& ref);

}  // namespace folvex::testing
