// The form fields of copied pages join the target's form: the top-level
// fields above the copied widgets are listed in the target's /AcroForm
// /Fields (a form is made, from the source's, when the target has none).
#pragma once

#include <cstdint>
#include <string>

#include "folvex/com/page_copy.h"

namespace folvex {

struct PdfFormMerge {
  bool active = false;
  int32_t form = 0;       // the target's form object (new when it had none or had it in place)
  bool newObject = false;
};

// Stages the merge in copy after the pages are copied (nothing when no
// copied annotation belongs to a field). 0, or the copy's failure.
int PdfFormMergeStage(PdfCopyContext* copy, PdfFormMerge* merge);

// Points the target's catalog at the form when it is a new object.
void PdfFormMergeCommit(const PdfFormMerge& merge, PdfDocument* target);

}  // namespace folvex
