// Inline images ("BI" dictionary "ID" data "EI" inside content): read into
// the same image record as image XObjects, their data measured so that bytes
// "EI" inside the data do not end it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "folvex/cos/image/image_records.h"
#include "folvex/cos/page/page_resources.h"

namespace folvex {

struct PdfFile;

// Reads the inline image whose dictionary begins at text (just after "BI").
// A colour space given by name is looked up in resources (may be null). The
// end of the data: for unfiltered data, the length its width, height, depth
// and colours give, when "EI" follows it; otherwise the first "EI" that
// follows white space and is followed by white space (or the end) and then
// content that reads as operands and a known operator. Returns the bytes
// consumed up to and including "EI" and the white space after it; 0 when no
// end is found (image is then cleared: the rest of the content is data).
// A colour space given in place: a device name, an Indexed array over a
// device base, or a name of the resources' colour-space table (resources
// may be null). Null when it is none of these.
std::shared_ptr<PdfColorSpace> PdfResInlineColorSpace(std::string_view value, const PdfResources* resources);

size_t PdfImageReadInline(std::string_view text, const PdfResources* resources, PdfFile* file, PdfImage* image);

}  // namespace folvex
