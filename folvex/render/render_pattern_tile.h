// Pattern colours and their tiles: scn/SCN with a pattern name picks the
// pattern (and, for an uncoloured one, its colour); the cell of a tiling
// pattern is then drawn once into an offscreen bitmap at the device's
// resolution, and path fills cover their clip with copies of that tile.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_operands.h"

namespace folvex {

// A tiling pattern's cell drawn into a bitmap. Pixel (u, v) of the bitmap,
// v counted downwards, is cell-space point tileToCell(u, v); cell space
// maps through cellToPage onto the page space the painting's points use
// (the CTM applied, before the page rotation).
struct PdfPatternTile {
  std::unique_ptr<PdfRenderDc> dc;  // holds the bitmap; its logical units are the bitmap's pixels
  uint32_t bitmap = 0, previousBitmap = 0;
  int32_t width = 0, height = 0;
  PdfMatrix tileToCell, cellToPage;
  double xStep = 0, yStep = 0;  // the cell's lattice, in cell space (both above 0)
  bool uncoloured = false;
  const PdfPattern* pattern = nullptr;

  PdfPatternTile() = default;
  PdfPatternTile(PdfPatternTile&&) = default;
  PdfPatternTile& operator=(PdfPatternTile&&) = default;
  ~PdfPatternTile();
};

// The tiles of one drawing, by the number the graphics state keeps.
class PdfPatternTiles {
 public:
  // Draws the pattern's cell for the drawing in ctx; the tile's number, 0
  // when there is none (not a tiling pattern, no cell content, a pattern
  // whose cell is being drawn already, a singular matrix, no bitmap).
  uint32_t Make(const PdfRenderRequest& request, const PdfPattern& pattern, PdfRenderContext* ctx);
  // Null for 0 or a released number.
  const PdfPatternTile* Find(uint32_t id) const;
  void Release(uint32_t id);

 private:
  std::map<uint32_t, PdfPatternTile> tiles_;
  uint32_t next_ = 0;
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
// was. Cells beyond limits::kMaxPatternCells paint nothing.
void PdfPatternCover(PdfRenderDc* dc, const PdfPatternTile& tile, const PdfRenderContext& ctx);

}  // namespace folvex
