/*
 * Searches a document for features the library does not support and returns the code of the first
 * one found, or 0. The entry point checks its arguments and the version, then runs the
 * document-wide rules once and the page rules on each page of the range that loads. The page rules
 * walk the resource tables, annotations, images and kept entries through small rule functions,
 * where 0 means go on and CHECK_RETURN hands any other value straight up. The order of the calls
 * therefore decides which code is reported when several features are present. doc->lock is taken
 * in short scopes and released before the next step that may take it.
 */
#include "folvex/com/pdf_check.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/com/content_scan.h"
#include "folvex/com/page_annots.h"
#include "folvex/cos/document/info.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_records.h"
#include "folvex/structure/record_graph.h"
#include "folvex/structure/struct_io.h"

namespace folvex {
namespace {

// CMaps and encodings whose text the library does not convert.
constexpr std::string_view kRefusedCMaps[] = {
    "/83pv-RKSJ-H",    "/90pv-RKSJ-H",    "/UniJIS-UTF16-H", "/UniJIS-UTF16-V", "/GB-EUC-H",       "/GB-EUC-V",
    "/GBpc-EUC-H",     "/GBpc-EUC-V",     "/GBK-EUC-H",      "/GBK-EUC-V",      "/GBKp-EUC-H",     "/GBKp-EUC-V",
    "/GBK2K-H",        "/GBK2K-V",        "/UniGB-UCS2-H",   "/UniGB-UCS2-V",   "/UniGB-UTF16-H",  "/UniGB-UTF16-V",
    "/B5pc-H",         "/B5pc-V",         "/HKscs-B5-H",     "/HKscs-B5-V",     "/ETen-B5-H",      "/ETen-B5-V",
    "/ETenms-B5-H",    "/ETenms-B5-V",    "/CNS-EUC-H",      "/CNS-EUC-V",      "/UniCNS-UCS2-H",  "/UniCNS-UCS2-V",
    "/UniCNS-UTF16-H", "/UniCNS-UTF16-V", "/KSC-EUC-H",      "/KSC-EUC-V",      "/KSCms-UHC-H",    "/KSCms-UHC-V",
    "/KSCms-UHC-HW-H", "/KSCms-UHC-HW-V", "/KSCpc-EUC-H",    "/UniKS-UCS2-H",   "/UniKS-UCS2-V",   "/UniKS-UTF16-H",
    "/UniKS-UTF16-V",
};

constexpr int32_t kBlendNormal = 2;
// Annotation compares some of these by order as well as for equality, so their values matter and
// not just that they differ.
constexpr int32_t kAnnotFreeText = 5, kAnnotLine = 7, kAnnotSquare = 8, kAnnotCircle = 9, kAnnotSquiggly = 16;
constexpr int32_t kAnnotPolygon = 18;

// The first non-zero status of the calls, in order.
#define CHECK_RETURN(call)              \
  do {                                  \
    if (const int s_ = (call); s_ != 0) \
      return s_;                        \
  } while (false)

// Missing resources, a missing table and an empty table all count as not having one.
bool HasTable(const PdfResources* resources, int32_t kind) {
  return resources != nullptr && resources->tables[kind] && !resources->tables[kind]->empty();
}

// The dictionary of a resource record's own object.
std::string_view OwnDict(const PdfResourceRecord* record) {
  // A null record gives a null cast and so an empty view. Otherwise the view points into the
  // record's own text and is valid only while the record lives and is unchanged.
  const auto* r = dynamic_cast<const PdfResRecord*>(record);
  return r != nullptr && !r->objects.empty() ? std::string_view(r->objects.front().text) : std::string_view();
}

// Calls check(record) for each entry of a table holding a Record; the
// first non-zero result.
template <typename Record, typename Check>
int EachOf(const PdfResources* resources, int32_t kind, Check check) {
  if (resources == nullptr || !resources->tables[kind]) return 0;
  for (const PdfResourceEntry& entry : *resources->tables[kind]) {
    // An entry with no record, or with one of another type, is passed over rather than reported.
    if (const auto* record = dynamic_cast<const Record*>(entry.record())) CHECK_RETURN(check(*record));
  }
  return 0;
}

// Refuses, in this order, a filter list that cannot be parsed, LZW anywhere in the chain, and
// 16-bit components in the parameters of a chain with Flate. The parameters are not looked at when
// the chain has no Flate.
int FilterRules(std::string_view filterCodes, const std::vector<std::unique_ptr<PdfFilterParms>>& parameters) {
  std::vector<int32_t> codes;
  if (!PdfFilterParseCodes(filterCodes, &codes)) return kPdfUnsupportedFilter;
  if (std::find(codes.begin(), codes.end(), kPdfFilterLzwCode) != codes.end()) return kPdfUnsupportedLzw;
  if (std::find(codes.begin(), codes.end(), kPdfFilterFlate) == codes.end()) return 0;
  for (const auto& p : parameters) {
    // An entry of parameters may be null, so it is tested before its kind is read.
    if (p && (p->kind == PdfFilterParms::kFlate || p->kind == PdfFilterParms::kLzw) &&
        p->flate.bitsPerComponent == 16)
      return kPdfUnsupportedPredictor16;
  }
  return 0;
}

// A null stream passes with 0, which lets callers hand over optional streams such as a font's
// toUnicode without testing them first.
int StreamRules(const PdfStream* stream) { return stream ? FilterRules(stream->filterCodes, stream->parameters) : 0; }

// Applies the same filter rules to an object known by its dictionary text. The caller holds the
// document's lock, since the parser is given the file.
int ObjectStreamRules(PdfFile* file, const PdfPassThroughObject& object) {
  if (!object.isStream) return 0;
  PdfStreamDictInfo info;
  PdfStreamParseDict(object.text, file, &info);
  return FilterRules(info.filterCodes, info.parameters);
}

int ColorSpaceRules(const PdfColorSpace* cs, int depth = 0) {
  // Bounds the recursion: the space first asked about is depth 0, levels 0 to 8 are examined, and
  // anything deeper passes with 0.
  if (cs == nullptr || depth > 8) return 0;
  switch (cs->family) {
    case kPdfCsICCBased: return StreamRules(cs->icc.stream.get());
    case kPdfCsSeparation: return cs->separation ? ColorSpaceRules(cs->separation->alternate.get(), depth + 1) : 0;
    case kPdfCsDeviceN:
      if (!cs->deviceN) return 0;
      for (const auto& [name, space] : cs->deviceN->colorantSpaces) CHECK_RETURN(ColorSpaceRules(space.get(), depth + 1));
      if (cs->deviceN->alternate && cs->deviceN->alternate->family == kPdfCsICCBased)
        return StreamRules(cs->deviceN->alternate->icc.stream.get());
      return 0;
    case kPdfCsIndexed:
      if (!cs->indexed) return 0;
      // The lookup table's stream comes before the base space, so its filter decides the code when
      // both would be refused.
      CHECK_RETURN(StreamRules(cs->indexed->lookup.get()));
      return ColorSpaceRules(cs->indexed->base.get(), depth + 1);
    case kPdfCsPattern: return ColorSpaceRules(cs->patternBase.get(), depth + 1);
    default: return 0;
  }
}

// Images in CMYK: the device space, an ICC profile of four components, or
// an Indexed space over either.
bool IsCmyk(const PdfColorSpace* cs) {
  if (cs == nullptr) return false;
  if (cs->family == kPdfCsIndexed) return cs->indexed && IsCmyk(cs->indexed->base.get());
  // A named alternate decides, and the component count is used only when there is none. A profile
  // with n 4 and no alternate is CMYK; one with n 4 and a DeviceRGB alternate is not.
  if (cs->family == kPdfCsICCBased)
    return cs->icc.alternateFamily == kPdfCsDeviceCMYK || (cs->icc.alternateFamily == kPdfCsNone && cs->icc.n == 4);
  return cs->family == kPdfCsDeviceCMYK;
}

int ExtGStateRules(const PdfExtGState& g) {
  // Features with a code of their own are tested before those that share kPdfUnsupportedOther, so
  // a state with both a halftone and a soft mask reports the halftone.
  if (g.halftone) return kPdfUnsupportedHalftone;
  for (const PdfFuncSlot* slot : {&g.blackGeneration, &g.blackGeneration2, &g.undercolor, &g.undercolor2,
                                  &g.transfer, &g.transfer2}) {
    if (!slot->functions.empty()) return kPdfUnsupportedTransfer;
  }
  // The flags are characters compared with an explicit 'y' or 'n', so a flag holding neither is
  // not reported.
  if (g.strokeAdjust == 'y') return kPdfUnsupportedStrokeAdjust;
  // Overprint is refused only with a mode above 0; switched on with mode 0 it passes.
  if ((g.overprintStroke == 'y' || g.overprintFill == 'y') && g.overprintMode > 0) return kPdfUnsupportedOverprint;
  // A soft mask of none, and below it an alpha written out as 1, change nothing in the drawing and
  // so pass.
  if (g.softMask && !g.softMask->none) return kPdfUnsupportedOther;
  if (g.strokeAlpha && *g.strokeAlpha != 1.0f) return kPdfUnsupportedOther;
  if (g.fillAlpha && *g.fillAlpha != 1.0f) return kPdfUnsupportedOther;
  if (g.alphaIsShape == 'y' || g.textKnockout == 'n') return kPdfUnsupportedOther;
  // The state may hold a list of blend modes, and only the first is compared.
  if (!g.blendModes.empty() && g.blendModes.front() != kBlendNormal) return kPdfUnsupportedOther;
  return 0;
}

int FontRules(const PdfFont& font) {
  // The CMap is tested before the subtype, so a Type 0 font with both a refused CMap and a
  // CIDFontType0 descendant reports the CMap. The names are compared with their leading slash, as
  // the table has them.
  for (const std::string& name : {font.encoding.name, font.encoding.cmapName}) {
    if (std::find(std::begin(kRefusedCMaps), std::end(kRefusedCMaps), name) != std::end(kRefusedCMaps))
      return kPdfUnsupportedCMap;
  }
  switch (font.subtype) {
    case kPdfFontType1: return kPdfUnsupportedType1;
    case kPdfFontType3: return kPdfUnsupportedType3;
    case kPdfFontMMType1: return kPdfUnsupportedMMType1;
    case kPdfFontType0:
      // A CIDFontType0 descendant has Type 1 style outlines, so it gets the same code as a Type 1
      // font.
      if (font.descendant && font.descendant->subtype == kPdfFontCIDType0) return kPdfUnsupportedType1;
      break;
    default: break;
  }
  // Fonts that get this far are judged by the filters of their streams: the descendant's font file
  // and CID map, then the font's own toUnicode and font file.
  if (font.descendant) {
    if (font.descendant->descriptor) CHECK_RETURN(StreamRules(font.descendant->descriptor->fontFile.get()));
    CHECK_RETURN(StreamRules(font.descendant->cidToGidMap.get()));
  }
  CHECK_RETURN(StreamRules(font.toUnicode.get()));
  return font.descriptor ? StreamRules(font.descriptor->fontFile.get()) : 0;
}

int ExtGStatesOf(const PdfResources* r) {
  return EachOf<PdfResExtGStateRecord>(r, kPdfResExtGState,
                                       [](const PdfResExtGStateRecord& g) { return ExtGStateRules(g.state); });
}

int FontsOf(const PdfResources* r) {
  return EachOf<PdfResFontRecord>(r, kPdfResFont, [](const PdfResFontRecord& f) { return FontRules(f.font); });
}

// A tiling pattern (type 1) is judged here by its shadings, graphics states and fonts; its colour
// spaces, images and own stream are checked later through TilingPatterns. Any other pattern is
// always refused, and its graphics state is tested first so that a code found there comes before
// the shading code.
int PatternRules(const PdfPattern& pattern) {
  if (pattern.type == 1) {
    if (HasTable(pattern.resources.get(), kPdfResShading)) return kPdfUnsupportedShading;
    CHECK_RETURN(ExtGStatesOf(pattern.resources.get()));
    return FontsOf(pattern.resources.get());
  }
  if (pattern.extGState != nullptr) {
    if (const auto* g = dynamic_cast<const PdfResExtGStateRecord*>(pattern.extGState->record.get()))
      CHECK_RETURN(ExtGStateRules(g->state));
  }
  return kPdfUnsupportedShading;  // a shading pattern paints its shading
}

int PatternsOf(const PdfResources* r) {
  return EachOf<PdfResPatternRecord>(r, kPdfResPattern,
                                     [](const PdfResPatternRecord& p) { return PatternRules(p.pattern); });
}

template <typename Check>
int TilingPatterns(const PdfResources* r, Check check) {
  return EachOf<PdfResPatternRecord>(r, kPdfResPattern, [&](const PdfResPatternRecord& p) {
    // Patterns of other types give 0 here without harm, because Page runs PatternsOf first and
    // that refuses them.
    return p.pattern.type == 1 ? check(p.pattern) : 0;
  });
}

// The rules of the form XObjects named in resources (an appearance's or a page's).
int FormRules(const PdfResFormRecord& record) {
  const PdfFormXObject& form = record.form;
  CHECK_RETURN(StreamRules(form.stream.get()));
  if (form.resources) {
    // A form inside a form is refused outright, so these rules need no recursion.
    if (HasTable(form.resources.get(), kPdfResForm)) return kPdfUnsupportedNestedForms;
    if (HasTable(form.resources.get(), kPdfResShading)) return kPdfUnsupportedShading;
    CHECK_RETURN(PatternsOf(form.resources.get()));
  }
  // Optional content comes last, so a form with both /OC and forms of its own reports the nested
  // forms.
  if (!PdfGraphValueOf(OwnDict(&record), "/OC").empty()) return kPdfUnsupportedOptionalContent;
  return 0;
}

// Alpha other than 1 in an annotation.
bool Translucent(const PdfAnnot& annot) {
  // No /CA means opaque. A value of 0.5 gives true; 1 and 1.0 give false.
  const std::string_view ca = com::AnnotEntry(annot, "/CA");
  return !ca.empty() && PdfLexStrReal(ca) != 1.0;
}

bool HasOc(const PdfAnnot& annot) { return !com::AnnotEntry(annot, "/OC").empty(); }

// An /IC that yields no numbers counts as having no interior colour.
bool InteriorColour(const PdfAnnot& annot) { return !com::NumbersOf(com::AnnotEntry(annot, "/IC")).empty(); }

// Runs the rules for one call of PdfDocCheckSupport. It borrows the document and the page cache,
// which must outlive it, and the content given to Page must stay held until Page returns.
class SupportCheck {
 public:
  SupportCheck(PdfDocument* doc, PdfPageCache* pages) : doc_(doc), pages_(pages) {}

