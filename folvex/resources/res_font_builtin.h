// Fonts a form gives its fields without any font program: the standard
// Type 1 fonts by name, and two Japanese Type 0 fonts over Adobe-Japan1
// CIDFonts whose metrics are built in. A font is found among the document's
// shared fonts or made new, entered in the form's default resources and
// written with the next save.
#pragma once

#include <string>
#include <string_view>

#include "folvex/resources/res_font.h"

namespace folvex {

struct PdfDocument;

// The form's side of entering a font in its default resources (/DR): the
// form engine implements it over its form record. No form at all is a null
// pointer: the font is then made but entered nowhere.
class PdfFormFontTable {
 public:
  virtual ~PdfFormFontTable() = default;
  // True when the default resources' font table holds font already.
  virtual bool HoldsFont(const PdfSharedResource* font) const = 0;
  // Enters font under resourceName (with its "/") and marks the form
  // changed (PdfFormAddDefaultResource): 0 or the table's error. A form
  // without default resources does nothing and gives 0.
  virtual int AddDefaultResource(PdfSharedResource* font, std::string_view resourceName) = 0;
};

// The standard Type 1 font baseFont ("/Helvetica"): the one the document's
// store holds already, else a new one (use count 1, encoding
// "/WinAnsiEncoding" unless it is "/ZapfDingbats" or "/Symbol"). Entered in
// form's default resources under resourceName unless they hold it. Null for a
// missing document or store, or an empty name.
PdfSharedResource* PdfFontAddStandard(PdfDocument* doc, PdfResourceStore* store, PdfFormFontTable* form,
                                      std::string_view baseFont, std::string_view resourceName);

// The Type 0 font baseFont + "-UniJIS-UCS2-H" over the CIDFont baseFont
// ("/HeiseiMin-W3" or "/HeiseiKakuGo-W5" get their widths and descriptor;
// any other name neither), found or made and entered as above.
PdfSharedResource* PdfFontAddJapaneseCID(PdfDocument* doc, PdfResourceStore* store, PdfFormFontTable* form,
                                         std::string_view baseFont, std::string_view resourceName);

// The shared font of store whose BaseFont is baseFont exactly and whose
// subtype is subtype (newest first); no use is taken. Null when none.
PdfSharedResource* PdfFontFindByName(PdfResourceStore* store, std::string_view baseFont, uint32_t subtype);

// Gives every part of a font made in memory that has no object number yet
// the document's next free number (one neither the file nor an edit uses),
// writes its objects from the record and makes them objects of the
// document in memory (PdfDocPutObject), so that readers find them and
// every save, full or incremental, writes them. The caller holds
// doc->lock. kPdfOk or kPdfBadArgument.
int PdfFontMarkNew(PdfResFontRecord* font, PdfDocument* doc);

// The built-in descriptors of the two Japanese fonts.
void PdfFontDescHeiseiMin(PdfFontDescriptor* descriptor);
void PdfFontDescHeiseiKakuGo(PdfFontDescriptor* descriptor);

}  // namespace folvex
