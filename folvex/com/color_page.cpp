/*
 * Finds the pages of a document that show colour. Each page is held in turn and asked two
 * questions: what its images, patterns, annotations and shadings can paint, and, when that finds
 * nothing, what the colour operators of its content set. Both go through ColorTest, which scans
 * content text, keeps the current fill and stroke colour spaces, and follows forms and tiling
 * patterns into their own streams. Its set of records already read ends loops and bounds the work,
 * and lasts as long as one test object. A search stops at the first colour it meets.
 */
#include "folvex/com/color_page.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <string>
#include <unordered_set>

#include "folvex/com/com_limits.h"
#include "folvex/com/content_scan.h"
#include "folvex/com/page_annots.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/color_convert.h"
#include "folvex/render/render_text_decode.h"
#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_inline_image.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

// The comparison is exact, with no tolerance: 0.5 0.5 0.5 is grey, 0.5 0.5 0.51 is colour. A NaN
// equals nothing and so counts as colour.
bool Differ3(const float* v) { return !(v[0] == v[1] && v[1] == v[2]); }
// CMYK is grey whenever its three inks are equal, whatever its black.
bool DifferCmyk(const float* v) { return Differ3(v); }

// The device family whose components an ICC-based space takes.
int32_t IccFamily(const PdfColorSpace& cs) {
  // A device alternate is preferred to the component count; the range test needs the device
  // families to be numbered as one run. Without such an alternate, 3 components mean RGB, and a
  // count such as 2 gives kPdfCsNone.
  const int32_t alt = cs.icc.alternateFamily;
  if (alt >= kPdfCsDeviceGray && alt <= kPdfCsDeviceCMYK) return alt;
  switch (cs.icc.n) {
    case 1: return kPdfCsDeviceGray;
    case 3: return kPdfCsDeviceRGB;
    case 4: return kPdfCsDeviceCMYK;
    default: return kPdfCsNone;
  }
}

// Null for a missing entry, for a record of another type and for a record without a space. The
// pointer is borrowed from the record, so the resources must outlive its use.
const PdfColorSpace* SpaceOf(const PdfResourceEntry* entry) {
  const auto* record = entry ? dynamic_cast<const PdfResColorSpaceRecord*>(entry->record()) : nullptr;
  return record ? record->space.get() : nullptr;
}

// The same lookup for a shading that a pattern refers to instead of holding it inline.
const PdfColorSpace* ShadingSpace(const PdfSharedResource* shared) {
  const auto* record = shared ? dynamic_cast<const PdfResShadingRecord*>(shared->record.get()) : nullptr;
  return record ? record->shading.colorSpace.get() : nullptr;
}

// Null when the entry's record is of another type, so callers can pass over entries that do not
// fit.
template <typename Record>
const Record* RecordOf(const PdfResourceEntry& entry) {
  return dynamic_cast<const Record*>(entry.record());
}

// Stops at the first record that passes the test. A missing dictionary or table counts as no
// match; kind is used as an index unchecked, so it must be a valid table number.
template <typename Record, typename Test>
bool AnyOf(const PdfResources* resources, int32_t kind, Test test) {
  if (resources == nullptr || !resources->tables[kind]) return false;
  for (const PdfResourceEntry& entry : *resources->tables[kind]) {
    if (const Record* record = RecordOf<Record>(entry); record != nullptr && test(*record)) return true;
  }
  return false;
}

// An image without a colour space, such as a stencil mask, has no colour of its own and gives
// false.
bool ImageIsColor(const PdfImage& image) { return image.colorSpace && PdfColorSpaceIsColor(image.colorSpace.get()); }

// The colour a content scan holds for fill or stroke.
struct Slot {
  // A content stream starts in DeviceGray, so a fresh Slot is also what g and G set. The space
  // pointer is borrowed and stays null for the device families named directly.
  int32_t family = kPdfCsDeviceGray;
  const PdfColorSpace* space = nullptr;
};

// One colour test over a page: forms and patterns it has read, so that each
// is read once and none inside itself.
class ColorTest {
 public:
  // The page's own resources, where names not found nearer are looked up.
  explicit ColorTest(const PdfResources* page) : page_(page) {}