  // The entries of the catalog, resolved through the file.
  std::string CatalogValue(std::string_view key) {
    for (const PdfCatalogEntry& entry : doc_->catalog->kept) {
      if (entry.key != key) continue;
      // The lock is taken here and std::mutex is not recursive, so callers must not hold it
      // already.
      std::lock_guard<std::mutex> hold(doc_->lock);
      std::string text;
      int32_t number = 0;
      // If the value cannot be resolved, its raw text is returned, so that tests for mere
      // presence, as for /MarkInfo, still see the entry. A key the catalog does not have gives an
      // empty string.
      return PdfStructResolve(doc_->file.get(), entry.value, &text, &number) ? text : entry.value;
    }
    return {};
  }

  int Document() {
    std::u16string creator;
    // The name may stand anywhere in the Creator text, with this exact case. A document whose
    // Creator cannot be read passes this test.
    if (PdfInfoGet(doc_, "Creator", &creator) == 0 && creator.find(u"Illustrator") != std::u16string::npos)
      return kPdfUnsupportedCreator;
    if (!CatalogValue("/SpiderInfo").empty()) return kPdfUnsupportedWebCapture;
    const std::string names = CatalogValue("/Names");
    // /URLS and /IDS are the name trees in which Web Capture keeps its content, so either one
    // marks such a document even without /SpiderInfo.
    if (!PdfGraphValueOf(names, "/URLS").empty() || !PdfGraphValueOf(names, "/IDS").empty()) return kPdfUnsupportedWebCapture;
    return 0;
  }

