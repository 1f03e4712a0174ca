// The annotations of a source page laid over several destination pages.
// An annotation belongs to one page, so each further page gets copies of
// its own, made from the first page's copies: the annotations its /Annots
// lists and those they reach (pop-ups, the notes they reply to, the
// annotations their actions play), with the actions that lead to another
// copied annotation, so that a screen's rendition plays the screen on the
// same page. A widget's copies are widgets of the same field: they join
// its /Kids; a widget that is its own field is first split into a field
// and its widget. What the copies draw with and the other actions stay
// shared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/com/page_copy.h"

namespace folvex {

class PdfOverlayAnnotCopies {
 public:
  // annots: the inside of the first page's new /Annots array (copies in
  // the target's numbering, after Finish); form: the target form's object
  // staged by the form merge, 0 without one.
  PdfOverlayAnnotCopies(PdfCopyContext* copy, std::string_view annots, int32_t form);

  // Stages page's own copies (page: its object number); the inside of its
  // new array in *array. 0, or the copy's failure.
  int CopyFor(int32_t page, std::string* array);

 private:
  // Splits a widget that is its own field into a field and the widget;
  // the field's number, or 0 when that cannot be done.
  int32_t SplitField(int32_t widget, std::string* text);

  PdfCopyContext* copy_;
  int32_t form_;
  std::vector<int32_t> listed_;                          // in the page's array, in order
  std::vector<std::pair<int32_t, std::string>> objects_;  // first copy's number, its text
  std::vector<std::pair<int32_t, int32_t>> fields_;       // widget, the field whose /Kids lists it
};

}  // namespace folvex