  // What a resource dictionary can paint: its images, patterns, shadings.
  bool Resources(const PdfResources* resources) {
    return Images(resources) || Patterns(resources) || Shadings(resources);
  }

  // Form XObjects are kept under a kind of their own and are not judged here; Content reads them
  // when Do names them.
  bool Images(const PdfResources* resources) {
    return AnyOf<PdfResImageRecord>(resources, kPdfResImage,
                                    [](const PdfResImageRecord& r) { return ImageIsColor(r.image); });
  }

  // Pattern enters tiling patterns in read_, so one met a second time through another dictionary
  // answers false without being read again.
  bool Patterns(const PdfResources* resources) {
    return AnyOf<PdfResPatternRecord>(resources, kPdfResPattern,
                                      [&](const PdfResPatternRecord& r) { return Pattern(r.pattern); });
  }

  // Shadings judged by the colours their space can hold.
  bool Shadings(const PdfResources* resources) {
    // A shading without a colour space passes null, which PdfColorSpaceIsColor answers with 0.
    return AnyOf<PdfResShadingRecord>(resources, kPdfResShading, [](const PdfResShadingRecord& r) {
      return PdfColorSpaceIsColor(r.shading.colorSpace.get()) != 0;
    });
  }

  // Follows the operators in order, because what sc and scn mean depends on the space set before
  // them. depth is the number of forms around this text and is handed on to Form, which sets the
  // limit.
  bool Content(std::string_view text, const PdfResources* resources, int depth) {
    com::ContentScan scan(text);
    Slot fill, stroke;
    std::vector<std::pair<Slot, Slot>> saved;
    // Counts the q operators met once the stack is full. Their Q operators use up this count
    // first, so they do not pop states that belong to outer q operators.
    size_t unsaved = 0;
    PdfOp op{};
    while (scan.Next(&op)) {
      // G is missing from this list because its case picks the slot itself; any other stroke
      // operator left out would change the fill colour.
      const bool isStroke = op == PdfOp::kSetStrokeRgb || op == PdfOp::kSetStrokeCmyk ||
                            op == PdfOp::kSetStrokeColorSpace || op == PdfOp::kSetStrokeColor ||
                            op == PdfOp::kSetStrokeColorN;
      Slot& slot = isStroke ? stroke : fill;
      switch (op) {
        case PdfOp::kSave:
          if (saved.size() >= com::limits::kMaxScanStateDepth) ++unsaved;
          else saved.emplace_back(fill, stroke);
          break;
        case PdfOp::kRestore:
          if (unsaved > 0) {
            --unsaved;
          } else if (!saved.empty()) {
            // A Q with nothing saved leaves both colours as they are.
            std::tie(fill, stroke) = saved.back();
            saved.pop_back();
          }
          break;
        case PdfOp::kSetFillRgb: case PdfOp::kSetStrokeRgb:
          // The space is kept even when the three numbers are equal, since a later sc is read in
          // it: after 0.2 0.2 0.2 rg, the operands of 1 0 0 sc are RGB and show colour.
          slot = {kPdfCsDeviceRGB, nullptr};
          if (Components(scan, 3, DifferGiven3)) return true;
          break;
        case PdfOp::kSetFillCmyk: case PdfOp::kSetStrokeCmyk:
          slot = {kPdfCsDeviceCMYK, nullptr};
          if (Components(scan, 4, DifferCmyk)) return true;
          break;
        case PdfOp::kSetFillGray: case PdfOp::kSetStrokeGray:
          (op == PdfOp::kSetStrokeGray ? stroke : fill) = Slot{};
          break;
        case PdfOp::kSetFillColorSpace: case PdfOp::kSetStrokeColorSpace:
          // Choosing a space is not yet colour, even for DeviceRGB; the slot just records how the
          // next colour operator is to be read.
          slot = SpaceNamed(scan.Operand(0), resources);
          break;
        case PdfOp::kSetFillColor: case PdfOp::kSetStrokeColor: case PdfOp::kSetFillColorN:
        case PdfOp::kSetStrokeColorN:
          if (SetColor(scan, slot, op == PdfOp::kSetFillColorN || op == PdfOp::kSetStrokeColorN, resources))
            return true;
          break;
        case PdfOp::kBeginImage: {
          PdfImage image;
          // The bytes of the inline image have to be skipped before the scan goes on, or its
          // samples would be read as operators.
          const size_t taken = PdfImageReadInline(scan.Rest(), resources, nullptr, &image);
          if (taken == 0) return false;  // the rest is image data
          scan.Skip(taken);
          if (ImageIsColor(image)) return true;
          break;
        }
        case PdfOp::kPaintXObject:
          // An image drawn with Do is not found among the forms and gives false here; images are
          // judged through the resource dictionaries.
          if (Form(scan.Operand(0), resources, depth)) return true;
          break;
        default: break;
      }
    }
    return false;
  }