  // Several groups are visited more than once, each time for different rules: patterns first for
  // shadings, states and fonts, later for colour spaces and images; forms first by FormRules and
  // at the end for transparency groups.
  int Page(const PdfPageContent& content) {
    const PdfResources* res = content.resources.get();
    // Shadings and patterns, graphics states, colour spaces, fonts.
    if (HasTable(res, kPdfResShading)) return kPdfUnsupportedShading;
    CHECK_RETURN(PatternsOf(res));
    CHECK_RETURN(ExtGStatesOf(res));
    if (content.separationInfo && content.separationInfo->colorSpace) {
      // The hold ends with this block, before the later calls to CatalogValue, which take the same
      // lock.
      std::lock_guard<std::mutex> hold(doc_->lock);
      for (const PdfPassThroughObject& o : content.separationInfo->colorSpace->objects)
        CHECK_RETURN(ObjectStreamRules(doc_->file.get(), o));
    }
    CHECK_RETURN(ColorSpacesOf(res));
    CHECK_RETURN(TilingPatterns(res, [](const PdfPattern& p) { return ColorSpacesOf(p.resources.get()); }));
    CHECK_RETURN(FontsOf(res));
    CHECK_RETURN(Annotations(content));
    CHECK_RETURN(Images(content));
    CHECK_RETURN(EachOf<PdfResFormRecord>(res, kPdfResForm, FormRules));
    if (HasTable(res, kPdfResPostScript)) return kPdfUnsupportedPostScript;
    if (!content.contents.empty()) CHECK_RETURN(StreamRules(content.contents.front().stream.get()));
    const std::string prefs = CatalogValue("/ViewerPreferences");
    for (const char* key : {"/ViewArea", "/ViewClip", "/PrintArea", "/PrintClip"}) {
      const std::string_view v = PdfGraphValueOf(prefs, key);
      // /CropBox is the default for these four preferences, so writing it out asks for nothing
      // new; any other box is refused.
      if (!v.empty() && v != "/CropBox") return kPdfUnsupportedOther;
    }
    CHECK_RETURN(BoxColours(content));
    // Presence alone is enough here, so a /MarkInfo that says /Marked false is refused too.
    if (!CatalogValue("/MarkInfo").empty() || !CatalogValue("/OutputIntents").empty()) return kPdfUnsupportedOther;
    if (HasTable(res, kPdfResForm)) {
      // The page's own transparency group counts only when the page also has form XObjects;
      // without them it passes.
      if (content.group) return kPdfUnsupportedOther;
      CHECK_RETURN(EachOf<PdfResFormRecord>(
          res, kPdfResForm, [](const PdfResFormRecord& f) { return f.form.hasGroup ? kPdfUnsupportedOther : 0; }));
    }
    return 0;
  }

