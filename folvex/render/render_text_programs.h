// Embedded font programs kept decoded between drawings: every drawing of a
// page prepares its fonts afresh, and decoding a program and opening it
// with FreeType for each page was a large part of drawing a text page (and
// most of a thumbnail's). A program is found again by its document and its
// stream exactly as stored (filters, parameters and bytes), so a program
// is never taken for another one; the bytes kept are bounded, and a
// document's programs go once the document has gone.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "folvex/resources/res_freetype.h"

namespace folvex {

struct PdfFont;
struct PdfStream;

struct PdfEmbeddedProgram {
  std::unique_ptr<PdfFtFace> face;  // holds the decoded program (face->bytes())
  std::mutex lock;                  // the face answers one thread at a time
};

// The program stored in stream, a stream of font's document: the one kept
// when it was decoded before, else decode(&program)'s (its status 0, or
// damaged data decoded as far as it went) opened by FreeType and kept.
// Null when it does not decode or FreeType refuses it.
std::shared_ptr<PdfEmbeddedProgram> PdfKeptEmbeddedProgram(const PdfFont& font, const PdfStream& stream,
                                                           const std::function<int(std::string*)>& decode);

}  // namespace folvex
