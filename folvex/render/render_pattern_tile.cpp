/*
 * Turns the cell of a tiling pattern into bitmaps, lays copies of them over a clip, and draws
 * shading patterns straight into one. PdfPatternSetFromOperands records the chosen pattern in the
 * paint; PdfPatternTiles::Make draws its cell and hands out a number, Find turns that number back
 * into the tile, and PdfPatternCover copies the tile along the lattice. Drawing a cell runs its
 * content under a nested request, so Make may be entered again before it returns; cellsBeingDrawn,
 * shared by the whole thread, and the count in drawingsLeft_ bound that recursion.
 */
#include "folvex/render/render_pattern_tile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/color_convert.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_device_path.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_setup.h"
#include "folvex/render/render_shade.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

// The patterns whose cells are being drawn on this thread: a cell that uses
// its own pattern, directly or through others, gets no tile of it.
thread_local std::vector<const PdfPattern*> cellsBeingDrawn;

// Guards strictly nest, so the entry popped is the one this object pushed. A copy would pop a
// second time, hence no copying.
class CellOnChain {
 public:
  explicit CellOnChain(const PdfPattern* pattern) { cellsBeingDrawn.push_back(pattern); }
  ~CellOnChain() { cellsBeingDrawn.pop_back(); }
  CellOnChain(const CellOnChain&) = delete;
  CellOnChain& operator=(const CellOnChain&) = delete;
};

PdfAffine PatternMatrix(const PdfPattern& pattern) {
  const std::vector<float>& m = pattern.matrix;
  return m.size() == 6 ? PdfAffine{m[0], m[1], m[2], m[3], m[4], m[5]} : PdfAffine{};
}

// The colour of the components of an uncoloured pattern's underlying space,
// as RGB components.
void UnderlyingRgb(std::span<const float> comps, int32_t family, std::array<float, 4>* out) {
  // Missing components stay 0 and those past the fourth are dropped.
  float c[4] = {0, 0, 0, 0};
  std::copy_n(comps.begin(), std::min<size_t>(comps.size(), 4), c);
  // The family decides first and the count settles the rest: an ICC based space with 4 components
  // is read as CMYK, one with 3 as RGB.
  const char op = family == kPdfCsDeviceCMYK || comps.size() == 4 ? 'k'
                  : family == kPdfCsDeviceGray || comps.size() == 1 ? 'g'
                                                                     : 'r';
  // The colour reference holds red in its lowest byte: 0x0000FF becomes {1, 0, 0, 0}.
  const PdfColorRef ref = PdfColorOpToColorref(op, c);
  *out = {static_cast<float>(ref & 0xFF) / 255.0f, static_cast<float>((ref >> 8) & 0xFF) / 255.0f,
          static_cast<float>((ref >> 16) & 0xFF) / 255.0f, 0.0f};
}

// 0 means that no components are to be popped: no space, or an underlying family not listed here.
// The cap of 4 matches what UnderlyingRgb can hold.
size_t UnderlyingCount(const PdfColorSpace* space) {
  if (space == nullptr) return 0;
  switch (space->patternFamily) {
    case kPdfCsDeviceGray: case kPdfCsCalGray: case kPdfCsSeparation: case kPdfCsIndexed: return 1;
    case kPdfCsDeviceRGB: case kPdfCsCalRGB: case kPdfCsLab: return 3;
    case kPdfCsDeviceCMYK: return 4;
    case kPdfCsICCBased:
      return space->patternBase && space->patternBase->icc.n > 0 ? std::min<size_t>(space->patternBase->icc.n, 4) : 0;
    default: return 0;
  }
}

}  // namespace

