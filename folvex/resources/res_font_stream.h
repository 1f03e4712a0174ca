// The streams a font's reading decodes (its embedded CMap and the one that
// builds on, its ToUnicode stream). A page's fonts are read again whenever
// the page is dropped and read again, so each such object is charged to
// the document's decode budget once, in the file's record of decodings,
// never on every reading.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "folvex/cos/filters/pdf_stream.h"

namespace folvex {

class PdfDrawDecodes;

// Decodes stream, object number of the file, and gives parse the
// decoder's status and what it decoded (also what a damaged stream gave
// before the damage); returns what parse returns. Charged to record (null:
// nothing charged) the first time the object is decoded; one whose
// decoding gave nothing is not decoded again, and one refused once the
// budget was spent stays refused: kPdfNoMemory then, parse is not called.
int PdfFontStreamRead(PdfDrawDecodes* record, int32_t number, const PdfStream& stream,
                      const std::function<int(int status, std::string_view decoded)>& parse);

}  // namespace folvex