 private:
  static int ColorSpacesOf(const PdfResources* r) {
    if (r == nullptr || !r->tables[kPdfResColorSpace]) return 0;
    for (const PdfResourceEntry& entry : *r->tables[kPdfResColorSpace]) {
      if (const auto* cs = dynamic_cast<const PdfResColorSpaceRecord*>(entry.record()))
        CHECK_RETURN(ColorSpaceRules(cs->space.get()));
    }
    return 0;
  }

  int Images(const PdfPageContent& content) {
    for (const auto& [key, kept] : content.kept) {
      // A thumbnail comes with the page's kept entries, not its image resources. One without an
      // object has no dictionary to test.
      if (key != "/Thumb" || kept.objects.empty()) continue;
      const PdfPassThroughObject& thumb = kept.objects.front();
      {
        std::lock_guard<std::mutex> hold(doc_->lock);
        CHECK_RETURN(ObjectStreamRules(doc_->file.get(), thumb));
      }
      if (!PdfGraphValueOf(thumb.text, "/OC").empty()) return kPdfUnsupportedOptionalContent;
      if (PdfLexStrInt(PdfGraphValueOf(thumb.text, "/BitsPerComponent")) == 16) return kPdfUnsupported16BitImage;
    }
    const PdfResources* res = content.resources.get();
    CHECK_RETURN(EachOf<PdfResImageRecord>(res, kPdfResImage, [](const PdfResImageRecord& r) {
      // The order picks the code: a CMYK image with 16-bit samples reports CMYK. The casts keep
      // every return of the lambda an int, as CHECK_RETURN's is, since the return type is deduced.
      if (IsCmyk(r.image.colorSpace.get())) return static_cast<int>(kPdfUnsupportedCmykImage);
      CHECK_RETURN(StreamRules(r.image.stream.get()));
      const std::string_view dict = OwnDict(&r);
      const std::string_view smask = PdfGraphValueOf(dict, "/SMask");
      if (!smask.empty() && smask != "/None") return static_cast<int>(kPdfUnsupportedOther);
      if (!PdfGraphValueOf(dict, "/OC").empty()) return static_cast<int>(kPdfUnsupportedOptionalContent);
      return r.image.bitsPerComponent == 16 ? static_cast<int>(kPdfUnsupported16BitImage) : 0;
    }));
    // Images inside tiling patterns are tested only for CMYK and their filters, after which the
    // pattern's own stream is tested.
    return TilingPatterns(res, [](const PdfPattern& p) {
      CHECK_RETURN(EachOf<PdfResImageRecord>(p.resources.get(), kPdfResImage, [](const PdfResImageRecord& r) {
        return IsCmyk(r.image.colorSpace.get()) ? static_cast<int>(kPdfUnsupportedCmykImage)
                                                : StreamRules(r.image.stream.get());
      }));
      return StreamRules(p.stream.get());
    });
  }

