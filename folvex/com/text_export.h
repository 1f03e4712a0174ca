// GetText: the text of a run of pages written to "<path>.txt" as UTF-16LE
// without a byte-order mark, "\r\n" as 0D 00 0A 00 where the text moves to
// a new line, a page's stored text first when its private data says so,
// and overprinted duplicates (simulated bold) written once. The file is
// written under a temporary name in the target's folder and renamed when
// complete; any failure leaves no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"

namespace folvex {

inline constexpr int kPdfTextPagesSkipped = -5000;  // a page asked not to be searched
inline constexpr int kPdfTextNotPermitted = -9007;

// The text of one page's content, as UTF-16LE bytes appended to out (its
// stored text first for search flag 2). 0, or the status of a content
// stream that does not decode.
int PdfTextExtractPage(const PdfPageContent& content, std::string* out);

// Writes pages first .. first + count - 1 (count -1: all) of doc to
// path + ".txt". 0; kPdfTextPagesSkipped when a page with search flag 1
// was left out (the file stays); 5 for an empty path or one ending in "/"
// or a blank; -112 no document; -9007 copying not permitted; -113 no page
// list; -406 bad range; a file status (PdfErrnoToCode); a page's status.
int PdfDocGetText(PdfDocument* doc, PdfPageCache* pages, std::string_view path, int32_t first, int32_t count);

}  // namespace folvex