  bool Stream(const PdfStream* stream, const PdfResources* resources, int depth) {
    std::string text;
    // What decodes before damage is read too; a test never fails.
    PdfFilterDecodeText(stream, &text);
    return Content(text, resources, depth);
  }

 private:
  static bool DifferGiven3(const float* v) { return Differ3(v); }

  // Pops n numbers (the first operand first) and tests them.
  static bool Components(const com::ContentScan& scan, size_t n, bool (*differ)(const float*)) {
    // Number counts back from the last operand. For 1 0 0 rg, Number(2) is the first operand, 1,
    // and lands in v[0].
    std::array<float, 4> v{};
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(scan.Number(n - 1 - i));
    return differ(v.data());
  }

  // The device names and /Pattern are settled before any lookup, so a resource of the same name
  // cannot replace them. Other names are sought in the nearer resources and then in the page's. A
  // name found nowhere gives kPdfCsNone, in which SetColor finds no colour.
  Slot SpaceNamed(std::string_view name, const PdfResources* resources) const {
    if (name == "/DeviceGray") return {kPdfCsDeviceGray, nullptr};
    if (name == "/DeviceRGB") return {kPdfCsDeviceRGB, nullptr};
    if (name == "/DeviceCMYK") return {kPdfCsDeviceCMYK, nullptr};
    if (name == "/Pattern") return {kPdfCsPattern, nullptr};
    const PdfResourceEntry* entry = com::FindResource(resources, kPdfResColorSpace, name);
    if (entry == nullptr) entry = com::FindResource(page_, kPdfResColorSpace, name);
    const PdfColorSpace* space = SpaceOf(entry);
    return space ? Slot{space->family, space} : Slot{kPdfCsNone, nullptr};
  }

  // sc, SC, scn, SCN by the family of the colour they set.
  bool SetColor(const com::ContentScan& scan, const Slot& slot, bool named, const PdfResources* resources) {
    // The conversions below take the space from color and turn v into RGB in place.
    PdfColor color;
    color.family = slot.family;
    color.colorSpace = slot.space;
    float v[4] = {};
    const auto take = [&](size_t n) {
      for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(scan.Number(n - 1 - i));
    };
    switch (slot.family) {
      case kPdfCsDeviceRGB: take(3); return Differ3(v);
      case kPdfCsDeviceCMYK: take(4); return DifferCmyk(v);
      case kPdfCsCalRGB: take(3); PdfColorCalRgbToRgb(color, v); return Differ3(v);
      // Raw Lab numbers cannot be compared: 50 0 0 is a neutral grey although its components
      // differ. They are converted first.
      case kPdfCsLab: take(3); PdfColorLabToRgb(color, v); return Differ3(v);
      // An index is a single number, so v would be 1 0 0 for entry 1 and look like colour if it
      // were not replaced by the entry's RGB.
      case kPdfCsIndexed: take(1); PdfColorIndexedToRgb(color, v); return Differ3(v);
      default: break;
    }
    // In PDF only scn and SCN set ICCBased, Separation, DeviceN and Pattern colours, so sc and SC
    // end here without colour. A plain /Pattern has no space object; its pattern is tested with
    // kPdfCsNone, which is read as three components.
    if (!named || slot.space == nullptr) {
      return named && slot.family == kPdfCsPattern && UncolouredPattern(scan, kPdfCsNone, resources);
    }
    switch (slot.family) {
      case kPdfCsICCBased: {
        // The profile is not applied: the numbers are compared as they stand, as those of the
        // device family the profile takes. A grey or unknown family shows no colour.
        const int32_t family = IccFamily(*slot.space);
        if (family == kPdfCsDeviceRGB) { take(3); return Differ3(v); }
        if (family == kPdfCsDeviceCMYK) { take(4); return DifferCmyk(v); }
        return false;
      }
      case kPdfCsSeparation: take(1); PdfColorSeparationToRgb(color, v); return Differ3(v);
      case kPdfCsDeviceN: {
        if (!slot.space->deviceN) return false;
        // One operand is needed for each colorant name. With fewer operands, no names, or 20 names
        // or more, the colour is not judged and counts as none.
        const int32_t n = PdfCountNames(slot.space->deviceN->names);
        if (n <= 0 || n >= 20 || scan.operands().size() < static_cast<size_t>(n)) return false;
        std::vector<float> inputs(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) inputs[i] = static_cast<float>(scan.Number(static_cast<size_t>(n - 1 - i)));
        PdfColorDeviceNToRgb(&color, inputs);
        return Differ3(color.comps.data());
      }
      case kPdfCsPattern:
        return UncolouredPattern(scan, slot.space->patternBase ? slot.space->patternBase->family
                                                               : slot.space->patternFamily,
                                 resources);
      default: return false;
    }
  }