  int Annotations(const PdfPageContent& content) {
    com::PageAnnots annots;
    com::ReadPageAnnots(doc_, content, &annots);
    // One annotation that could not be read is enough to refuse the page, before any readable one
    // is judged.
    if (annots.unread > 0) return kPdfUnsupportedAnnotation;
    for (const PdfAnnotSlot& slot : annots.slots) {
      if (slot.annot == nullptr) continue;
      CHECK_RETURN(Annotation(*slot.annot));
      if (slot.annot->popup.target != nullptr) CHECK_RETURN(Annotation(*slot.annot->popup.target));
      std::vector<PdfAnnot*> kids;
      {
        // The lock covers only the gathering of the kids; Annotation is then called with it free,
        // as for the slots themselves.
        std::lock_guard<std::mutex> hold(doc_->lock);
        kids = com::AnnotKids(&annots, *slot.annot);
      }
      for (const PdfAnnot* kid : kids) CHECK_RETURN(Annotation(*kid));
    }
    return 0;
  }

  int Annotation(const PdfAnnot& annot) {
    const int32_t subtype = annot.subtype;
    // Polygon up to screen is refused as a range. After the next line only 0 to 16 other than
    // pop-ups remain: 18 is refused here, while 17 passes there without its appearance being
    // examined.
    if (subtype >= kAnnotPolygon && subtype <= kPdfAnnotScreen) return kPdfUnsupportedAnnotation;
    if (subtype == kPdfAnnotPopup || subtype > kAnnotSquiggly || subtype < 0) return 0;
    // Appearances are judged before the subtype's own rules, so a movie whose appearance uses a
    // shading reports the shading.
    CHECK_RETURN(AppearanceRules(annot));
    switch (subtype) {
      case kPdfAnnotWidget:
        if (com::AnnotEntry(annot, "/FT") == "/Sig") return kPdfUnsupportedSignature;
        break;
      case kPdfAnnotMovie: case kAnnotSquiggly: return kPdfUnsupportedOther;
      case kAnnotFreeText: {
        const std::string_view q = com::AnnotEntry(annot, "/Q");
        // /Q 0, left-justified text, is the default and passes; any other alignment is refused.
        if (Translucent(annot) || (!q.empty() && PdfLexStrInt(q) != 0)) return kPdfUnsupportedOther;
        break;
      }
      case kAnnotLine: {
        if (InteriorColour(annot)) return kPdfUnsupportedOther;
        // Line endings other than /None at either end.
        std::string ends(com::AnnotEntry(annot, "/LE"));
        // Every /None is cut out, and a slash still left means a real line ending. [/None /None]
        // leaves no slash and passes; [/None /OpenArrow] still has /OpenArrow and is refused.
        for (size_t at = ends.find("/None"); at != std::string::npos; at = ends.find("/None")) ends.erase(at, 5);
        if (ends.find('/') != std::string::npos || Translucent(annot)) return kPdfUnsupportedOther;
        break;
      }
      case kAnnotSquare: case kAnnotCircle:
        if (InteriorColour(annot) || Translucent(annot)) return kPdfUnsupportedOther;
        // A border effect that draws (the cloudy style) is not drawn here.
        if (PdfGraphValueOf(com::AnnotEntry(annot, "/BE"), "/S") == "/C") return kPdfUnsupportedBorderEffect;
        break;
      default:
        if (Translucent(annot)) return kPdfUnsupportedOther;
        break;
    }
    // Reached by the subtypes that broke out of the switch, so a code of their own rules comes
    // before optional content.
    return HasOc(annot) ? kPdfUnsupportedOptionalContent : 0;
  }

