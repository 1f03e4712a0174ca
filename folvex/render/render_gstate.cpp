// Graphics state, text state and the q/Q stack.
#include "folvex/render/render_gstate.h"

#include <algorithm>
#include <new>

#include "folvex/cos/status.h"

namespace folvex {

// Sets up, changes, saves and restores the drawing state through plain functions on records the
// caller owns. Text line moves all end in PdfTextMoveLine, which keeps the line and text matrices
// in step. The stack stores whole copies and restores them through PdfGStateCopy, so the live path
// counters outlast a restore.
void PdfGStateColorInit(PdfGStateColor* color, bool stroke) {
  *color = PdfGStateColor{stroke ? 'G' : 'g', kPdfCsDeviceGray, {}, nullptr};
}

void PdfTextStateInit(PdfTextState* text) { *text = PdfTextState{}; }

void PdfGStateInit(PdfGState* state) { *state = PdfGState{}; }

// Pointer members such as extGState and text.font are copied as addresses, so their targets must
// outlive each copy's use.
void PdfGStateCopy(PdfGState* dst, const PdfGState& src) {
  if (dst == &src) return;
  const PdfPathStats kept = dst->pathStats;
  *dst = src;
  dst->pathStats = kept;
}

int PdfTextSetCharSpacing(float v, PdfTextState* t) { return t ? (t->charSpacing = v, 1) : 0; }
int PdfTextSetWordSpacing(float v, PdfTextState* t) { return t ? (t->wordSpacing = v, 1) : 0; }
int PdfTextSetHorizScaling(float v, PdfTextState* t) { return t ? (t->horizScaling = v, 1) : 0; }
int PdfTextSetLeading(float v, PdfTextState* t) { return t ? (t->leading = v, 1) : 0; }
int PdfTextSetRise(float v, PdfTextState* t) { return t ? (t->rise = v, 1) : 0; }
int PdfTextSetRenderMode(int32_t v, PdfTextState* t) { return t ? (t->renderMode = v, 1) : 0; }

void PdfTextSetFont(std::string_view name, float size, PdfTextState* t) {
  // A longer name is cut: the field keeps what fits and its terminator.
  const size_t n = std::min(name.size(), t->fontName.size() - 1);
  // Clearing first removes the tail of a longer earlier name, since FontName() reads up to the
  // first zero.
  std::fill(t->fontName.begin(), t->fontName.end(), '\0');
  std::copy_n(name.begin(), n, t->fontName.begin());
  t->fontSize = size;
}

void PdfTextSetMatrix(const PdfMatrix& m, PdfTextState* t) {
  t->lineMatrix = m;
  t->textMatrix = m;
}

// The offset is taken along the line matrix's own axes: with a = d = 2, b = c = 0, e = 10, f = 20,
// a move of (3, -5) gives e = 16, f = 10.
void PdfTextMoveLine(float tx, float ty, PdfTextState* t) {
  PdfMatrix& lm = t->lineMatrix;
  const float e = tx * lm.a + ty * lm.c + lm.e;
  const float f = tx * lm.b + ty * lm.d + lm.f;
  lm.e = e;
  lm.f = f;
  t->textMatrix = lm;
}

void PdfTextMoveLineLeading(float tx, float ty, PdfTextState* t) {
  // A ty of -12 stores a leading of 12, so PdfTextNextLine repeats the same drop.
  t->leading = -ty;
  PdfTextMoveLine(tx, ty, t);
}

void PdfTextNextLine(PdfTextState* t) { PdfTextMoveLine(0, -t->leading, t); }

void PdfTextStateBegin(PdfTextState* t, const PdfMatrix& ctm) {
  t->lineMatrix = ctm;
  t->textMatrix = ctm;
  std::fill(t->glyphRun.begin() + 7, t->glyphRun.begin() + 11, 0);
}

void PdfTextStateEnd(PdfTextState* t) {
  t->lineMatrix = PdfMatrix{};
  t->textMatrix = PdfMatrix{};
}

int PdfGStateStack::Push(const PdfGState& state) {
  if (items_.size() >= limits::kMaxGStateDepth) return kPdfNoMemory;
  try {
    // Room in steps of five records.
    if (items_.size() == items_.capacity()) items_.reserve(items_.capacity() + 5);
    // Copying the state's vectors can allocate too, so this can throw even with room reserved; the
    // depth then stays as it was.
    items_.push_back(state);
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  return kPdfOk;
}

int PdfGStateStack::Pop(PdfGState* state) {
  if (items_.empty()) return kPdfGStateStackEmpty;
  // Copied before the pop, because back() refers into the vector.
  PdfGStateCopy(state, items_.back());
  items_.pop_back();
  return kPdfOk;
}

// A memoryDc of 0 matches saved states without a cell.
bool PdfGStateStack::HoldsPatternDc(uint32_t memoryDc) const {
  return std::any_of(items_.begin(), items_.end(),
                     [memoryDc](const PdfGState& s) { return s.pattern.memoryDc == memoryDc; });
}

void PdfGStateStack::Free() {
  items_.clear();
  items_.shrink_to_fit();
}

}  // namespace folvex
