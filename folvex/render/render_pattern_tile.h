// Pattern colours and their tiles: scn/SCN with a pattern name picks the
// pattern (and, for an uncoloured one, its colour); the cell of a tiling
// pattern is then drawn once into an offscreen bitmap at the device's
// resolution, and path fills cover their clip with copies of that tile.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_operands.h"
#include "folvex/render/render_tile_bitmap.h"

namespace folvex {

// A tiling pattern's cell drawn into bitmaps. Pixel (u, v) of a bitmap, v
// counted downwards, is cell-space point tileToCell(u, v); cell space maps
// through cellToPage onto the page space the painting's points use (the CTM
// applied, before the page rotation). What the cell does not paint lets the
// page show through: a coloured cell keeps a mask (black where the cell
// paints, white elsewhere) and its image on black; an uncoloured cell one
// bitmap, black where it paints on white.
struct PdfPatternTile {
  PdfTileBitmap mask;   // the uncoloured cell's only bitmap
  PdfTileBitmap image;  // coloured cells
  int32_t width = 0, height = 0;
  PdfMatrix tileToCell, cellToPage;
  double xStep = 0, yStep = 0;  // the cell's lattice, in cell space (both above 0)
  bool uncoloured = false;
  const PdfPattern* pattern = nullptr;
};

// The tiles of one drawing, by the number the graphics state keeps.
class PdfPatternTiles {
 public:
  // The tile of the pattern's cell for the drawing in ctx: made the first
  // time the pattern is used at that placement on the device, the same tile
  // afterwards (a cell using another pattern draws it once, not once per
  // drawing of its own). 0 when there is none: not a tiling pattern, no cell
  // content, a pattern whose cell is being drawn already, a singular matrix,
  // no bitmap, or the drawing's cells spent (limits::kMaxPatternCellDrawings).
  uint32_t Make(const PdfRenderRequest& request, const PdfPattern& pattern, PdfRenderContext* ctx);
  // Null for 0 or a tile no longer kept.
  const PdfPatternTile* Find(uint32_t id) const;
  // Tiles stay for later uses of their pattern while the tiles kept hold at
  // most limits::kMaxPatternTileCachePixels; the oldest go first.
  void Release(uint32_t id);

 private:
  // Lets the oldest tiles go while the tiles kept hold more pixels than allowed.
  void Trim();

  using Key = std::pair<const PdfPattern*, std::array<double, 6>>;
  std::map<uint32_t, PdfPatternTile> tiles_;
  std::map<Key, uint32_t> made_;
  uint32_t next_ = 0;
  int64_t pixels_ = 0;
  int64_t drawingsLeft_ = limits::kMaxPatternCellDrawings;
};

// scn/SCN in a Pattern space: pops the pattern's name and, for an uncoloured
// pattern, the components of its underlying space, which are kept in
// color->comps as RGB. paint->pattern names the pattern (null when the
// resources have none of that name).
void PdfPatternSetFromOperands(PdfOperandStack* operands, const PdfRenderRequest& request, const PdfPattern* owner,
                               PdfGStateColor* color, PdfPatternPaint* paint);

// Covers the clip of dc with copies of the tile, one a cell of the
// pattern's lattice that meets the clip box; an uncoloured tile paints the
// brush selected in dc where its pixels are black and leaves the rest as it
// was. Cells beyond limits::kMaxPatternCells paint nothing; copies past the
// drawing's bound of tile pixels (limits::kMaxDrawTilePixels) paint nothing
// and stop the drawing.
void PdfPatternCover(PdfRenderDc* dc, const PdfPatternTile& tile, const PdfRenderContext& ctx);

// Covers the clip of dc with a shading pattern's shading, placed by the
// pattern's Matrix in the space of the content using it; drawing is the
// mapping (1/20-point logical units) the shading is drawn under.
void PdfPatternShade(PdfRenderDc* dc, const PdfPattern& pattern, const PdfMapping& drawing, PdfRenderContext* ctx);

}  // namespace folvex
