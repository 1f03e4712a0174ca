// The OCR text layer: every word as invisible text (render mode 3) laid
// over its box on the page image, so that the page can be searched and its
// text copied while it looks exactly like the scan. The words use one
// font per file: a Type 0 font whose two-byte codes are UTF-16 units and
// whose ToUnicode map gives them back, so any language's text extracts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filters/pageengine/ocr_words.h"
#include "filters/pageengine/pdf_file_writer.h"

namespace vd::pageengine {

// Resource name of the text layer's font on each page.
inline constexpr const char* kTextFontName = "/VdOcr";

// Writes the font objects; the number of the Type 0 font, 0 on failure.
std::uint32_t WriteTextLayerFont(PdfFileWriter& writer);

// Content-stream operators for the words. `points_per_pixel` = 72 / dpi of
// the picture the words were read from; `page_height` in points.
std::string TextLayerContent(const std::vector<OcrWord>& words, double points_per_pixel, double page_height);

}  // namespace vd::pageengine
