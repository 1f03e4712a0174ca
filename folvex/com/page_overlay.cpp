// Laying the pages of one document over the pages of another.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "folvex/com/doc_security.h"
#include "folvex/com/page_copy.h"
#include "folvex/com/page_form_merge.h"
#include "folvex/com/page_overlay_annots.h"
#include "folvex/com/page_ops.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

// Numbers in content streams and boxes go through this one formatter, so placements and /BBox are
// written alike.
std::string Num(double v) { return PdfFormatNumber(v); }

// The decoded content of a page's streams, one after the other.
int PageContent(PdfDocument* doc, const PdfPage& page, std::vector<uint8_t>* out) {
  std::lock_guard<std::mutex> hold(doc->lock);
  PdfFile* file = doc->file.get();
  std::string contents;
  // The value is resolved first because /Contents may be a stream or an array of streams, and the
  // array may itself be given by reference. A page whose value does not resolve gives empty
  // content and success, so its form is still made but draws nothing.
  if (PdfResolveValue(file, PdfGraphValueOf(page.dictText, "/Contents"), PdfStrings::kAsStored, &contents) != kPdfOk) {
    return kPdfOk;  // no content: nothing drawn
  }
  std::vector<PdfObjRef> refs = PdfFindReferences(contents, false);
  const PdfDictValue direct = PdfValueFromText(PdfGraphValueOf(page.dictText, "/Contents"));
  // A single stream resolves to its dictionary, and the references found in that text belong to
  // its entries, not to page content. The list is therefore replaced by the reference the page
  // itself holds. For an array, the references found are the streams.
  if (contents.rfind("<<", 0) == 0 && direct.isRef) refs = {direct.ref};
  for (const PdfObjRef& r : refs) {
    PdfStream stream;
    if (!PdfReadStreamObject(file, r.number, &stream)) continue;
    PdfDecoded decoded;
    // An entry that is no stream is passed over, but one that does not decode fails the whole
    // overlay, since its part of the page would be missing.
    if (const int s = PdfFilterDecode(&stream, &decoded); s != kPdfOk) return s;
    out->insert(out->end(), decoded.data(), decoded.data() + decoded.size());
    // The line end keeps the last token of one stream apart from the first of the next: "12"
    // followed by "34 Td" would otherwise read as 1234.
    out->push_back('\n');
    PdfFilterRelease(&stream, &decoded);
  }
  return kPdfOk;
}

// The resources of a page as a dictionary text (resolved when given by
// reference), strings in the clear; "<< >>" when it has none.
std::string ResourcesText(PdfDocument* doc, const PdfPage& page) {
  std::string text;
  std::lock_guard<std::mutex> hold(doc->lock);
  if (page.resources.empty() ||
      PdfResolveValue(doc->file.get(), page.resources, PdfStrings::kDecrypted, &text) != kPdfOk ||
      text.rfind("<<", 0) != 0) {
    return "<< >>";
  }
  return text;
}

// A name of the form "/FRMS<n>" no form XObject of the resources uses: n
// one above the largest number in any of their names (the first run of
// digits, saturating).
std::string FreeFormName(std::string_view xobjects) {
  // With /Im12a7 and /FRMS3 present, the numbers read are 12 and 3, so the result is /FRMS13.
  // Without a digit in any name it is /FRMS1.
  int64_t largest = 0;
  PdfForEachDictEntry(xobjects, [&](std::string_view key, const PdfDictValue&) {
    const size_t digit = key.find_first_of("0123456789");
    if (digit != std::string_view::npos) {
      int64_t n = 0;
      for (size_t i = digit; i < key.size() && key[i] >= '0' && key[i] <= '9' && n < INT32_MAX; ++i) {
        n = n * 10 + (key[i] - '0');
      }
      // The cap of INT32_MAX - 1 leaves room for the one added at the end, so the new number still
      // fits in 32 bits.
      largest = std::max(largest, std::min<int64_t>(n, INT32_MAX - 1));
    }
    return true;
  });
  return "/FRMS" + PdfFormatInt(largest + 1);
}

}  // namespace

