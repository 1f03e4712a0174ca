// Path construction, clipping and painting operators, and the rectangle
// run: filled rectangles 0.12 high drawn again at the same place right after
// themselves are painted once the run ends.
#include <algorithm>
#include <cmath>

#include "folvex/render/render_interp_impl.h"
#include "folvex/render/render_limits.h"

namespace folvex::render_detail {
namespace {

// Compared for equality, so only a rectangle of exactly this height starts a run. Later rectangles
// of the same run may have any height.
constexpr int32_t kRunHeight = 1200;  // 0.12 in fixed form

// The end-path operator gets a code as well, so that a pending clip still reaches the painter. -1
// marks an operator that paints nothing, which PathOp ignores.
int PaintCode(PdfOp op) {
  switch (op) {
    case PdfOp::kEndPath: return kPdfPaintNone;
    case PdfOp::kStroke: return kPdfPaintStroke;
    case PdfOp::kCloseStroke: return kPdfPaintCloseStroke;
    case PdfOp::kFill: case PdfOp::kFillObsolete: return kPdfPaintFill;
    case PdfOp::kFillEvenOdd: case PdfOp::kFillEvenOddObsolete: return kPdfPaintFillEvenOdd;
    case PdfOp::kFillStroke: return kPdfPaintFillStroke;
    case PdfOp::kCloseFillStroke: return kPdfPaintCloseFillStroke;
    case PdfOp::kFillStrokeEvenOdd: return kPdfPaintFillStrokeEvenOdd;
    case PdfOp::kCloseFillStrokeEvenOdd: return kPdfPaintCloseFillStrokeEvenOdd;
    default: return -1;
  }
}

// Operators that fill and also stroke are left out: they take no part in a rectangle run.
bool IsFill(PdfOp op) {
  return op == PdfOp::kFill || op == PdfOp::kFillObsolete || op == PdfOp::kFillEvenOdd ||
         op == PdfOp::kFillEvenOddObsolete;
}

// The comparisons are strict, so rectangles that merely share an edge do not meet: spans 0 to 10
// and 10 to 20 stay apart.
bool Meets(const PdfRect& a, const PdfRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

double Length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Moves end along the segment from start so that it is p points long.
PdfPoint Lengthen(PdfPoint start, PdfPoint end, double p) {
  // Coordinates hold 10000 units per point; the differences are taken in double, so distant points
  // cannot overflow 32 bits.
  const double dx = (static_cast<double>(end.x) - start.x) * 0.0001, dy = (static_cast<double>(end.y) - start.y) * 0.0001;
  const double len = Length(dx, dy);
  const auto sign = [](double d) { return d < 0 ? -1.0 : 1.0; };
  const auto move = [](int32_t v, double by) {
    // Rounded: a pixel size such as 72/300 point is not exact in binary.
    return static_cast<int32_t>(std::clamp(std::round(v + by), double{INT32_MIN}, double{INT32_MAX}));
  };
  const double extra = (p - len) * 10000.0;
  // Also handles two equal points: sign(0) is 1, so the end moves up y by p, and the division by
  // len below is never reached with a zero length.
  if (dx == 0) return PdfPoint{end.x, move(end.y, extra * sign(dy))};
  if (dy == 0) return PdfPoint{move(end.x, extra * sign(dx)), end.y};
  // From (0, 0) to (3000, 4000) len is 0.5. With p = 1, extra is 5000 and the end moves by 3000
  // and 4000 to (6000, 8000), keeping its direction.
  return PdfPoint{move(end.x, extra * std::fabs(dx / len) * sign(dx)), move(end.y, extra * std::fabs(dy / len) * sign(dy))};
}

}  // namespace

// True for the rectangle, colour and fill-only operators, whose text can be deferred and replayed.
// Moves, lines, strokes and clips give false.
bool KeepsRun(PdfOp op) {
  switch (op) {
    case PdfOp::kRectangle: case PdfOp::kSetFillRgb: case PdfOp::kSetStrokeRgb: case PdfOp::kSetFillColorSpace:
    case PdfOp::kSetStrokeColorSpace: case PdfOp::kSetFillColor: case PdfOp::kSetStrokeColor:
    case PdfOp::kSetFillColorN: case PdfOp::kSetStrokeColorN: case PdfOp::kFill: case PdfOp::kFillObsolete:
    case PdfOp::kFillEvenOdd: case PdfOp::kFillEvenOddObsolete:
      return true;
    default:
      return false;
  }
}

// The two buffers must stay index for index in step: painting takes types from the path and
// coordinates from devicePoints. Code that changes a point afterwards has to write both.
void AppendPoint(PdfRenderContext& ctx, PdfPathBuffer& path, PdfPoint p, uint8_t type) {
  path.Append(p, type);
  ctx.devicePoints.push_back(p);
}

// Replays the deferred repeats, forgets the run and, if allowed, moves pos_ back to just after the
// last recorded fill. True means pos_ has moved, so the caller must drop its current operator,
// which will be read again.
bool Interpreter::EndRun(size_t current, bool mayResume) {
  bool replayed = false;
  if (!run_.deferred.empty()) {
    PdfRenderCheckCancel(&ctx_);
    if (!ctx_.cancelled) {
      // Moved into a local because run_ is reset below, and because the nested arguments refer to
      // this text while the inner interpreter runs.
      const std::string deferred = std::move(run_.deferred);
      // The replay has operands of its own: those of the operator that
      // ended the run stay for it.
      PdfOperandStack operands;
      PdfRenderContentArgs nested = a_;
      nested.operands = &operands;
      nested.text = deferred;
      Interpreter inner(nested, variant_, false);
      inner.Run();
      replayed = true;
    }
  }
  // A repeat still waiting for its fill also needs the step back, since its rectangle was
  // swallowed without being added to the path.
  const bool again = (replayed || run_.repeat) && run_.resume.has_value();
  const size_t resume = run_.resume.value_or(0);
  run_ = RectRun{};
  if (!again || !mayResume) return false;
  // Interpretation goes back only forward of the last resume point and
  // within the bytes it may read again; past that runs are no longer kept.
  if (resume <= lastResume_ || resume > current || current - resume > rereadBudget_) {
    runsEnabled_ = false;
    return false;
  }
  // With a budget of 200, going back from 260 to 100 leaves 40, and the next resume point must lie
  // beyond 100. Both limits together guarantee that interpretation ends.
  rereadBudget_ -= current - resume;
  lastResume_ = resume;
  pos_ = resume;
  return true;
}

// Returns false when the run handling gave up the current operator, usually with pos_ set back;
// the caller then continues from pos_. after is the text position just past the operator.
bool Interpreter::PathOp(PdfOp op, size_t after) {
  PdfPathStats& stats = state_.pathStats;
  const double p = ctx_.devicePixel;
  const bool printerVariant = !display();
  const auto fixed = [this] { return PdfOperandPopFixed(&operands_); };
  switch (op) {
    case PdfOp::kMoveTo: {
      // Operands come off the stack last first. Separate declarators are evaluated in order; two
      // pops inside one argument list would not be.
      const int32_t y = fixed(), x = fixed();
      if (!path_.Grow(1)) break;
      AppendPoint(ctx_, path_, {x, y}, kPdfPtMoveTo);
      if (display()) last_ = {x, y};
      // The clip code cuts a rectangles-only path into groups of four points, which a lone move
      // would upset.
      if (ctx_.pathKind == kPdfPathRects) ctx_.pathKind = kPdfPathGeneral;
      break;
    }
    case PdfOp::kLineTo: {
      const int32_t y = fixed(), x = fixed();
      if (!path_.Grow(1)) break;
      const PdfPoint pt{x, y};
      if (printerVariant) {
        AppendPoint(ctx_, path_, pt, kPdfPtLineTo);
        // On this path any line sets the curve bit, which keeps the nested fill decision from
        // treating the path as rectangles alone.
        stats.flags |= kPdfPathStatsCurves;
        if (ctx_.pathKind != kPdfPathGeneral) ctx_.pathKind = kPdfPathLines;
      } else if (!(pt == last_)) {
        AppendPoint(ctx_, path_, pt, kPdfPtLineTo);
        last_ = pt;
        if (ctx_.pathKind != kPdfPathGeneral) ctx_.pathKind = kPdfPathLines;
      } else if (path_.count() > 0 && path_.types.back() == kPdfPtMoveTo) {
        // A zero-length segment right after a moveto still paints a dot.
        AppendPoint(ctx_, path_, pt, kPdfPtLineTo);
        if (ctx_.pathKind == kPdfPathEmpty) ctx_.pathKind = kPdfPathLines;
      }
      if (path_.count() < 2) break;
      const PdfPoint a = path_.points[path_.count() - 2], b = path_.points.back();
      const double len = Length((static_cast<double>(b.x) - a.x) * 0.0001, (static_cast<double>(b.y) - a.y) * 0.0001);
      ++stats.lines;
      // A printer line shorter than a pixel is stretched to one: at p = 0.24, a line from x 0 to
      // 1000 ends at 2400. Elsewhere it is only counted, and the share of short lines later helps
      // choose the fill.
      if (p > len) {
        if (ctx_.printer && printerVariant) {
          path_.points.back() = ctx_.devicePoints.back() = Lengthen(a, b, p);
        } else {
          ++stats.shortLines;
        }
      }
      break;
    }
    case PdfOp::kCurveTo: case PdfOp::kCurveToV: case PdfOp::kCurveToY: {
      PdfPoint p1, p2, p3;
      p3.y = fixed();
      p3.x = fixed();
      if (op == PdfOp::kCurveTo) {
        p2.y = fixed();
        p2.x = fixed();
        p1.y = fixed();
        p1.x = fixed();
      } else if (op == PdfOp::kCurveToV) {
        p2.y = fixed();
        p2.x = fixed();
        // This form omits the first control point, which is the current point; the other short
        // form reuses the end point as its second control point.
        p1 = path_.count() > 0 ? path_.points.back() : PdfPoint{};
      } else {
        p1.y = fixed();
        p1.x = fixed();
        p2 = p3;
      }
      if (!path_.Grow(3)) break;
      const bool hasStart = path_.count() > 0;
      // Taken before the three appends, after which the last point would be p3.
      const PdfPoint p0 = hasStart ? path_.points.back() : p1;
      stats.flags |= kPdfPathStatsCurves;
      AppendPoint(ctx_, path_, p1, kPdfPtBezierTo);
      AppendPoint(ctx_, path_, p2, kPdfPtBezierTo);
      AppendPoint(ctx_, path_, p3, kPdfPtBezierTo);
      ctx_.pathKind = kPdfPathGeneral;
      if (op != PdfOp::kCurveTo) break;
      const auto dist = [](PdfPoint u, PdfPoint v) {
        return Length((static_cast<double>(v.x) - u.x) * 0.0001, (static_cast<double>(v.y) - u.y) * 0.0001);
      };
      const double chord = dist(p0, p3);
      if (ctx_.printer) {
        // A zero chord is a curve that returns to its start; stretching it would pull the loop
        // open.
        if (printerVariant && chord != 0 && chord < p) path_.points.back() = ctx_.devicePoints.back() = Lengthen(p0, p3, p);
      } else {
        ++stats.curves;
        if (p > chord || p > dist(p2, p3) || p > dist(p0, p1)) ++stats.shortCurves;
      }
      break;
    }
    case PdfOp::kRectangle: {
      const int32_t h = fixed(), w = fixed(), y = fixed(), x = fixed();
      PdfRect r;
      PdfRectFromOrigin(&r, x, y, w, h);
      if (runsEnabled_ && !run_.active) {
        if (h == kRunHeight) {
          run_.active = run_.pending = true;
          run_.rect = r;
          run_.region.assign(1, r);
        }
      } else if (runsEnabled_) {
        if (!run_.pending) {
          // A full region counts as an overlap, which ends the run and bounds the comparisons made
          // for each rectangle.
          const bool meets = run_.region.size() >= limits::kMaxRunRects ||
                             std::any_of(run_.region.begin(), run_.region.end(),
                                         [&r](const PdfRect& q) { return Meets(q, r); });
          if (!meets) {
            run_.region.push_back(r);
            run_.rect = r;
            run_.pending = true;
          } else if (EndRun(pos_)) {
            return false;
          }
        } else if (run_.filled && !run_.repeat && r == run_.rect) {
          // Nothing is added to the path: the rectangle is already painted, and its repeat is kept
          // as text when its fill arrives.
          run_.repeat = true;
          break;
        } else if (EndRun(pos_)) {
          return false;
        }
      }
      if (!path_.Grow(4)) break;
      ctx_.rectangleFlag() = 1;
      ++state_.rectCount;
      const double thin = p * 10000.0;
      // Assigned rather than combined, so the last rectangle replaces what earlier segments set.
      // At p = 0.75 the limit is 7500 units, and a height of 1200 counts as thin.
      stats.flags = (std::abs(static_cast<double>(w)) <= thin || std::abs(static_cast<double>(h)) <= thin) ? 1 : 0;
      // Width and height may be negative or huge; the sum is made in 64 bits and clamped instead
      // of wrapping.
      const auto add = [](int32_t v, int32_t d) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
      };
      AppendPoint(ctx_, path_, {x, y}, kPdfPtMoveTo);
      AppendPoint(ctx_, path_, {add(x, w), y}, kPdfPtLineTo);
      AppendPoint(ctx_, path_, {add(x, w), add(y, h)}, kPdfPtLineTo);
      // The close flag supplies the fourth side, so a rectangle is exactly four points.
      AppendPoint(ctx_, path_, {x, add(y, h)}, kPdfPtLineTo | kPdfPtClose);
      if (ctx_.pathKind == kPdfPathEmpty) ctx_.pathKind = kPdfPathRects;
      break;
    }
    case PdfOp::kClosePath:
      if (path_.count() > 0) {
        path_.types.back() |= kPdfPtClose;
        if (ctx_.pathKind == kPdfPathEmpty) ctx_.pathKind = kPdfPathGeneral;
      }
      break;
    case PdfOp::kClip: case PdfOp::kClipEvenOdd:
      // Only noted here: the clip takes effect after the painting operator that ends the path.
      state_.pendingClip = op == PdfOp::kClip ? kPdfClipWinding : kPdfClipEvenOdd;
      ++state_.clipOpCount;
      break;
    default: {
      const int code = PaintCode(op);
      if (code < 0) break;
      PdfRenderCheckCancel(&ctx_);
      if (ctx_.cancelled) {
        path_.Clear();
        ctx_.devicePoints.clear();
        break;
      }
      if (IsFill(op) && run_.active && run_.pending) {
        if (run_.repeat) {
          const size_t more = after - run_.segmentStart;
          if (run_.deferred.size() + more > limits::kMaxDeferredRunText) {
            // Too much deferred: back to the last recorded fill, without runs.
            const std::optional<size_t> resume = run_.resume;
            run_ = RectRun{};
            if (resume && *resume > lastResume_ && after - *resume <= rereadBudget_) {
              rereadBudget_ -= after - *resume;
              lastResume_ = *resume;
              pos_ = *resume;
            }
            runsEnabled_ = false;
            return false;
          }
          // If the painted fill ended at 120 and this one ends at 165, bytes 120 to 165 are kept,
          // including colour changes between them. The run stays active, and its region still
          // guards against overlaps.
          run_.deferred.append(text_.substr(run_.segmentStart, more));
          run_.pending = run_.filled = run_.repeat = false;
          run_.rect = PdfRect{};
          run_.resume = after;
          break;
        }
        if (!run_.resume) run_.resume = after;
        run_.filled = true;
        // Moves on with each painted fill, whereas resume is set here only for the run's first
        // one.
        run_.segmentStart = after;
      }
      if (code == kPdfPaintCloseStroke || code == kPdfPaintCloseFillStroke || code == kPdfPaintCloseFillStrokeEvenOdd) {
        if (path_.count() > 0) path_.types.back() |= kPdfPtClose;
      }
      if (path_.count() == 0) break;
      if (!PdfRenderSpend(ctx_, &PdfDrawWork::pathPoints, static_cast<int64_t>(path_.count()),
                          limits::kMaxDrawPathPoints)) {
        // Past the points one drawing may paint: the drawing stops here.
        path_.Clear();
        ctx_.devicePoints.clear();
        break;
      }
      ctx_.paint->PathPaint(variant_, &state_, &path_, code, &ctx_);
      break;
    }
  }
  return true;
}

}  // namespace folvex::render_detail