  // An uncoloured tiling pattern is painted in the components that come
  // with its name, in the pattern space's underlying space.
  bool UncolouredPattern(const com::ContentScan& scan, int32_t family, const PdfResources* resources) {
    // The pattern name is the last operand, hence Operand(0), with the colour components before
    // it.
    const PdfResourceEntry* entry = com::FindResource(resources, kPdfResPattern, scan.Operand(0));
    if (entry == nullptr) entry = com::FindResource(page_, kPdfResPattern, scan.Operand(0));
    const auto* record = entry ? RecordOf<PdfResPatternRecord>(*entry) : nullptr;
    // Coloured tiling patterns and shading patterns bring their own colours, which Pattern judges;
    // the operands count just for uncoloured tiling ones.
    if (record == nullptr || record->pattern.type != 1 || record->pattern.paintType != 2) return false;
    float v[4] = {};
    // For 0 0 1 /P0 scn over DeviceRGB n is 3, so four operands are needed. Number(3), Number(2)
    // and Number(1) give 0 0 1, which differ and show colour. A single component is a grey.
    const size_t n = family == kPdfCsDeviceCMYK ? 4 : family == kPdfCsDeviceGray || family == kPdfCsCalGray ? 1 : 3;
    if (scan.operands().size() < n + 1) return false;
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(scan.Number(n - i));
    return n > 1 && Differ3(v);
  }

  bool Pattern(const PdfPattern& pattern) {
    // A shading pattern has no content to scan and is judged by its space. It is not entered in
    // read_, so it does not use up the page's bound.
    if (pattern.type == 2) {
      const PdfColorSpace* space =
          pattern.inlineShading ? pattern.inlineShading->colorSpace.get() : ShadingSpace(pattern.shading);
      return PdfColorSpaceIsColor(space) != 0;
    }
    if (!First(&pattern)) return false;
    if (Images(pattern.resources.get())) return true;
    // The tile's content starts at depth 1, so a pattern counts as one level of form nesting.
    return pattern.stream && Stream(pattern.stream.get(), pattern.resources.get(), 1);
  }

  // Colour inside a form drawn with Do: what its resources can paint and
  // what its content sets.
  bool Form(std::string_view name, const PdfResources* resources, int depth) {
    // Past the nesting limit a form is left unread and counts as no colour.
    if (depth >= com::limits::kMaxColorFormNesting) return false;
    const PdfResourceEntry* entry = com::FindResource(resources, kPdfResForm, name);
    const auto* record = entry ? RecordOf<PdfResFormRecord>(*entry) : nullptr;
    // The form is marked before its content is read, so a form that draws itself is refused at the
    // inner Do and the recursion ends.
    if (record == nullptr || !First(&record->form)) return false;
    // A form without resources uses those of the content that draws it. These serve for looking up
    // names and are not judged as a whole here, unlike the form's own.
    const PdfResources* own = record->form.resources ? record->form.resources.get() : resources;
    if (record->form.resources && Resources(own)) return true;
    return record->form.stream && Stream(record->form.stream.get(), own, depth + 1);
  }

