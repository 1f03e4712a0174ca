// What an annotation, or a form field, becomes when a page holding it is
// copied into another document. The copy keeps every key of its source but
// those that tie it to what stays behind:
// - its place in the source's structure tree (/StructParent) and optional
//   content (/OC), which do not come along, and its /Rotate;
// - /P names the page the copy is listed on;
// - a pop-up and the annotation it belongs to keep their link only when
//   both come along with the pages copied;
// - a widget's action goes when the target gets no form to run it in;
// - a field keeps only the values of its kind: a signature's value (a
//   signature over the other file's bytes, invalid here) goes, as do a
//   push button's value and options, and options, first shown item and
//   length on kinds that have none of them.
// Texts are in the source's numbering; the copy context renumbers them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvex {

struct PdfAnnotCopyPlace {
  int32_t page = 0;           // the source page whose /Annots lists it; 0 when reached otherwise
  bool targetHasForm = true;  // the target has, or is given, an interactive form
};

struct PdfRecordCopy {
  std::string text;  // the copy's dictionary
  // Keys that keep their value only when the annotation it names is copied
  // anyway (for a page of the run, or as a reply another copy names).
  std::vector<std::string> weakKeys;
};

// An annotation dictionary: /Type /Annot, or a /Rect with a /Subtype (of
// any name: subtypes outside the table are annotations too).
bool PdfIsAnnotation(std::string_view dict);

// The copy of an annotation dictionary (a widget with its field keys too).
PdfRecordCopy PdfAnnotCopy(std::string_view annot, const PdfAnnotCopyPlace& place);

// The copy of a form field that is no widget (a parent of widgets); the
// text unchanged for a dictionary without /FT.
std::string PdfFieldCopy(std::string_view field);

}  // namespace folvex