  // What the annotation's appearance forms use.
  int AppearanceRules(const PdfAnnot& annot) {
    // This object provides the forms walked below and has to stay alive until the loop ends.
    const com::Appearances appearances(doc_, annot, &pages_->store());
    for (const com::AppearanceForm& form : appearances.forms()) {
      const PdfResources* r = form.resources.get();
      CHECK_RETURN(FontsOf(r));
      if (HasTable(r, kPdfResShading)) return kPdfUnsupportedShading;
      CHECK_RETURN(PatternsOf(r));
      CHECK_RETURN(ExtGStatesOf(r));
      // An appearance may use forms one level down. FormRules refuses forms inside those, and a
      // form with a transparency group is refused here.
      CHECK_RETURN(EachOf<PdfResFormRecord>(r, kPdfResForm, [](const PdfResFormRecord& f) {
        CHECK_RETURN(FormRules(f));
        return f.form.hasGroup ? static_cast<int>(kPdfUnsupportedOther) : 0;
      }));
    }
    return 0;
  }

  // Box styles that draw more than a plain one-point line.
  int BoxColours(const PdfPageContent& content) {
    for (const auto& [key, kept] : content.kept) {
      if (key != "/BoxColorInfo") continue;
      // Follows a reference among the objects kept with the entry, not through the file: 12 0 R
      // gives the text of kept object 12. A reference to an object that was not kept gives an
      // empty view, and a direct value comes back unchanged.
      const auto text = [&objects = kept.objects](std::string_view value) -> std::string_view {
        const PdfDictValue v = PdfValueFromText(value);
        if (!v.isRef) return value;
        for (const PdfPassThroughObject& o : objects) {
          if (o.ref.number == v.ref.number) return o.text;
        }
        return {};
      };
      const std::string_view info = text(kept.value);
      for (const char* box : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"}) {
        const std::string_view style = text(PdfGraphValueOf(info, box));
        // A box without a style is drawn the default way, so there is nothing to refuse.
        if (style.empty()) continue;
        const std::string_view width = PdfGraphValueOf(style, "/W");
        // A colour, line style or dash is refused by its presence, whatever its value. The width
        // is compared: /W 1 passes and /W 2 is refused.
        if (!PdfGraphValueOf(style, "/C").empty() || (!width.empty() && PdfLexStrReal(width) != 1.0) ||
            !PdfGraphValueOf(style, "/S").empty() || !PdfGraphValueOf(style, "/D").empty())
          return kPdfUnsupportedOther;
      }
    }
    return 0;
  }

