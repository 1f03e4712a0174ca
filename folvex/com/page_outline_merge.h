// Bringing a source's bookmarks along with inserted pages: the source's
// outline items, copied with the pages (their destinations follow the page
// mapping), hang under one new last top-level item of the target titled
// "(" + the source's file name + ")".
#pragma once

#include <cstdint>
#include <string>

#include "folvex/com/page_copy.h"

namespace folvex {

// What the merge changes in the target, staged until the commit.
struct PdfOutlineMerge {
  bool active = false;
  int32_t root = 0;         // the target's outline root (new when it had none)
  bool newRoot = false;
  std::string rootText;     // its new dictionary
  int32_t lastItem = 0;     // the target's old last top-level item, 0 when none
  std::string lastItemText; // with /Next naming the new item
};

// The new item's title: the file name after the last '/' as a literal
// string, with '(' ')' and '\' escaped.
std::string PdfOutlineMergeTitle(std::string_view path);

// Stages the merge in copy (nothing when the source has no outline). 0, or
// the copy's failure.
int PdfOutlineMergeStage(PdfCopyContext* copy, PdfOutlineMerge* merge);

// Points the target's catalog and outline at what was staged; cannot fail
// (room was made while staging).
void PdfOutlineMergeCommit(PdfOutlineMerge* merge, PdfDocument* target);

}  // namespace folvex
