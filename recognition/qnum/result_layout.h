// The two result layouts written at buffer + used of the caller's result
// block: layout 1, lines with their characters and candidates, and layout
// 2, laid-out text with spaces, blank lines, indents and font sizes.
#pragma once

#include "recognition/qnum/qnum_model.h"

namespace qnum {

// 0, 31689 (no line written) or 31699 (a line did not fit).
int WriteLayout1(const Page& page, QnumResult& result);

// Spaces before characters and blank lines after lines, from the lines as
// a whole; run after the code corrections.
void AnalyseTextLayout(Page& page);
// 0, 31689 or 31699.
int WriteLayout2(Page& page, QnumResult& result);

}  // namespace qnum