void PdfPatternSetFromOperands(PdfOperandStack* operands, const PdfRenderRequest& request, const PdfPattern* owner,
                               PdfGStateColor* color, PdfPatternPaint* paint) {
  std::string name;
  // The name is the last operand written, so it comes off the stack before the components.
  PdfOperandPopString(operands, &name);
  const auto* record = PdfRenderFindRecord<PdfResPatternRecord>(request, kPdfResPattern, name);
  const PdfPattern* pattern = record != nullptr ? &record->pattern : nullptr;
  // The pattern whose cell is being drawn is not found again from inside it.
  if (pattern != nullptr && pattern == owner) pattern = nullptr;
  paint->pattern = pattern;
  paint->cellScale = 1;
  // Never more than the stack holds. With nothing to pop, the colour keeps the components it had.
  const size_t n = std::min(UnderlyingCount(color->colorSpace), operands->count());
  if (n == 0) return;
  std::vector<float> comps(n);
  // Filled from the back, since the last component is on top: for "0.1 0.2 0.3 /P1 scn", 0.3 goes
  // to comps[2] first and 0.1 to comps[0] last.
  for (size_t i = n; i-- > 0;) comps[i] = static_cast<float>(PdfOperandPopReal(operands));
  UnderlyingRgb(comps, color->colorSpace->patternFamily, &color->comps);
}

