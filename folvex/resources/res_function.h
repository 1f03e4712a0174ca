// PDF functions read into the function record the evaluation code uses.
// The objects a function is read from belong to the record that reads it
// (a colour space, shading, ExtGState or halftone) and are written with it.
#pragma once

#include <string_view>

#include "folvex/cos/image/image_records.h"
#include "folvex/resources/res_record.h"

namespace folvex {

// Reads the function given by value (an inline dictionary or a reference to
// a dictionary or stream) into function. depth is the nesting of stitching
// functions met on the way. False when the value is no function of types
// 0, 2, 3 or 4, names itself through its parts, nests too deep, or cannot
// be read; function is then left of kind none.
bool PdfResReadFunction(PdfResReader* reader, std::string_view value, PdfFunction* function, int depth = 0);

// A /Function value that may be one function or an array of them (shadings).
bool PdfResReadFunctions(PdfResReader* reader, std::string_view value, std::vector<PdfFunction>* functions);

}  // namespace folvex