// Builds the operators that go before the form's Do: a shift between the two media box origins, a
// quarter turn with its offset, and a clip where the source is cropped. Each cm works inside the
// one before it, so a point of the form is turned first and shifted afterwards.
std::string PdfOverlayPlacement(const PdfPage& d, const PdfPage& s) {
  const auto& D = d.mediaBoxF;
  const auto& S = s.mediaBoxF;
  std::string text = "1 0 0 1 " + Num(D[0] - S[0]) + " " + Num(D[1] - S[1]) + " cm\n";
  // The remainder keeps its sign in C++: a destination at 0 and a source at 90 give -90, not 270.
  // The switch below therefore has cases for both directions.
  const int32_t r = (d.rotate - s.rotate) % 360;
  const double radians = r * 0.017453292519943295;
  // For quarter turns the cast leaves exactly -1, 0 or 1; the cosine of 90 degrees comes out near
  // 6e-17 and is cut to 0.
  const int a = static_cast<int>(std::cos(radians));
  const int b = static_cast<int>(std::sin(radians));
  const double dw = D[2] - D[0], dh = D[3] - D[1], sw = S[2] - S[0], sh = S[3] - S[1];
  // The offset brings the turned page back beside the origin. At 90 the matrix is 0 1 -1 0 dw 0,
  // which sends (x, y) to (dw - y, x); with dw 600, the point (0, 0) lands at (600, 0).
  double e = 0, f = 0;
  switch (r) {
    case 90: e = dw; break;
    case 180: e = dw; f = dh; break;
    case 270: f = dh; break;
    // A turn the other way is measured on the source's own extents.
    case -90: f = sw; break;
    case -180: e = sw; f = sh; break;
    case -270: e = sh; break;
    default: break;
  }
  text += PdfFormatInt(a) + " " + PdfFormatInt(b) + " " + PdfFormatInt(-b) + " " + PdfFormatInt(a) + " " + Num(e) +
          " " + Num(f) + " cm\n";
  // Without a differing crop box no clip is needed, as the form's /BBox is the media box and
  // already bounds the drawing.
  if (s.hasCropBox && s.cropBoxF != s.mediaBoxF) {
    // A box may list its corners in either order, so the smaller and larger coordinates are picked
    // before the two boxes are intersected. A crop of [10 10 700 500] in a media box of [0 0 612
    // 792] leaves x from 10 to 612 and y from 10 to 500.
    float x0 = std::max(std::min(S[0], S[2]), std::min(s.cropBoxF[0], s.cropBoxF[2]));
    float y0 = std::max(std::min(S[1], S[3]), std::min(s.cropBoxF[1], s.cropBoxF[3]));
    float x1 = std::min(std::max(S[0], S[2]), std::max(s.cropBoxF[0], s.cropBoxF[2]));
    float y1 = std::min(std::max(S[1], S[3]), std::max(s.cropBoxF[1], s.cropBoxF[3]));
    if (s.rotate == 90 || s.rotate == 270) {
      std::swap(x0, y0);
      std::swap(x1, y1);
    }
    text += Num(x0) + " " + Num(y0) + " " + Num(std::fabs(x1 - x0)) + " " + Num(std::fabs(y1 - y0)) + " re W n\n";
  }
  return text;
}

