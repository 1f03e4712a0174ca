// Filling in a form field: the field's /V takes the new value and each of
// its widgets a new normal appearance showing it (a check box or radio
// button its state instead). The objects changed and made become the
// document's edits: the records read them in place of the file's, a full
// save writes them under its numbering and an incremental update appends
// them under theirs. New objects take numbers above every number the file
// defines.
#pragma once

#include <span>
#include <string_view>

#include "folvex/structure/form.h"

namespace folvex {

// value is UTF-8: text for a text or choice field, the state name for a
// button. 0 (a signature field: 0 and nothing changed); -807 without a
// document or field; 1 when an object cannot be read.
int PdfFormSetFieldValue(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, std::string_view value);

inline constexpr int kPdfFormBadPage = -401;
inline constexpr int kPdfFormNoDocument = -602;
inline constexpr int kPdfFormOutsidePage = -804;
inline constexpr int kPdfFormBadType = -805;
inline constexpr int kPdfFormAddEmptyName = -816;
inline constexpr int kPdfFormUnknownFont = -810;
inline constexpr int kPdfFormButtonFont = -812;

// Adds a field of type ("text", "button", "combobox", "listbox",
// "checkbox", "radio button", "signature") named name on the page at index
// pageIndex, its rectangle given as the page is shown (left, top, right,
// bottom): the widget's /Rect follows the page's rotation and its
// appearance is turned with it (/MK /R). The page and the form list it; a
// document without a form gets one. number: the new field's object.
// -816 empty name, -602 no document, -805 unknown type, -401 no such
// page, -804 a rectangle outside the page (but for a signature).
int PdfFormAddField(PdfDocument* doc, std::string_view name, std::string_view type, int32_t pageIndex, double left,
                    double top, double right, double bottom, int32_t* number);

// Removes the field of that name (fully qualified, or a partial name) with
// every field and widget under it: off the pages, out of its parent's kids
// or the form's fields. -602 no document; the find's -806, -800, -801.
int PdfFormRemoveField(PdfDocument* doc, const PdfForm& form, std::string_view name);

// The other setters take the form as read after the last edit (read it
// again with PdfFormReadDocument), and draw a text or choice field anew.
// The font size of the field's /DA and of every field under it (0: auto);
// the /DA strings are rewritten whole. -809 for a size neither 0 nor
// within 4..144.
int PdfFormSetFieldSize(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, int32_t size);
// The font of the field's /DA and of every field under it: one of the
// sixteen form fonts by base name ("Helvetica", "HeiseiKakuGo-W5" ...),
// written under its resource name (/Helv, /KaGo ...). The two Japanese
// fonts show the value as UTF-16BE through a CID font, the others as
// Windows-1252. -810 for a font outside the sixteen; -812 for a check box
// or radio button given another font than ZapfDingbats.
int PdfFormSetFieldFontName(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, std::string_view base);
// The text colour of the field's /DA and of every field under it: space
// "G", "RGB" or "CMYK" with that many components from 0 to 1. -3 for "T",
// -4 for another space or too few components, -1 for a component below 0,
// -2 above 1.
int PdfFormSetFieldColor(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, std::string_view space,
                         std::span<const double> components);
// /Q: 0 left, 1 centre, 2 right.
int PdfFormSetFieldAlignment(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, int32_t quadding);
// The read-only flag of the field and every field under it.
int PdfFormSetFieldReadOnly(PdfDocument* doc, const PdfFormField& field, bool readOnly);

}  // namespace folvex
