// Bounds the drawing context puts on what callers (and through them, files)
// can ask of it. Each limit is named here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vd::gdi {

// Live GDI objects at once: handles carry a 16-bit slot number.
inline constexpr uint32_t kMaxGdiHandles = 0xFFFF;

// Largest bitmap or surface, in pixels (the bitmap layer's own cap).
inline constexpr int64_t kMaxGdiPixels = int64_t{1} << 28;

// Nested SaveDC levels kept per DC.
inline constexpr int kMaxSaveLevels = 4096;

// Points in one path; more fail the call that would add them.
inline constexpr size_t kMaxPathPoints = size_t{1} << 22;

// Entries of a PS_USERSTYLE dash array.
inline constexpr size_t kMaxPenStyleEntries = 16;

// Device coordinates handed to the rasteriser are clamped to ± this (its
// fixed-point numbers hold about 2^23); anything beyond lies far outside
// any surface.
inline constexpr double kMaxDeviceCoordinate = 4'000'000.0;

// Dashes one stroke may be cut into; a finer pattern over a longer path is
// stroked solid (the rasteriser would otherwise spend its time on dashes
// far smaller than a pixel or far outside the surface).
inline constexpr double kMaxDashesPerStroke = 1 << 18;

// Sides a filled polygon may have for its rows to be bounded from its
// sides before they are searched (more: searched whole; the bound costs a
// pass over the rows per side).
inline constexpr size_t kMaxBoundedFillSides = 64;

// Points a filled path may have for cairo to fill it; a path with more is
// scan-converted a row at a time (cairo's time grows with the crossings of
// the sides, which a hostile path has by the billion).
inline constexpr size_t kMaxCairoFillPoints = 4096;

// Points a stroked path may have for cairo to stroke it at once; a longer
// path is stroked a piece of this many points at a time (cairo's time grows
// with the crossings of the stroke's outline).
inline constexpr size_t kMaxCairoStrokePoints = 4096;

// Line segments one Bézier is flattened into, at most.
inline constexpr int kMaxBezierSegments = 1024;

// Glyph bitmaps (GetGlyphOutline): the largest em in pixels and matrix
// entry, and the most pixels one bitmap may have.
inline constexpr double kMaxGlyphBitmapEm = 4096;
inline constexpr int64_t kMaxGlyphBitmapPixels = int64_t{16} << 20;

// Bytes the rasterised glyphs kept between text calls may take, and the
// largest single glyph kept (a bigger one is rasterised at each use).
inline constexpr size_t kGlyphCacheBytes = size_t{16} << 20;
inline constexpr size_t kMaxKeptGlyphBytes = size_t{1} << 20;

// System font matches kept by request (family, weight, slant, charset).
inline constexpr size_t kMaxFontMatchesKept = 1024;

// Bytes of a font program added from memory.
inline constexpr size_t kMaxFontProgramBytes = size_t{64} << 20;

// Faces of fonts removed from memory kept for their programs being added
// again: how many, and the bytes of their programs together.
inline constexpr size_t kMaxShelvedFonts = 64;
inline constexpr size_t kMaxShelvedFontBytes = size_t{64} << 20;

// Characters whose vertical forms one face remembers.
inline constexpr size_t kMaxVerticalFormsKept = 65536;

// Fonts added from memory and alive at once.
inline constexpr size_t kMaxMemoryFonts = 4096;

// Characters one text call draws; a longer string fails the call.
inline constexpr size_t kMaxTextCallChars = size_t{1} << 20;

// Largest em a font is made at, in device pixels: a larger size draws
// nothing (its outlines would only cover or miss the whole surface).
inline constexpr double kMaxEmPixels = 1.0e5;

}  // namespace vd::gdi
