// The record of one drawing (device, mapping, caches of the painting
// routines, base matrices, cancellation), what is drawn (page, form or
// pattern) and the placement of nested content.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "folvex/cos/image/image_records.h"
#include "folvex/render/render_dc.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_math.h"

namespace folvex {

struct PdfPage;
struct PdfPageContent;
struct PdfFormXObject;
struct PdfPattern;
struct PdfResourceEntry;
struct PdfDeviceFontCache;
class PdfFontRegistry;
class PdfTextFontCache;
struct PdfResources;
class PdfRenderPaint;

// Stops a drawing from another thread. A drawing checks it at every
// painting, text-showing, Do, Q and sh operator.
class PdfCancelToken {
 public:
  PdfCancelToken() = default;
  // A token that also stops the drawing once stillGoing answers false (an
  // event that another thread or process stops signalling).
  explicit PdfCancelToken(std::function<bool()> stillGoing) : stillGoing_(std::move(stillGoing)) {}
  void Cancel() { stop_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return stop_.load(std::memory_order_relaxed) || (stillGoing_ && !stillGoing_()); }

 private:
  std::atomic<bool> stop_{false};
  std::function<bool()> stillGoing_;
};

// Base matrices saved by q (and by each drawing set-up).
class PdfMatrixStack {
 public:
  // -1 at the bound, else 0.
  int Push(const PdfMatrix& m);
  // The top, or the identity when empty.
  PdfMatrix Top() const { return items_.empty() ? PdfMatrix{} : items_.back(); }
  // -1 when empty, else 0.
  int Pop();
  void Free() { items_.clear(); }
  size_t count() const { return items_.size(); }

