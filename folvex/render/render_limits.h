// Every bound the renderer puts on hostile content, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "folvex/resources/res_limits.h"

namespace folvex::limits {

// Operands waiting for their operator; a stream that pushes more loses the
// older half (an operator takes its operands from the top).
inline constexpr size_t kMaxRenderOperands = 4096;
// Bytes those operands may hold together (a TJ array or a long string).
inline constexpr size_t kMaxRenderOperandBytes = size_t{16} << 20;
// Longest operand read as a number.
inline constexpr size_t kMaxNumberOperand = 255;

// Graphics states saved by q at once; a deeper q saves nothing and its Q
// restores nothing.
inline constexpr size_t kMaxGStateDepth = 1024;

// Points of one path under construction; further segments are dropped.
inline constexpr size_t kMaxPathPoints = size_t{1} << 22;

// Entries of a dash array (lengths, the phase excluded).
inline constexpr size_t kMaxDashEntries = 64;
// Dashes the old mode's dash walk draws for one path; the rest of a path
// whose pattern is finer is drawn solid.
inline constexpr size_t kMaxDashWalkSteps = size_t{1} << 16;
// Curve samples the old mode's dash walk takes for one path (a thousand a
// curve); curves past them are drawn solid.
inline constexpr size_t kMaxDashCurveSamples = size_t{1} << 24;

// Widest pen and longest dash or gap, in device units, that painting asks
// of the drawing context (a hostile width or matrix gives no larger).
inline constexpr uint32_t kMaxPenUnits = 1u << 20;

// Largest drawing-space coordinate a shading gives the drawing context
// (user space × 10000): hostile coordinates and matrices stop there.
inline constexpr double kMaxShadeUnits = 2.0e9;
// Calculator steps the function evaluations of one shading colour may take.
inline constexpr uint64_t kShadeFunctionSteps = 100000;

// Smooth-shading triangles: split no deeper than this, at most this many
// filled per shading, flat when no component spreads further, small when no
// edge is longer on the page (points); colour components per vertex.
inline constexpr int kMaxShadeDepth = 14;
inline constexpr size_t kMaxShadeFills = 200000;
inline constexpr float kShadeFlatSpread = 4.0f / 255;
inline constexpr double kShadeSmallEdge = 2.0;
inline constexpr size_t kMaxShadeComponents = 32;
// Cells a side a patch of a patch mesh is cut into.
inline constexpr int kMaxPatchCells = 64;
// Vertices read from one mesh shading's data.
inline constexpr size_t kMaxMeshVertices = size_t{1} << 21;
// Mesh triangles whose outlines are added to an offscreen copy's clip one by
// one; past it their bounding box is added instead.
inline constexpr size_t kMaxShadeClipTriangles = 65536;

// Bytes of a font resource name kept in the text state (NUL included).
inline constexpr size_t kFontNameSize = 52;

// Bytes of a glyph name kept from a /Differences array; longer names are
// cut (no glyph list holds a name that long).
inline constexpr size_t kMaxGlyphNameBytes = 127;

// Type 3 glyph procedures drawn inside one another's text (a glyph that
// shows text in a Type 3 font); deeper glyphs draw nothing.
inline constexpr int kMaxType3Nesting = 4;
// Glyphs of one string drawn from Type 3 procedures, at most; the rest of
// the string only advances.
inline constexpr size_t kMaxType3GlyphsPerString = 65536;

// Type 3 glyphs kept as masks: pixels a side of one mask (a glyph shown
// larger is drawn by its procedure at each occurrence), and the bytes and
// the glyphs (each mask holds two drawing-context objects) one drawing
// keeps; the oldest go first.
inline constexpr int32_t kMaxType3GlyphSide = 1024;
inline constexpr int64_t kMaxType3CacheBytes = int64_t{32} << 20;
inline constexpr size_t kMaxType3CacheGlyphs = 2048;

// Bytes of an embedded font program decoded for drawing: the resource
// layer's kMaxFontProgramBytes, which its readers hold programs to too.

// Text whose em passes this many logical units (1/20 point: 100 000
// points) is not drawn, only advanced.
inline constexpr double kMaxTextEmUnits = 2.0e6;

// Bold copies each side of a glyph bitmap made bold (the line width of
// fill-then-stroke text on printers sets their number), at most.
inline constexpr int32_t kMaxGlyphBoldCopies = 64;

// The work of one drawing, whatever its content, so that a page of a few
// megabytes draws in seconds: points of the paths painted (filled, stroked
// or clipped with), content drawn inside content (forms, pattern cells,
// glyph procedures, appearances), and device pixels pattern tiles are
// copied onto (a copy counts the pixels of the clip box it can reach). A
// drawing that would pass one paints nothing more and reports no memory.
inline constexpr int64_t kMaxDrawPathPoints = int64_t{1} << 22;
inline constexpr int64_t kMaxDrawNestedContents = int64_t{1} << 16;
inline constexpr int64_t kMaxDrawTilePixels = int64_t{1} << 28;

// Content drawn inside content (forms, pattern cells, glyph procedures,
// appearance streams); a deeper drawing draws nothing.
inline constexpr int kMaxDrawNesting = 32;

// Deferred text of one rectangle run; past it the run is dropped and its
// rectangles painted as they come.
inline constexpr size_t kMaxDeferredRunText = size_t{1} << 20;
// A run that ends goes back to its resume point and reads text again; all
// such re-reading of one content text stays within this many times its size.
inline constexpr size_t kRunRereadFactor = 1;
// Rectangles one run holds; a further one ends the run.
inline constexpr size_t kMaxRunRects = 4096;

// Largest offscreen bitmap the interpreter makes, in pixels a side and in
// pixels in all.
inline constexpr int32_t kMaxOffscreenSide = 16384;
inline constexpr int64_t kMaxOffscreenPixels = int64_t{64} << 20;
// Pixels of the sh operator's offscreen copy of a shading: one per device
// pixel up to this, a whole fraction of them past it.
inline constexpr int64_t kMaxShadeOffscreenPixels = int64_t{32} << 20;

// Default bound on the text one stream decodes to (callers may pass another).
inline constexpr uint64_t kDecodeTextCap = uint64_t{100} << 20;

// Pixels of one image drawn (width x height, counted in 64 bits); a larger
// image is not drawn.
inline constexpr int64_t kMaxImagePixels = int64_t{256} << 20;

// A JPEG image whose full-size 24-bit bitmap passes the first bound is
// decoded at half size, past the second at a quarter, past the third at an
// eighth.
inline constexpr uint64_t kJpegFullSizeBytes = uint64_t{32} << 20;
inline constexpr uint64_t kJpegHalfSizeBytes = uint64_t{128} << 20;
inline constexpr uint64_t kJpegQuarterSizeBytes = uint64_t{512} << 20;

// Forms drawn inside one another; deeper forms draw nothing (the general
// content bound kMaxDrawNesting still holds above it).
inline constexpr int kMaxFormNesting = 12;

// A tiling pattern's cell drawn into its tile: pixels a side and in all (a
// larger cell is drawn at a coarser resolution), and the copies of it one
// fill may make (a fill needing more paints nothing of the pattern).
inline constexpr int32_t kMaxPatternTileSide = 4096;
inline constexpr int64_t kMaxPatternTilePixels = int64_t{4} << 20;
inline constexpr int64_t kMaxPatternCells = int64_t{1} << 18;
// Pattern cells one drawing draws into tiles (a coloured cell counts twice),
// and the tile pixels it keeps for later uses of the same patterns.
inline constexpr int64_t kMaxPatternCellDrawings = 4096;
inline constexpr int64_t kMaxPatternTileCachePixels = int64_t{64} << 20;
// Device pixels of one band of an image mask painted with a pattern (the
// page under it is copied aside a band at a time).
inline constexpr int64_t kMaxMaskPatternBandPixels = int64_t{4} << 20;
// Device pixels of the offscreen copy an annotation appearance is drawn
// into before it is ANDed with the page; a larger one is drawn straight
// onto the page with its pens and brushes ANDed.
inline constexpr int64_t kMaxAppearanceOffscreenPixels = int64_t{16} << 20;
// A bitmap goes to a printer in bands of at most this many bytes of bits
// (and, under a world transform, this many pixels).
inline constexpr int64_t kMaxDibBandBytes = int64_t{10} << 20;
inline constexpr int64_t kMaxDibBandPixels = 500000;
// Pixels the old transform mode copies one by one for a turned or skewed
// picture (the image drawing samples a larger one more coarsely).
inline constexpr int64_t kMaxPixelPlotPixels = int64_t{16} << 20;

// Embedded font programs kept decoded between drawings of a document: how
// many, and their bytes (stored and decoded) together.
inline constexpr size_t kMaxKeptFontPrograms = 64;
inline constexpr size_t kMaxKeptFontProgramBytes = size_t{32} << 20;

}  // namespace folvex::limits
