// The graphics state of the content interpreter and its q/Q stack. q saves
// a deep copy; Q restores it, except the per-path counters, which belong to
// the path under construction and survive Q.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "folvex/cos/image/image_records.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_math.h"

namespace folvex {

struct PdfFont;
struct PdfExtGState;
struct PdfPattern;

// The fill or stroke colour: operator letter, family, components, space.
using PdfGStateColor = PdfColor;

// A logical font as the drawing context takes it.
struct PdfLogFont {
  int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
  uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
  uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  std::array<char, 32> faceName{};
  bool operator==(const PdfLogFont&) const = default;
};

// The font in use for text: its logical font, the font object that was in
// the drawing context before it and the one made for it (0: none).
struct PdfDcFont {
  PdfLogFont logFont;
  uint32_t previousFont = 0;
  uint32_t currentFont = 0;
  bool operator==(const PdfDcFont&) const = default;
};

struct PdfTextState {
  float charSpacing = 0, wordSpacing = 0, horizScaling = 100, leading = 0;
  std::array<char, limits::kFontNameSize> fontName{};
  float fontSize = 0;
  PdfMatrix lineMatrix;
  int32_t renderMode = 0;
  float rise = 0;
  PdfMatrix textMatrix;
  const PdfFont* font = nullptr;
  std::array<int32_t, 12> glyphRun{};  // bookkeeping of text showing; the last four are cleared at BT

  std::string_view FontName() const { return std::string_view(fontName.data()); }
};

// The rendered cell of a tiling pattern, kept by the pattern routines.
struct PdfPatternPaint {
  uint32_t memoryDc = 0, cellBitmap = 0, previousBitmap = 0;
  int32_t cellScale = 1;
  const PdfPattern* pattern = nullptr;
  bool operator==(const PdfPatternPaint&) const = default;
};

// Counted per path by the path operators and reset by the painting.
struct PdfPathStats {
  int32_t shortLines = 0, shortCurves = 0, lines = 0, curves = 0;
  int32_t flags = 0;  // low byte: thin rectangle; next byte: curves (and, on printers, lines)
  bool operator==(const PdfPathStats&) const = default;
};
inline constexpr int32_t kPdfPathStatsThinRect = 0xFF, kPdfPathStatsCurves = 0x100;

// Pending clip rules.
inline constexpr int32_t kPdfClipNone = 0, kPdfClipWinding = 9, kPdfClipEvenOdd = 10;

struct PdfGState {
  PdfRect clipBox;        // logical units, at the start of the drawing
  PdfRect clipBoxPoints;  // the same / 20
  int32_t intent = kPdfIntentRelative;
  int32_t lineJoin = 0, lineCap = 0;
  int32_t pendingClip = kPdfClipNone;
  PdfMatrix ctm;
  float flatness = 0, lineWidth = 1.0f, miterLimit = 10.0f;
  const PdfExtGState* extGState = nullptr;
  std::vector<int32_t> dash;  // fixed-form lengths then the phase; empty: solid
  PdfGStateColor fill{'g', kPdfCsDeviceGray, {}, nullptr};
  PdfGStateColor stroke{'G', kPdfCsDeviceGray, {}, nullptr};
  PdfTextState text;
  PdfPatternPaint pattern;
  int32_t smallCell = 0;
  PdfPathStats pathStats;  // not saved by q
  std::vector<PdfPoint> rectClipPoints;
  std::vector<uint8_t> rectClipTypes;
  int32_t rectClipFlag = 0;
  PdfMatrix auxMatrix;
  std::array<int32_t, 4> auxInts{};
  int32_t auxInt = 9;
  int32_t imageClipMode = 1;
  int32_t rectCount = 0;
  PdfDcFont dcFont;
  int32_t clipOpCount = 0;
};

// A fresh colour: letter 'G' for stroke, else 'g'; DeviceGray black.
void PdfGStateColorInit(PdfGStateColor* color, bool stroke);
void PdfTextStateInit(PdfTextState* text);
void PdfGStateInit(PdfGState* state);
// Deep copy of every field but the per-path counters of dst.
void PdfGStateCopy(PdfGState* dst, const PdfGState& src);

// Text state setters; 0 for a null state, else 1.
int PdfTextSetCharSpacing(float v, PdfTextState* t);
int PdfTextSetWordSpacing(float v, PdfTextState* t);
int PdfTextSetHorizScaling(float v, PdfTextState* t);
int PdfTextSetLeading(float v, PdfTextState* t);
int PdfTextSetRise(float v, PdfTextState* t);
int PdfTextSetRenderMode(int32_t v, PdfTextState* t);
// Stores the name (cut to the field, the terminator kept) and the size.
void PdfTextSetFont(std::string_view name, float size, PdfTextState* t);
void PdfTextSetMatrix(const PdfMatrix& m, PdfTextState* t);
void PdfTextMoveLine(float tx, float ty, PdfTextState* t);
void PdfTextMoveLineLeading(float tx, float ty, PdfTextState* t);
void PdfTextNextLine(PdfTextState* t);
void PdfTextStateBegin(PdfTextState* t, const PdfMatrix& ctm);
void PdfTextStateEnd(PdfTextState* t);

inline constexpr int kPdfGStateStackEmpty = -3270;

class PdfGStateStack {
 public:
  // q: a copy of state on top. 0, or -108 when the stack is at its bound
  // (nothing changes).
  int Push(const PdfGState& state);
  // Q: the top copied back into state (its per-path counters kept) and
  // removed. 0, or -3270 when empty (state unchanged).
  int Pop(PdfGState* state);
  size_t count() const { return items_.size(); }
  size_t capacity() const { return items_.capacity(); }
  const PdfGState& Top() const { return items_.back(); }
  // True when a saved state holds the pattern cell context memoryDc.
  bool HoldsPatternDc(uint32_t memoryDc) const;
  void Free();

 private:
  std::vector<PdfGState> items_;
};

}  // namespace folvex