// Works in two passes. The first turns the source pages into forms and ends with Finish, which
// must come before the second because that one reads the annotation lists the finishers fill. The
// second stages new page dictionaries. The destination's page records are changed only after
// Commit, so an earlier failure returns with them as they were. Page numbers count from 0 and both
// ranges include their last page.
int PdfDocOverlayPages(PdfDocument* dest, int32_t firstDest, int32_t lastDest, PdfDocument* source, int32_t firstSrc,
                       int32_t lastSrc, const PdfCopyFaults& faults) {
  if (source != nullptr && source->security != nullptr) return kPdfNotPermitted;
  if (com::PermissionDenied(dest, kPdfOverlayDenied40, kPdfOverlayDenied128)) return kPdfNotPermitted;
  if (dest == nullptr || source == nullptr) return kPdfBadArgument;
  if (!dest->catalog || !dest->file || !source->catalog || !source->file) return kPdfOpsNoCatalog;
  if (dest->catalog->pages.root.number <= 0 || source->catalog->pages.root.number <= 0) return kPdfOverlayNoPageList;
  // Negative numbers are refused before the casts to size_t below, which would turn them into huge
  // values and report them as past the end.
  if (firstDest < 0 || lastDest < 0 || firstSrc < 0 || lastSrc < 0) return kPdfOverlayNegative;
  const auto& destPages = dest->catalog->pages.items;
  const auto& sourcePages = source->catalog->pages.items;
  if (static_cast<size_t>(firstDest) >= destPages.size() || static_cast<size_t>(lastDest) >= destPages.size()) {
    return kPdfOverlayDestPastEnd;
  }
  if (static_cast<size_t>(firstSrc) >= sourcePages.size() || static_cast<size_t>(lastSrc) >= sourcePages.size()) {
    return kPdfOverlaySourcePastEnd;
  }
  if (lastDest < firstDest || lastSrc < firstSrc) return kPdfOverlayBackwards;

  PdfCopyContext copy(dest, source, faults);
  // At least 1 after the check above, so it can serve as the divisor when destination pages are
  // matched to layers.
  const int32_t d = lastSrc - firstSrc + 1;
  // Each source page becomes one form XObject, drawn on every destination
  // page it is laid over. Its annotations are copied for the first of them
  // here, and copied again for each further one below: an annotation has
  // one page.
  struct Layer {
    int32_t form = 0;
    // Shared with the finisher, which writes the copied list here without its brackets; empty
    // until then.
    std::shared_ptr<std::string> annots = std::make_shared<std::string>();
    std::unique_ptr<PdfOverlayAnnotCopies> again;  // made when first needed
  };
  std::vector<Layer> layers(static_cast<size_t>(d));
  for (int32_t k = 0; k < d; ++k) {
    const PdfPage& from = *sourcePages[static_cast<size_t>(firstSrc + k)];
    std::vector<uint8_t> content;
    if (const int s = PageContent(source, from, &content); s != kPdfOk) return s;
    Layer& layer = layers[static_cast<size_t>(k)];
    layer.form = copy.Reserve();
    // References to the source page inside copied objects then name the destination page. A source
    // page beyond the end of the destination range has no such page, and its annotations are left
    // out below.
    if (firstDest + k <= lastDest) {
      copy.Alias(from.ref.number, destPages[static_cast<size_t>(firstDest + k)]->ref.number);
    }
    std::string annots;
    {
      std::lock_guard<std::mutex> hold(source->lock);
      PdfResolveValue(source->file.get(), PdfGraphValueOf(from.dictText, "/Annots"), PdfStrings::kDecrypted, &annots);
    }
    if (annots.rfind("[", 0) != 0 || firstDest + k > lastDest) annots = "[]";
    copy.NoteSourceAnnots(annots, from.ref.number);
    auto resources = std::make_shared<std::string>();
    const std::string value = from.resources.empty() ? std::string("<< >>") : from.resources;
    // Both values travel in one text, so the string called resources holds the annotation array
    // followed by the resources until the finisher splits it.
    if (const int s = copy.CopyValue(annots + " " + value, resources.get()); s != kPdfOk) return s;
    const std::string bbox = "[" + Num(from.mediaBoxF[0]) + " " + Num(from.mediaBoxF[1]) + " " +
                             Num(from.mediaBoxF[2]) + " " + Num(from.mediaBoxF[3]) + "]";
    // The finisher moves the content out, so it can deliver the stream only once. It also holds
    // copy by reference and must run while copy lives.
    copy.AddFinisher([&copy, number = layer.form, resources, bbox, annotsOut = layer.annots,
                      data = std::move(content)]() mutable {
      const size_t close = resources->find(']');
      *annotsOut = resources->substr(1, close - 1);
      copy.PutStream(number, "<< /Type /XObject /Subtype /Form /BBox " + bbox + " /Resources " + resources->substr(close + 1) +
                                 " >>",
                     std::move(data));
    });
  }
  PdfFormMerge form;
  if (const int s = PdfFormMergeStage(&copy, &form); s != kPdfOk) return s;
  if (const int s = copy.Finish(); s != kPdfOk) return s;

  // Every destination page: its content wrapped in q/Q, then the source
  // page's form drawn in place, under a name of its own.
  std::vector<std::pair<PdfPage*, std::string>> changed;
  for (int32_t j = firstDest; j <= lastDest; ++j) {
    PdfPage& page = *destPages[static_cast<size_t>(j)];
    // The source range repeats: with firstDest 2 and two source pages, destination pages 2 to 6
    // take layers 0, 1, 0, 1, 0.
    const int32_t k = (j - firstDest) % d;
    const PdfPage& from = *sourcePages[static_cast<size_t>(firstSrc + k)];
    std::string resources = ResourcesText(dest, page);
    std::string xobjects(PdfGraphValueOf(resources, "/XObject"));
    // An /XObject given by reference is resolved and written into the page's own resources, so a
    // dictionary object shared with other pages does not gain the new name.
    if (!xobjects.empty() && xobjects.rfind("<<", 0) != 0) {
      std::lock_guard<std::mutex> hold(dest->lock);
      std::string resolved;
      xobjects = PdfResolveValue(dest->file.get(), xobjects, PdfStrings::kDecrypted, &resolved) == kPdfOk &&
                         resolved.rfind("<<", 0) == 0
                     ? resolved
                     : std::string("<< >>");
    }
    if (xobjects.empty()) xobjects = "<< >>";
    const std::string name = FreeFormName(xobjects);
    resources = PdfDictWithKey(resources, "/XObject",
                               PdfDictWithKey(xobjects, name, PdfRefText(layers[static_cast<size_t>(k)].form)));
    const int32_t before = copy.NewStream("q\n");
    // Q undoes what the page's content did to the graphics state after the opening q, such as a
    // changed matrix. The form inherits the colours in force at Do, so both are set to black for
    // content that sets none.
    const int32_t after = copy.NewStream("Q\n0 0 0 rg\n0 0 0 RG\n" + PdfOverlayPlacement(page, from) + name + " Do\n");
    std::string contents;
    {
      std::lock_guard<std::mutex> hold(dest->lock);
      PdfResolveValue(dest->file.get(), PdfGraphValueOf(page.dictText, "/Contents"), PdfStrings::kAsStored, &contents);
    }
    std::string list = PdfRefText(before);
    const std::string_view given = PdfGraphValueOf(page.dictText, "/Contents");
    // An array, even one behind a reference, is spread into its entries, since /Contents may not
    // nest arrays. A single stream keeps its reference: 7 0 R between new streams 20 and 21 gives
    // [20 0 R 7 0 R 21 0 R].
    if (contents.rfind("[", 0) == 0) {
      for (const PdfObjRef& r : PdfFindReferences(contents, false)) list += " " + PdfRefText(r.number);
    } else if (PdfRefNumber(given) > 0) {
      list += " " + std::string(given);
    }
    list += " " + PdfRefText(after);
    std::string text = PdfDictWithKey(PdfPageTextInClear(dest, page), "/Contents", "[" + list + "]");
    text = PdfDictWithKey(text, "/Resources", resources);
    std::string laid = *layers[static_cast<size_t>(k)].annots;
    // The first d pages use the annotations copied in the first pass; from then on each page gets
    // fresh copies. laid is a copy of the layer's list, so overwriting it leaves the list intact
    // for later rounds.
    if (j - firstDest >= d) {
      Layer& layer = layers[static_cast<size_t>(k)];
      if (!layer.again) layer.again = std::make_unique<PdfOverlayAnnotCopies>(&copy, laid, form.active ? form.form : 0);
      if (const int s = layer.again->CopyFor(page.ref.number, &laid); s != kPdfOk) return s;
    }
    if (!PdfFindReferences(laid).empty()) {
      std::string annots;
      {
        std::lock_guard<std::mutex> hold(dest->lock);
        PdfResolveValue(dest->file.get(), PdfGraphValueOf(page.dictText, "/Annots"), PdfStrings::kDecrypted, &annots);
      }
      // The page's own annotations lose their outer brackets and stay ahead of the laid ones in
      // the joined array.
      const std::string own = annots.rfind("[", 0) == 0 ? annots.substr(1, annots.size() - 2) : std::string();
      text = PdfDictWithKey(text, "/Annots", "[" + own + " " + laid + " ]");
    }
    // Staged before the text is moved into changed on the next line.
    copy.PutObject(page.ref.number, text);
    changed.emplace_back(&page, std::move(text));
  }
  // Joined: nothing below fails.
  copy.Commit();
  PdfFormMergeCommit(form, dest);
  for (auto& [page, text] : changed) {
    // Taken before the move below, because PdfGraphValueOf reads from text, which the move
    // empties.
    page->resources = std::string(PdfGraphValueOf(text, "/Resources"));
    page->dictText = std::move(text);
  }
  return kPdfOk;
}

}  // namespace folvex
