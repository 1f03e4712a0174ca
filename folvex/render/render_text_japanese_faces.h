// The faces Japanese Windows installs its PostScript-named fonts as: a PDF
// naming MS-PGothic or HGGothicE is drawn with the face a Japanese system
// offers under that font's own name.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace folvex {

struct PdfJapaneseFace {
  std::string_view pdfName;
  std::string_view face;  // UTF-8
};

// Every row of the table, in its search order.
std::span<const PdfJapaneseFace> PdfJapaneseFaceTable();

// The face of the row whose PDF name equals name exactly; none when no row
// does.
std::optional<std::string_view> PdfFontJapaneseFaceMap(std::string_view name);

}  // namespace folvex
