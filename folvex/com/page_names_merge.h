// Bringing a source's name trees along with inserted pages: the entries of
// its named destinations, named pages and templates, web-capture sets,
// scripts and named appearances join the target's trees, so that links and
// bookmarks of the copied pages that name a destination find it. Every
// value is copied with the pages (pages follow the page mapping). Each tree
// stays sorted with unique keys: a source key the target uses already for
// another value is given a new name, and the copied links, bookmarks and
// actions that named the old one name the new one.
#pragma once

#include <cstdint>

#include "folvex/com/page_copy.h"

namespace folvex {

struct PdfNamesMerge {
  bool active = false;
  int32_t names = 0;       // the target's /Names dictionary object
  bool newObject = false;  // made by the merge (the catalog is pointed at it)
};

// Stages the merge in copy (nothing when the source has no name tree). 0,
// or the copy's failure.
int PdfNamesMergeStage(PdfCopyContext* copy, PdfNamesMerge* merge);

// Points the target's catalog at a new /Names object; cannot fail (room was
// made while staging).
void PdfNamesMergeCommit(const PdfNamesMerge& merge, PdfDocument* target);

}  // namespace folvex