// Cheap refusals come first, then the bitmap size, then the lookup of a tile already made; only
// after that are drawings spent and the content decoded. Drawings spent on a cell that then fails
// are not given back, so failing cells count against the bound too.
uint32_t PdfPatternTiles::Make(const PdfRenderRequest& request, const PdfPattern& pattern, PdfRenderContext* ctx) {
  if (pattern.type != 1 || pattern.stream == nullptr || pattern.bbox.size() != 4 || ctx == nullptr) return 0;
  if (std::find(cellsBeingDrawn.begin(), cellsBeingDrawn.end(), &pattern) != cellsBeingDrawn.end()) return 0;
  // The box may name its corners in either order.
  const double x0 = std::min(pattern.bbox[0], pattern.bbox[2]), x1 = std::max(pattern.bbox[0], pattern.bbox[2]);
  const double y0 = std::min(pattern.bbox[1], pattern.bbox[3]), y1 = std::max(pattern.bbox[1], pattern.bbox[3]);
  const double xStep = std::fabs(double{pattern.xStep}), yStep = std::fabs(double{pattern.yStep});
  // Written as !(a > b) so that NaN is refused as well. A box [5 5 5 5] fails here because 5 > 5
  // is false.
  if (!(x1 > x0) || !(y1 > y0) || !(xStep > 0) || !(yStep > 0) || !std::isfinite(x1 - x0) ||
      !std::isfinite(y1 - y0) || !std::isfinite(xStep) || !std::isfinite(yStep)) {
    return 0;
  }

  // The cell at the device's resolution: pixels per cell unit along each
  // of the cell's axes, within the tile bounds.
  const PdfAffine cellToPage = PdfAffineThen(PatternMatrix(pattern), PdfAffineOf(ctx->contentMatrix));
  const PdfAffine cellToDevice = PdfAffineThen(cellToPage, PdfRenderPageToDevice(*ctx));
  if (!PdfAffineFinite(cellToDevice)) return 0;
  // The lengths of the cell's unit vectors on the device, so a turned cell keeps its resolution: a
  // = 0, b = 2 gives kx = 2. Both lengths can be above 0 while the axes are parallel, which the
  // determinant test catches.
  double kx = std::hypot(cellToDevice.a, cellToDevice.b), ky = std::hypot(cellToDevice.c, cellToDevice.d);
  if (!(kx > 0) || !(ky > 0) || std::fabs(cellToDevice.a * cellToDevice.d - cellToDevice.b * cellToDevice.c) <= 0) {
    return 0;
  }
  // At least one pixel a side; a cell wider than the bounds is drawn smaller.
  const double side = static_cast<double>(limits::kMaxPatternTileSide);
  kx = std::clamp(kx, 1.0 / (x1 - x0), side / (x1 - x0));
  ky = std::clamp(ky, 1.0 / (y1 - y0), side / (y1 - y0));
  const double pixels = std::ceil((x1 - x0) * kx) * std::ceil((y1 - y0) * ky);
  if (pixels > static_cast<double>(limits::kMaxPatternTilePixels)) {
    // The square root spreads the cut over both sides: at four times the allowed pixels, shrink is
    // 0.5 and each side is halved. Neither side falls below one pixel.
    const double shrink = std::sqrt(static_cast<double>(limits::kMaxPatternTilePixels) / pixels);
    kx = std::max(kx * shrink, 1.0 / (x1 - x0));
    ky = std::max(ky * shrink, 1.0 / (y1 - y0));
  }
  const auto w = static_cast<int32_t>(std::ceil((x1 - x0) * kx)), h = static_cast<int32_t>(std::ceil((y1 - y0) * ky));
  // The offset is part of the key because the tile stores its own cellToPage: the same pattern
  // shifted on the device needs another tile.
  const Key key{&pattern, {cellToDevice.a, cellToDevice.b, cellToDevice.c, cellToDevice.d, cellToDevice.e,
                           cellToDevice.f}};
  if (const auto it = made_.find(key); it != made_.end() && tiles_.contains(it->second)) return it->second;
  const int64_t drawings = pattern.paintType == 2 ? 1 : 2;
  if (drawingsLeft_ < drawings) return 0;
  // Trimmed before the new tile is added, so the tile returned is still there for the caller; the
  // total may exceed the bound until the next trim.
  Trim();
  drawingsLeft_ -= drawings;

  PdfDecoded content;
  const int decoded = PdfFilterDecode(pattern.stream.get(), &content);
  // A damaged stream is still drawn with what could be decoded.
  if (decoded != kPdfOk && decoded != kPdfFilterDamaged) return 0;
  // Only a view into content, which therefore must not be released until the last drawCell is
  // done.
  const std::string_view cellText(reinterpret_cast<const char*>(content.data()), content.size());

  // Kept local until finished, so a trim during nested drawing cannot erase it.
  PdfPatternTile tile;
  tile.width = w;
  tile.height = h;
  // Row 0 is the top of the cell, hence the negative y scale. With box [0 0 10 10] and 2 pixels a
  // unit, pixel (0, 0) is cell point (0, 10) and (20, 20) is (10, 0).
  tile.tileToCell = PdfAffineToMatrix(PdfAffine{1 / kx, 0, 0, -1 / ky, x0, y1});
  tile.cellToPage = PdfAffineToMatrix(cellToPage);
  tile.xStep = xStep;
  tile.yStep = yStep;
  tile.uncoloured = pattern.paintType == 2;
  tile.pattern = &pattern;

  // The cell in 1/20-point logical units, a point a pixel, on a background.
  const auto drawCell = [&](PdfTileBitmap* target, int background) {
    CellOnChain onChain(&pattern);
    PdfRenderRequest nested;
    nested.pattern = &pattern;
    // A pattern without resources of its own uses those of the content using it.
    nested.pageContent = pattern.resources ? nullptr : request.pageContent;
    nested.form = pattern.resources ? nullptr : request.form;
    PdfRenderPlacement placement;
    // Moves the box's lower left corner to the origin: for x from 5 to 15 and kx = 2 the offset is
    // -10, so 5 lands on 0 and 15 on 20.
    placement.matrix = PdfMatrix{static_cast<float>(kx), 0, 0, static_cast<float>(ky),
                                 static_cast<float>(-x0 * kx), static_cast<float>(-y0 * ky)};
    return PdfTileBitmapDraw(target, w, h, background, &nested, placement, cellText, ctx);
  };
  bool made = drawCell(&tile.mask, kPdfWhiteBrush);
  if (made && !tile.uncoloured) {
    // On white and on black: the pixels the cell paints are the same in
    // both, the rest differ, so the two XORed are the mask.
    made = drawCell(&tile.image, kPdfBlackBrush) &&
           tile.mask.dc->StretchBlt(0, 0, w, h, tile.image.dc.get(), 0, 0, w, h, kPdfSrcInvert);
  }
  PdfFilterRelease(pattern.stream.get(), &content);
  if (!made) return 0;

  // Numbers start at 1, leaving 0 for "no tile", and rise, so the first entry of tiles_ is the
  // oldest.
  const uint32_t id = ++next_;
  tiles_.emplace(id, std::move(tile));
  made_[key] = id;
  // Must count as Trim does, two bitmaps for a coloured cell, or the total drifts.
  pixels_ += drawings * int64_t{w} * h;
  return id;
}

