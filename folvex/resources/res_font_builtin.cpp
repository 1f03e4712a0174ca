// The fonts a form gives its fields: standard Type 1 fonts and the two
// Japanese CID fonts, made in memory and entered in the document's store.
#include "folvex/resources/res_font_builtin.h"

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/status.h"
#include "folvex/resources/res_font_data.h"

namespace folvex {
namespace {

// Makes font records in memory and hands them out as shared fonts. Both add calls look in the
// store by BaseFont and subtype and only on a miss fill a new record, number its parts, compose
// its objects into the document and enter the record in the store under the font's number. Found
// or new, the font then goes to the form's table. The file's size is the shared counter behind the
// numbers, and numbering has to come before composing and before the store entry.
constexpr std::string_view kJapaneseCMap = "-UniJIS-UCS2-H";

// The document's next free object number, advanced past it: neither
// defined by the file nor taken by an edit. 0 when the numbers are used up.
int32_t NextFreeNumber(PdfDocument* doc) {
  PdfFile* file = doc->file.get();
  // Object number 0 is never given out, so an empty file starts at 1. With size 8, object 8 taken
  // by an edit and 9 free, the loop stops at 9 and size becomes 10.
  int32_t number = std::max(file->size, 1);
  while (number <= limits::kMaxObjectNumber &&
         (PdfXrefGetEntry(file, number).type != kPdfXrefUndefined || doc->edits.count(number) != 0))
    ++number;
  if (number > limits::kMaxObjectNumber) return 0;
  // A number given out is not yet in the cross-reference table or the edits, since PdfFontMarkNew
  // puts the objects only after numbering all parts; without this step the next part would get the
  // same number.
  file->size = number + 1;
  return number;
}

bool GiveNumber(PdfObjRef* ref, PdfDocument* doc) {
  // A part that has a number keeps it, so marking a record again does not move its objects.
  if (ref->number > 0) return true;
  ref->number = NextFreeNumber(doc);
  ref->generation = 0;
  return ref->number > 0;
}

// Enters the form's font under its name unless the table holds it already.
void EnterInForm(PdfFormFontTable* form, PdfSharedResource* font, std::string_view resourceName) {
  if (form != nullptr && !form->HoldsFont(font)) form->AddDefaultResource(font, resourceName);
}

// Marks record new and enters it in store as a font of one use.
PdfSharedResource* Enter(std::unique_ptr<PdfResFontRecord> record, PdfDocument* doc, PdfResourceStore* store) {
  if (PdfFontMarkNew(record.get(), doc) != kPdfOk) return nullptr;
  const PdfObjRef ref = record->font.ref;
  return store->Acquire(ref.number, [&](PdfSharedResource* shared) {
    shared->ref = ref;
    shared->kind = kPdfResFont;
    shared->record = std::move(record);
  });
}

PdfFont* FontOf(PdfSharedResource* shared) {
  auto* record = shared != nullptr ? dynamic_cast<PdfResFontRecord*>(shared->record.get()) : nullptr;
  return record != nullptr ? &record->font : nullptr;
}

}  // namespace

PdfSharedResource* PdfFontFindByName(PdfResourceStore* store, std::string_view baseFont, uint32_t subtype) {
  if (store == nullptr) return nullptr;
  return store->FindIf([&](PdfSharedResource& shared) {
    const PdfFont* font = shared.kind == kPdfResFont ? FontOf(&shared) : nullptr;
    return font != nullptr && font->subtype == subtype && font->baseFont == baseFont;
  });
}

int PdfFontMarkNew(PdfResFontRecord* record, PdfDocument* doc) {
  if (record == nullptr || doc == nullptr || !doc->file) return kPdfBadArgument;
  PdfFont& font = record->font;
  bool ok = GiveNumber(&font.ref, doc);
  // The ok && chain stops the numbering at the first failure. With size 10 and nothing from 10 on
  // taken, a Type 0 font gets 10, its CIDFont 11 and the descriptor 12, leaving size 13.
  if (font.descriptor) ok = ok && GiveNumber(&font.descriptor->ref, doc);
  if (font.descendant) {
    ok = ok && GiveNumber(&font.descendant->ref, doc);
    if (font.descendant->descriptor) ok = ok && GiveNumber(&font.descendant->descriptor->ref, doc);
  }
  if (!ok) return kPdfBadArgument;
  // Composing leaves out parts without a number, so it waits until all have theirs; clearing first
  // keeps a second call from doubling the objects.
  record->objects.clear();
  for (PdfPassThroughObject& object : PdfFontComposeObjects(font)) {
    // In the file layer as well: what names the font reads it there, and
    // the incremental save writes it as the full one does.
    PdfDocPutObject(doc, object.ref.number, object.text, object.isStream, object.streamData);
    record->objects.push_back(std::move(object));
  }
  return kPdfOk;
}

PdfSharedResource* PdfFontAddStandard(PdfDocument* doc, PdfResourceStore* store, PdfFormFontTable* form,
                                      std::string_view baseFont, std::string_view resourceName) {
  if (doc == nullptr || store == nullptr || baseFont.empty()) return nullptr;
  PdfSharedResource* shared = PdfFontFindByName(store, baseFont, kPdfFontType1);
  if (shared == nullptr) {
    auto record = std::make_unique<PdfResFontRecord>();
    record->font.subtype = kPdfFontType1;
    record->font.baseFont.assign(baseFont);
    // The symbol fonts keep their built-in encodings.
    if (baseFont != "/ZapfDingbats" && baseFont != "/Symbol") record->font.encoding.name = "/WinAnsiEncoding";
    shared = Enter(std::move(record), doc, store);
    if (shared == nullptr) return nullptr;
  }
  // Runs for a found font too, since the store may hold one that this form has not entered yet. A
  // font the form holds keeps the name it was entered under, whatever resourceName says.
  EnterInForm(form, shared, resourceName);
  return shared;
}

namespace {

// The metrics of the two Japanese fonts' descriptors.
struct JapaneseMetrics {
  const char* fontName;
  // The initializers below are positional: cap height stands between ascent and descent, so 723,
  // 709, -241 is read in that order.
  float ascent, capHeight, descent;
  int32_t flags;
  float bbox[4];
  float stemV, xHeight;
  const char* panose;
};

constexpr JapaneseMetrics kHeiseiMin = {"/HeiseiMin-W3", 723, 709, -241, 6, {-123, -257, 1001, 910}, 69, 450,
                                        "<010502020400000000000000>"};
constexpr JapaneseMetrics kHeiseiKakuGo = {"/HeiseiKakuGo-W5", 752, 737, -221, 4, {-92, -250, 1010, 922}, 114, 553,
                                           "<0801020B0600000000000000>"};

void FillDescriptor(const JapaneseMetrics& m, PdfFontDescriptor* d) {
  d->fontName = m.fontName;
  d->ascent = m.ascent;
  d->capHeight = m.capHeight;
  d->descent = m.descent;
  d->flags = m.flags;
  d->fontBBox.assign(std::begin(m.bbox), std::end(m.bbox));
  d->italicAngle = 0;
  d->stemV = m.stemV;
  d->xHeight = m.xHeight;
  d->panose = m.panose;
}

}  // namespace

void PdfFontDescHeiseiMin(PdfFontDescriptor* d) { FillDescriptor(kHeiseiMin, d); }
void PdfFontDescHeiseiKakuGo(PdfFontDescriptor* d) { FillDescriptor(kHeiseiKakuGo, d); }

PdfSharedResource* PdfFontAddJapaneseCID(PdfDocument* doc, PdfResourceStore* store, PdfFormFontTable* form,
                                         std::string_view baseFont, std::string_view resourceName) {
  if (doc == nullptr || store == nullptr || baseFont.empty()) return nullptr;
  // "/HeiseiMin-W3" becomes "/HeiseiMin-W3-UniJIS-UCS2-H". The search and the new record share
  // this name; otherwise a second call would not find the first font.
  const std::string fullName = std::string(baseFont) + std::string(kJapaneseCMap);
  PdfSharedResource* shared = PdfFontFindByName(store, fullName, kPdfFontType0);
  if (shared == nullptr) {
    auto record = std::make_unique<PdfResFontRecord>();
    PdfFont& font = record->font;
    font.subtype = kPdfFontType0;
    font.baseFont = fullName;
    font.encoding.name = "/UniJIS-UCS2-H";
    font.descendant = std::make_unique<PdfCIDFont>();
    PdfCIDFont& cid = *font.descendant;
    cid.subtype = kPdfFontCIDType0;
    cid.baseFont.assign(baseFont);
    cid.registry = "(Adobe)";
    cid.ordering = "(Japan1)";
    cid.supplement = 2;
    cid.defaultWidth = 1000;
    // An empty dw2 means the key is absent, which PDF reads as 880 -1000, so the zeros are set
    // explicitly.
    cid.dw2 = {0, 0};
    const bool min = baseFont == "/HeiseiMin-W3";
    // Any other name is left with the default width of 1000 and no descriptor, so it takes two
    // object numbers instead of three.
    if (min || baseFont == "/HeiseiKakuGo-W5") {
      cid.w.assign(min ? PdfFontWidthsHeiseiMin() : PdfFontWidthsHeiseiKakuGo());
      PdfCIDWidthsParse(cid.w, &cid.widthRuns);
      cid.descriptor = std::make_unique<PdfFontDescriptor>();
      if (min) PdfFontDescHeiseiMin(cid.descriptor.get());
      else PdfFontDescHeiseiKakuGo(cid.descriptor.get());
    }
    shared = Enter(std::move(record), doc, store);
    if (shared == nullptr) return nullptr;
  }
  EnterInForm(form, shared, resourceName);
  return shared;
}

}  // namespace folvex
