// Writing one object kept as it was read (its value text and stream data)
// into a new file: references mapped to their new numbers, strings and
// data encrypted for the output, /Length set to the bytes written.
#pragma once

#include <string>
#include <string_view>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/save/renumber.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;
class PdfWriter;

// Writes object as the object numbered ref of out. 0, 1 when memory runs
// out, or the writer's status.
int PdfWriteKeptObject(const PdfPassThroughObject& object, const PdfObjRef& ref, const PdfRenumberMap& map,
                       PdfFile* out, PdfWriter* writer);
// The same for an object whose references stay as they are (an object
// appended to its own file).
int PdfWriteObjectInPlace(const PdfPassThroughObject& object, const PdfObjRef& ref, PdfFile* out, PdfWriter* writer);

// Writes "N G obj null endobj": a number kept for an object that could not be read.
int PdfWriteNullObject(const PdfObjRef& ref, PdfFile* out, PdfWriter* writer);

}  // namespace folvex
