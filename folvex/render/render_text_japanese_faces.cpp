/*
 * Finds the face for a PDF font name by scanning a constant table from the top, so the first of
 * several equal names wins.
 */
#include "folvex/render/render_text_japanese_faces.h"

namespace folvex {
namespace {

constexpr PdfJapaneseFace kFaces[] = {
#include "folvex/render/render_text_japanese_faces.inc"
};

}  // namespace

std::span<const PdfJapaneseFace> PdfJapaneseFaceTable() { return kFaces; }

std::optional<std::string_view> PdfFontJapaneseFaceMap(std::string_view name) {
  for (const PdfJapaneseFace& row : kFaces) {
    if (row.pdfName == name) return row.face;
  }
  return std::nullopt;
}

}  // namespace folvex