 private:
  std::vector<PdfMatrix> items_;
};

// Origins and extents of a mapping, with its mode.
struct PdfMapping {
  int mode = kPdfMmText;
  PdfPoint windowOrg, viewportOrg;
  PdfSize windowExt{1, 1}, viewportExt{1, 1};
};

// The pen the painting routines made last; the values after set-up match
// no real pen.
struct PdfPenCache {
  int32_t style = 0;
  float realWidth = 999.0f;
  int32_t width = 0xFFFF;
  int32_t brushStyle = 0;
  uint32_t brushColor = 0;
  int32_t hatch = 0;
  std::vector<int32_t> dash;
  int32_t dashCount = 0xFFFF;
  double dashScale = 0;       // device units per dash length unit the style was made with
  int32_t unitsPerPixel = 1;  // the pen's units: device pixels, fractions of one (read under a
                              // 1/unitsPerPixel world transform), or 0: path units
};

struct PdfDeviceCaps {
  int technology = 0, rasterCaps = 0, logPixelsX = 0, logPixelsY = 0, horzRes = 0, vertRes = 0, numColors = 0,
      bitsPixel = 0;
};

// The work a drawing has done, shared by the content drawn inside it, for
// the bounds of one drawing (limits::kMaxDraw...).
struct PdfDrawWork {
  int64_t pathPoints = 0;
  int64_t nestedContents = 0;
  int64_t tilePixels = 0;
  bool spent = false;  // a bound was reached: the drawing stops, nothing more is painted
};

// Path kinds.
inline constexpr int32_t kPdfPathEmpty = 0, kPdfPathRects = 1, kPdfPathGeneral = 2, kPdfPathLines = 3;

// Colour spaces a drawing made from values given in place in a resource
// table, kept while it runs (by table entry).
using PdfKeptSpaces = std::map<const PdfResourceEntry*, std::shared_ptr<PdfColorSpace>>;

struct PdfRenderContext {
  float pageHeight = 0, pageWidth = 0, rotation = 0;
  int32_t zoom = 0;
  int32_t printer = 0, colorPrinter = 0;
  PdfRenderDc* dc = nullptr;
  PdfRenderPaint* paint = nullptr;  // the painting routines
  float devicePixel = 0;            // size of a device pixel in points
  int32_t devicePixelFixed = 0;     // the same × 10000
  std::array<int32_t, 17> paintWords{};
  int32_t& rectangleFlag() { return paintWords[9]; }
  uint32_t brush = 0, previousBrush = 0, brushColor = 0;
  uint32_t pen = 0, previousPen = 0;
  PdfPenCache penCache;
  int32_t pathTransformSet = 0, penWidthFactor = 0;
  int32_t callerZoom = 0;
  int32_t bit29 = 0, bit0 = 0;
  PdfDeviceCaps caps;
  PdfDeviceFontCache* fontCache = nullptr;
  PdfFontRegistry* fontRegistry = nullptr;
  PdfDcFont* dcFont = nullptr;
  int32_t fillModeCache = 0;
  int32_t pathKind = kPdfPathEmpty;
  PdfMatrixStack matrixStack;
  PdfMatrix baseMatrix;
  PdfMatrix contentMatrix;  // the CTM the content being drawn started with (its patterns' space)
  float unitsPerPointX = 0, unitsPerPointY = 0;
  std::vector<PdfPoint> devicePoints;  // the path's points, for the painting to map
  // Device points are mapped in 1/pathSubpixels of a pixel (a stroke's
  // path, so that a line falls on the pixels its position gives); the path
  // builders then put the inverse scale on the world transform.
  int32_t pathSubpixels = 1;
  int32_t paintFlags = 0;
  PdfMapping callerMapping;
  PdfRect deviceClipBox;
  PdfBox visibleBox;
  const PdfCancelToken* cancel = nullptr;
  bool cancelled = false;
  std::shared_ptr<PdfDrawWork> work;  // none: the work is not counted
  // The decode status of the first image that could not be drawn for want
  // of a decoder for its data (JPEG 2000, an unknown filter); the rest of
  // the page is drawn and the page's drawing reports it.
  int32_t undecodedImage = 0;
  int nesting = 0;  // content drawn inside content
  std::shared_ptr<PdfKeptSpaces> keptSpaces;
  std::shared_ptr<PdfTextFontCache> textFonts;  // fonts made ready for text, shared with nested drawings
  bool imageDrawn = false;  // an image was drawn: imageMatrix places it (unit square onto page space)
  PdfMatrix imageMatrix;
};

// What is drawn; the first of page, form and pattern that is given names the
// resources looked up.
struct PdfRenderRequest {
  const PdfPage* page = nullptr;
  const PdfPageContent* pageContent = nullptr;  // resources and content streams of page
  const PdfFormXObject* form = nullptr;
  const PdfPattern* pattern = nullptr;
  const PdfResources* resources = nullptr;  // looked up before all others (a Type 3 font's own)
  const void* preparedForms = nullptr;    // for the painting routines
  const void* preparedBrushes = nullptr;  // for the painting routines
  int32_t worldTransform = 0;  // out: the content places itself through the DC's transform
  int32_t nestedForms = 0;     // out: forms are drawn as nested content
  int32_t bit29 = 0;
  // A Type 3 glyph that declares its box (d1) is a shape: its colour
  // operators are ignored, the text's fill paints it.
  bool shapeOnly = false;
};

struct PdfRenderPlacement {
  PdfMatrix matrix;
  PdfBox box;
  int32_t rotation = 0;
  // The graphics state nested content starts from (a form's: the state at
  // its Do); null: a fresh one.
  const PdfGState* inherited = nullptr;
};

// Puts back what the painting's brush and pen displaced and deletes them.
void PdfRenderReleaseBrushAndPen(PdfRenderContext* ctx);
// Puts back the font a created font displaced and deletes the created one.
void PdfRenderDropDcFont(PdfRenderDc* dc, PdfDcFont* font);
// Makes a font of logFont the one held (and selected), reusing the one
// held when it is the same; false when none is held or it cannot be made.
bool PdfRenderSelectDcFont(PdfRenderDc* dc, PdfDcFont* held, const PdfLogFont& logFont);

// 1 after the check; sets ctx->cancelled once the token asks to stop.
int PdfRenderCheckCancel(PdfRenderContext* ctx);

// Counts amount more of the work the drawing has done of one kind; false,
// and the drawing spent, when that passes bound (or it was spent already).
bool PdfRenderSpend(const PdfRenderContext& ctx, int64_t PdfDrawWork::*done, int64_t amount, int64_t bound);
// Whether the drawing has reached a bound of its work.
inline bool PdfRenderSpent(const PdfRenderContext& ctx) { return ctx.work && ctx.work->spent; }

// The table of kind that lookups use: the request's own resources', else
// the page's, else the form's, else the pattern's (the first that has such
// a table); null when none has one.
const std::vector<PdfResourceEntry>* PdfRenderResourceTable(const PdfRenderRequest& request, int32_t kind);
// The resource entry of name in the table of kind: the page's, else the
// form's, else the pattern's (the first that has such a table decides).
const PdfResourceEntry* PdfRenderFindResource(const PdfRenderRequest& request, int32_t kind, std::string_view name);
// The entry's record as Record, null when it is none.
template <typename Record>
const Record* PdfRenderFindRecord(const PdfRenderRequest& request, int32_t kind, std::string_view name);

}  // namespace folvex

#include "folvex/cos/page/page_resources.h"

namespace folvex {

template <typename Record>
const Record* PdfRenderFindRecord(const PdfRenderRequest& request, int32_t kind, std::string_view name) {
  const PdfResourceEntry* entry = PdfRenderFindResource(request, kind, name);
  // Given by reference or in place in its table.
  return entry != nullptr ? dynamic_cast<const Record*>(entry->record()) : nullptr;
}

}  // namespace folvex