  // True the first time a form or pattern is met, while the page's bound holds.
  bool First(const void* record) {
    // Forms and tiling patterns share this bound. Once it is reached, whatever is met next goes
    // unread and counts as no colour.
    if (read_.size() >= com::limits::kMaxColorFormsPerPage) return false;
    return read_.insert(record).second;
  }

  const PdfResources* page_;
  std::unordered_set<const void*> read_;
};

bool AnnotationIsColor(PdfDocument* doc, const PdfAnnot& annot, ColorTest* test, const PdfResources* page,
                       PdfResourceStore* store) {
  if (annot.subtype == kPdfAnnotWidget) {
    const std::string_view da = com::AnnotEntry(annot, "/DA");
    // Drops the parentheses of the string, so that (/Helv 12 Tf 1 0 0 rg) is scanned as content,
    // with names looked up in the page's resources.
    if (da.size() >= 2 && da.front() == '(' && test->Content(da.substr(1, da.size() - 2), page, 0)) return true;
    const com::Appearances appearances(doc, annot, store);
    for (const com::AppearanceForm& form : appearances.forms()) {
      // An appearance without resources borrows the page's, which the calling page test judges
      // itself, so only its own are judged here.
      const PdfResources* own = form.resources ? form.resources.get() : page;
      if ((form.resources && test->Resources(own)) || test->Stream(form.stream.get(), own, 0)) return true;
    }
    return false;
  }
  if (annot.subtype < 1 || annot.subtype > 15 || annot.subtype == kPdfAnnotMovie) return false;
  // Three numbers are RGB and four are CMYK, where the first three inks decide and black is
  // ignored. One number is a grey, and none means no colour.
  const std::vector<float> c = com::NumbersOf(com::AnnotEntry(annot, "/C"));
  return (c.size() == 3 || c.size() == 4) && Differ3(c.data());
}

}  // namespace

int PdfIndexedIsColor(const PdfColorSpace& cs) {
  const PdfIndexed* indexed = cs.indexed.get();
  if (indexed == nullptr || indexed->base == nullptr) return 0;
  const PdfColorSpace& base = *indexed->base;
  int32_t family = base.family;
  // Only a grey or RGB profile goes on to the tests below; a CMYK or unknown one counts as colour
  // without a look at the table.
  if (family == kPdfCsICCBased) {
    family = IccFamily(base);
    if (family != kPdfCsDeviceGray && family != kPdfCsDeviceRGB) return 1;
  }
  if (family == kPdfCsDeviceGray || family == kPdfCsCalGray) return 0;
  if (family != kPdfCsDeviceRGB) return 1;
  if (!indexed->lookup) return 0;
  PdfDecoded table;
  PdfFilterDecode(indexed->lookup.get(), &table);
  const std::span<const uint8_t> bytes = table.bytes();
  // hival is the highest index, so there is one entry more; a negative value is taken as 0. A
  // short table is read up to its last whole entry: of 7 bytes, entries 0 and 1 are compared and
  // the seventh byte is left. An entry counts whether or not a pixel uses it.
  const auto entries = static_cast<size_t>(std::max(indexed->hival, 0)) + 1;
  for (size_t i = 0; i < entries && 3 * i + 2 < bytes.size(); ++i) {
    if (bytes[3 * i] != bytes[3 * i + 1] || bytes[3 * i + 1] != bytes[3 * i + 2]) return 1;
  }
  return 0;
}