// Adding tiles does not move the others in the map, so the pointer holds until Trim erases that
// tile.
const PdfPatternTile* PdfPatternTiles::Find(uint32_t id) const {
  const auto it = tiles_.find(id);
  return it != tiles_.end() ? &it->second : nullptr;
}

// The number plays no part; any tile, this one included, may go if it is among the oldest.
void PdfPatternTiles::Release(uint32_t) { Trim(); }

void PdfPatternTiles::Trim() {
  while (pixels_ > limits::kMaxPatternTileCachePixels && !tiles_.empty()) {
    const auto oldest = tiles_.begin();
    const PdfPatternTile& tile = oldest->second;
    pixels_ -= (tile.uncoloured ? 1 : 2) * int64_t{tile.width} * tile.height;
    // The key goes before the tile, while oldest can still be read.
    std::erase_if(made_, [&](const auto& entry) { return entry.second == oldest->first; });
    tiles_.erase(oldest);
  }
}

void PdfPatternCover(PdfRenderDc* dc, const PdfPatternTile& tile, const PdfRenderContext& ctx) {
  // Device pixels for the duration: origins 0, unit extents, no transform.
  PdfMapping old;
  PdfGdiSetMapping(dc, PdfMapping{}, &old);
  // The clip box comes back in logical units, so mapping and transform are reset before it is
  // asked for.
  dc->SetWorldTransform(PdfMatrix{});
  PdfRect clip;
  const PdfAffine cellToDevice = PdfAffineThen(PdfAffineOf(tile.cellToPage), PdfRenderPageToDevice(ctx));
  const double det = cellToDevice.a * cellToDevice.d - cellToDevice.b * cellToDevice.c;
  if (dc->GetClipBox(&clip) > kPdfNullRegion && PdfAffineFinite(cellToDevice) && det != 0 && std::isfinite(1 / det)) {
    // The clip box's corners in cell space give the lattice cells that meet it.
    const PdfAffine inverse{cellToDevice.d / det,  -cellToDevice.b / det, -cellToDevice.c / det, cellToDevice.a / det,
                         (cellToDevice.c * cellToDevice.f - cellToDevice.d * cellToDevice.e) / det,
                         (cellToDevice.b * cellToDevice.e - cellToDevice.a * cellToDevice.f) / det};
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    // All four corners are needed, since under rotation or skew any of them can be the extreme
    // one.
    for (const auto& [px, py] : {std::pair{clip.left, clip.top}, std::pair{clip.right, clip.top},
                                 std::pair{clip.left, clip.bottom}, std::pair{clip.right, clip.bottom}}) {
      const double x = inverse.a * px + inverse.c * py + inverse.e, y = inverse.b * px + inverse.d * py + inverse.f;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const PdfAffine tileToCell = PdfAffineOf(tile.tileToCell);
    const double x0 = tileToCell.e, y1 = tileToCell.f;
    const double x1 = x0 + tile.width * tileToCell.a, y0 = y1 + tile.height * tileToCell.d;
    // Cell i spans x0 + i * xStep to x1 + i * xStep. For a cell from 0 to 10, step 10 and a clip
    // from 25 to 47, the first is ceil(15 / 10) = 2 and the last floor(47 / 10) = 4.
    const double iFirst = std::ceil((minX - x1) / tile.xStep), iLast = std::floor((maxX - x0) / tile.xStep);
    const double jFirst = std::ceil((minY - y1) / tile.yStep), jLast = std::floor((maxY - y0) / tile.yStep);
    // 0 when the clip lies wholly in a gap: cell 0 to 10, step 100 and clip 20 to 80 give first 1
    // and last 0.
    const double cells = (iLast - iFirst + 1) * (jLast - jFirst + 1);
    // Each copy costs the device pixels it covers of the clip box: tiles
    // far larger than their steps overlap over and over.
    const double tileArea = std::fabs(det) * tile.width * tile.height * std::fabs(tileToCell.a * tileToCell.d);
    const double clipArea = (static_cast<double>(clip.right) - clip.left) * (static_cast<double>(clip.bottom) - clip.top);
    // The added 1 gives even copies smaller than a pixel a cost, and a coloured copy takes two
    // blits: 100 coloured cells of 400 pixels cost 100 * 401 * 2 = 80200.
    const double pixels = cells * (std::min(tileArea, clipArea) + 1) * (tile.uncoloured ? 1 : 2);
    // The lattice is checked first, so one that is refused spends nothing. Capping at the limit
    // plus 1 keeps the conversion to int64_t in range while still exceeding the limit.
    if (std::isfinite(cells) && cells > 0 && cells <= static_cast<double>(limits::kMaxPatternCells) &&
        PdfRenderSpend(ctx, &PdfDrawWork::tilePixels,
                       static_cast<int64_t>(std::min(pixels, static_cast<double>(limits::kMaxDrawTilePixels) + 1)),
                       limits::kMaxDrawTilePixels)) {
      const PdfAffine tileToDevice = PdfAffineThen(tileToCell, cellToDevice);
      const int w = tile.width, h = tile.height;
      for (double j = jFirst; j <= jLast; ++j) {
        for (double i = iFirst; i <= iLast; ++i) {
          // Cell (i, j) is cell (0, 0) moved along the lattice.
          PdfAffine world = tileToDevice;
          // Worked out from i and j each time, so rounding does not add up across the lattice.
          // With a = 2 and xStep = 10, cell i = 3 moves 60 pixels along x.
          world.e += i * tile.xStep * cellToDevice.a + j * tile.yStep * cellToDevice.c;
          world.f += i * tile.xStep * cellToDevice.b + j * tile.yStep * cellToDevice.d;
          dc->SetWorldTransform(PdfAffineToMatrix(world));
          if (tile.uncoloured) {
            // The operation is P ^ (S & (D ^ P)): white source bits give back the page, black ones
            // the brush.
            dc->StretchBlt(0, 0, w, h, tile.mask.dc.get(), 0, 0, w, h, kPdfPsdPxax);
          } else {
            // The page kept where the mask is white, the cell's image put in where it is black.
            dc->StretchBlt(0, 0, w, h, tile.mask.dc.get(), 0, 0, w, h, kPdfSrcAnd);
            // Has to follow the AND, which blacked out the pixels the cell paints; the image is
            // black everywhere else, so the OR mixes no colours.
            dc->StretchBlt(0, 0, w, h, tile.image.dc.get(), 0, 0, w, h, kPdfSrcPaint);
          }
        }
      }
    }
  }
  // The caller's mapping comes back, but its world transform does not: it is left reset.
  dc->SetWorldTransform(PdfMatrix{});
  PdfGdiSetMapping(dc, old, nullptr);
}

void PdfPatternShade(PdfRenderDc* dc, const PdfPattern& pattern, const PdfMapping& drawing, PdfRenderContext* ctx) {
  // A shading held by the pattern itself wins over one from the resources, which counts only if
  // its record really is a shading record.
  const PdfShading* shading = pattern.inlineShading.get();
  if (shading == nullptr && pattern.shading != nullptr) {
    if (const auto* record = dynamic_cast<const PdfResShadingRecord*>(pattern.shading->record.get())) {
      shading = &record->shading;
    }
  }
  if (pattern.type != 2 || shading == nullptr) return;
  // Placed by the matrix of the content using the pattern, as tiles are.
  const PdfMatrix ctm = PdfAffineToMatrix(PdfAffineThen(PatternMatrix(pattern), PdfAffineOf(ctx->contentMatrix)));
  const int mode = dc->SetMapMode(drawing.mode);
  PdfMapping before;
  PdfGdiSetMapping(dc, drawing, &before);
  // Drawn straight into the clip: the shading paints nothing outside it.
  PdfShadeDraw(dc, dc, ctm, static_cast<int>(ctx->rotation), ctx->pageWidth, ctx->pageHeight, *shading, ctx);
  PdfGdiSetWorldTransform(dc, PdfMatrix{});
  if (mode != 0) dc->SetMapMode(mode);
  PdfGdiSetMapping(dc, before, nullptr);
}

}  // namespace folvex
