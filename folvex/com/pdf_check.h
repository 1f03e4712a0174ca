// The support check: whether the document-level entries and a run of
// pages use only what this library handles. It reads the records the page
// loader and the resource readers built, changes nothing, and gives 0 or
// the code of the first feature it finds unsupported.
#pragma once

#include <cstdint>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"

namespace folvex {

enum PdfSupportStatus : int {
  kPdfUnsupportedWebCapture = -3070,
  kPdfUnsupportedPostScript = -3080,
  kPdfUnsupportedType1 = -3140,
  kPdfUnsupportedType3 = -3150,
  kPdfUnsupportedMMType1 = -3151,
  kPdfUnsupportedLzw = -3160,
  kPdfUnsupportedSignature = -3180,
  kPdfUnsupportedVersion = -3210,
  kPdfUnsupportedHalftone = -3230,
  kPdfUnsupportedTransfer = -3240,
  kPdfUnsupportedStrokeAdjust = -3250,
  kPdfUnsupportedNestedForms = -3256,
  kPdfUnsupportedCMap = -3257,
  kPdfUnsupportedBorderEffect = -3258,
  kPdfUnsupportedOverprint = -3260,
  kPdfUnsupportedShading = -3261,
  kPdfUnsupportedCmykImage = -3262,
  kPdfUnsupportedCreator = -3263,
  kPdfUnsupportedFilter = -3265,
  kPdfUnsupportedPredictor16 = -3266,
  kPdfUnsupportedOptionalContent = -3267,
  kPdfUnsupported16BitImage = -3268,
  kPdfUnsupportedAnnotation = -3269,
  kPdfUnsupportedOther = -3297,
};

// Checks the document and pages first .. first + count - 1 (count -1: every
// page). A header version at or above versionLimit is refused. 0; -112 no
// document; -113 no page list; -406 bad range; a code above. A page that
// fails to load is passed over.
int PdfDocCheckSupport(PdfDocument* doc, PdfPageCache* pages, int32_t first, int32_t count, float versionLimit);

}  // namespace folvex