int PdfColorSpaceIsColor(const PdfColorSpace* cs) {
  // Spaces inside spaces are bounded by their reader; the walk is too.
  for (int depth = 0; cs != nullptr && depth < 16; ++depth) {
    switch (cs->family) {
      case kPdfCsDeviceRGB: case kPdfCsDeviceCMYK: case kPdfCsCalRGB: case kPdfCsLab: return 1;
      // The component count decides before the alternate does: 3 components are colour even with a
      // grey alternate. The alternate is asked when the count is 0.
      case kPdfCsICCBased: return cs->icc.n == 1 || (cs->icc.n == 0 && IccFamily(*cs) == kPdfCsDeviceGray) ? 0 : 1;
      case kPdfCsIndexed: return PdfIndexedIsColor(*cs);
      // The alternate space alone decides and the tint function is not consulted, so a black
      // Separation over DeviceCMYK counts as colour. A missing alternate ends the loop with 0.
      case kPdfCsSeparation: cs = cs->separation ? cs->separation->alternate.get() : nullptr; break;
      case kPdfCsDeviceN: cs = cs->deviceN ? cs->deviceN->alternate.get() : nullptr; break;
      case kPdfCsPattern:
        if (cs->patternBase) {
          cs = cs->patternBase.get();
          break;
        }
        return cs->patternFamily == kPdfCsDeviceRGB || cs->patternFamily == kPdfCsDeviceCMYK ? 1 : 0;
      default: return 0;
    }
  }
  return 0;
}

int PdfPageIsColorByResources(PdfDocument* doc, const PdfPageContent& content, PdfResourceStore* store) {
  const PdfResources* resources = content.resources.get();
  // One ColorTest serves the page and its annotations, so a form they share is read once and the
  // bound covers them together.
  ColorTest test(resources);
  if (test.Images(resources) || test.Patterns(resources)) return 1;
  com::PageAnnots annots;
  // Without a document the list stays empty and the annotations are passed over.
  if (doc != nullptr) com::ReadPageAnnots(doc, content, &annots);
  for (const auto& annot : annots.list.records) {
    if (AnnotationIsColor(doc, *annot, &test, resources, store)) return 1;
  }
  return test.Shadings(resources) ? 1 : 0;
}

int PdfPageIsColorByContents(const PdfPageContent& content) {
  std::string text;
  // What decodes is read; a test never fails.
  com::PageContentText(content, &text);
  // This test starts with an empty read_, so patterns and forms the resource test has read do not
  // hide anything from it.
  return ColorTest(content.resources.get()).Content(text, content.resources.get(), 0) ? 1 : 0;
}

int PdfContentIsColor(std::string_view text, const PdfResources* resources) {
  return ColorTest(resources).Content(text, resources, 0) ? 1 : 0;
}

int PdfDocGetColorPages(PdfDocument* doc, PdfPageCache* pages, int32_t start, int32_t count,
                        std::vector<int32_t>* out) {
  // Cleared before any check, so a refused call leaves no old indexes. When a later page fails,
  // the colour pages found before it stay in the list.
  out->clear();
  int32_t total = 0;
  if (const int status = PdfDocGetPageCount(doc, &total); status != 0) return status;
  if (start < 0 || pages == nullptr) return kPdfColorBadArgument;
  // With -1 the start is dropped: start 3 still gives all pages. Otherwise the sum is taken in 64
  // bits, as start + count could overflow 32; once it is known to be at most total, the loop can
  // add them as they are.
  if (count == -1) {
    start = 0;
    count = total;
  } else if (count <= 0 || count > total || int64_t{start} + count > total) {
    return kPdfColorBadArgument;
  }
  const auto& items = doc->catalog->pages.items;
  for (int32_t index = start; index < start + count; ++index) {
    // The record list can be shorter than the page count or have empty places; either ends the
    // whole run instead of skipping the page.
    if (static_cast<size_t>(index) >= items.size() || !items[static_cast<size_t>(index)]) return kPdfColorNoPageRecord;
    com::HeldPage held(pages, index);
    if (held.status() != 0) return held.status();
    // The content belongs to the held page, so the reference must not be used after held goes out
    // of scope.
    const PdfPageContent& content = *held.content();
    if (PdfPageIsColorByResources(doc, content, &pages->store()) || PdfPageIsColorByContents(content))
      out->push_back(index);
  }
  return 0;
}

}  // namespace folvex
