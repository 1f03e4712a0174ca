// Helpers of the engine's and the filter's tests: pictures read back from
// the Debian tools' PNM output, what pdfinfo and qpdf say of a file, and
// generated pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/test_folder.h"

namespace vd::pageengine::testing {

using ScratchDir = vd::test::ScratchFolder;

// A PBM (P4), PGM (P5) or PPM (P6) picture; pixels unpacked to one byte a
// sample (PBM: 1 black, 0 white).
struct Pnm {
  std::uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<std::uint8_t> samples;
};
Pnm ReadPnm(const std::string& path);

// Renders page `page` (1-based) of a PDF with pdftoppm at `dpi`; `mode` is
// "-mono", "-gray" or "" (colour). Empty picture on failure.
Pnm RenderPage(const std::string& pdf, int page, int dpi, const std::string& mode, const ScratchDir& dir);

// A bilevel page read back pixel for pixel: the renderer smooths images it
// draws at their own size, but draws them sharp when it enlarges four
// times or more, so the page is rendered at four times `dpi` and the middle
// of every 4 x 4 block taken (1 black, 0 white). `width` x `height` is the
// page's own size in pixels (the rendering may round its sides).
Pnm RenderBilevelExact(const std::string& pdf, int page, int dpi, std::uint32_t width, std::uint32_t height,
                       const ScratchDir& dir);

// Creator and Producer of a PDF as pdfinfo reads them.
struct PdfMeta {
  std::string creator, producer;
  int pages = 0;
};
PdfMeta ReadMeta(const std::string& pdf);

// The suite's edit rule: Creator begins "DIRURO" or "Diruro", or Producer
// begins "Dozor Ezedirivuvor".
bool PassesEditGate(const PdfMeta& meta);

// A file the engine completed with its own creator texts: qpdf finds no
// fault, it has `pages` pages, and the suite's editors accept it.
void ExpectWholePdf(const std::string& pdf, int pages);

// Generated pages: bilevel with 1 black (packed, high bit first), grey with
// 0 black, colour in blue-green-red order; shapes and noise so that coding
// errors show.
std::vector<std::uint8_t> BilevelPage(std::uint32_t width, std::uint32_t length, std::uint32_t seed);
std::vector<std::uint8_t> GreyPage(std::uint32_t width, std::uint32_t length);
std::vector<std::uint8_t> ColourPage(std::uint32_t width, std::uint32_t length);

// A page of text drawn by ImageMagick in Liberation Sans (a listed
// dependency), as 8-bit grey (0 black).
std::vector<std::uint8_t> TextPage(const std::vector<std::string>& lines, std::uint32_t width,
                                   std::uint32_t length, const ScratchDir& dir);

// Mean absolute difference of two equally sized sample lists; -1 when
// their sizes differ.
double MeanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace vd::pageengine::testing