  PdfDocument* doc_;
  PdfPageCache* pages_;
};

}  // namespace

int PdfDocCheckSupport(PdfDocument* doc, PdfPageCache* pages, int32_t first, int32_t count, float versionLimit) {
  if (doc == nullptr || pages == nullptr) return -112;
  if (!doc->catalog || doc->catalog->pages.root.number <= 0) return -113;
  // The limit itself is excluded: with a limit of 1.5, version 1.4 passes and 1.5 is refused.
  // Written as a negation, the test also refuses when either number is NaN.
  if (!(doc->catalog->version < versionLimit)) return kPdfUnsupportedVersion;
  const auto pageCount = static_cast<int64_t>(doc->catalog->pages.items.size());
  // first has to name a page even when count is -1 and first is about to be reset, so a document
  // without pages ends here.
  if (count < -1 || first < 0 || int64_t{first} + 1 > pageCount) return -406;
  if (count == -1) {
    first = 0;
    count = static_cast<int32_t>(pageCount);
  }
  // A count of 0 is refused. Of 10 pages, first 5 with count 5 passes and first 6 with count 5
  // makes 11 and is refused; the 64-bit sum cannot overflow.
  if (count < 1 || int64_t{first} + count > pageCount) return -406;
  SupportCheck check(doc, pages);
  CHECK_RETURN(check.Document());
  for (int32_t index = first; index < first + count; ++index) {
    // held lives for one turn of the loop, so the content it gives must not be kept beyond that.
    const com::HeldPage held(pages, index);
    if (held.status() != 0 || held.content() == nullptr) continue;  // a page that does not load is passed over
    CHECK_RETURN(check.Page(*held.content()));
  }
  return 0;
}

}  // namespace folvex
