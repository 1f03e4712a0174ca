// The path bracket and the calls that add lines and shapes: inside
// BeginPath/EndPath they add device-space figures to the path, outside it
// they draw at once. Then the calls that use a finished path.
#include <algorithm>
#include <cmath>

#include "platform/gdi/call_log.h"
#include "platform/gdi/dc_access.h"
#include "platform/gdi/gdi_limits.h"
#include "platform/gdi/paint.h"

namespace vd::gdi {
namespace {

using Phase = DcState::PathPhase;

// Points are converted with the transform in force at this moment, so the path holds device
// coordinates and a later change of transform does not move what was already added.
PathPoint Device(const DcState& s, double x, double y, BYTE type) {
  const DPoint d = LogicalToDevice(s).Apply(x, y);
  return {d.x, d.y, type};
}

// Tells Emit two things about a figure: whether its leading move may be dropped to go on from an
// open figure, and whether the brush is used.
enum class Shape {
  Continuing,  // begins at the current position (LineTo, PolylineTo, ...): pen only
  OpenFigure,  // its own figure, pen only (Polyline, PolyBezier)
  Closed,      // closed figures: brush inside, pen round (Polygon, Rectangle, ...)
};

// Adds the figure to the open path, or draws it.
BOOL Emit(DcObj& dc, DevicePath figure, Shape shape) {
  DcState& s = dc.state;
  // Only an open path collects figures. With no path, or one closed and waiting for its use, the
  // figure is drawn and the stored path stays as it was.
  if (s.pathPhase == Phase::Open) {
    // After MoveToEx(10,10) and LineTo(20,10) the path is one move and one line; a LineTo(20,30)
    // adds just its line. Once a figure has been closed figureOpen is false, so the move stays and
    // begins a new figure.
    if (shape == Shape::Continuing && s.figureOpen && !figure.empty() && figure.front().type == PT_MOVETO) {
      figure.erase(figure.begin());  // the figure goes on from where it is
    }
    // Checked before the loop, so a refused figure leaves the path without a partial copy of it.
    if (s.path.size() + figure.size() > kMaxPathPoints) return FALSE;
    for (const PathPoint& p : figure) {
      if (p.type == PT_MOVETO && !s.path.empty() && s.path.back().type == PT_MOVETO) {
        s.path.back() = p;  // a move followed by another draws nothing
      } else {
        s.path.push_back(p);
      }
    }
    // The last point decides: a close flag on it, as PolyDraw can leave, makes the next continuing
    // call begin a new figure.
    if (!s.path.empty()) s.figureOpen = !(s.path.back().type & PT_CLOSEFIGURE);
    if (shape == Shape::Closed) s.figureOpen = false;
    return TRUE;
  }
  // The brush goes first so that the pen's pixels lie over the fill where the two overlap.
  if (shape == Shape::Closed) FillWithBrush(dc, figure);
  StrokeWithPen(dc, figure);
  return TRUE;
}

std::shared_ptr<DcObj> DcFor(HDC hdc) { return Find<DcObj>(hdc); }

// A closed path waiting for its use; null otherwise.
DcObj* WithClosedPath(const std::shared_ptr<DcObj>& dc) {
  return dc && dc->state.pathPhase == Phase::Closed ? dc.get() : nullptr;
}

// pathPixels has to go together with the path: SelectClipPath prefers it to the points, so a
// leftover would clip by the pixels of an earlier path. The current position is kept.
void DropPath(DcState& s) {
  s.path.clear();
  s.pathPhase = Phase::None;
  s.figureOpen = false;
  s.pathPixels.reset();
}

// The four quarter arcs of the ellipse inside a box, as Béziers.
DevicePath EllipseFigure(const DcState& s, double l, double t, double r, double b) {
  // Distance of a control point from its arc's end, as a share of the radius, at which a cubic
  // closely follows a quarter ellipse. For the box 0,0,100,50 the first arc runs from (100,25) by
  // about (100,11.2) and (77.6,0) to (50,0).
  constexpr double k = 0.5522847498;
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  // One start and three points for each of four arcs. The last point repeats the first, so closing
  // the figure adds no visible side.
  const double pts[13][2] = {{r, cy},
                             {r, cy - k * ry}, {cx + k * rx, t}, {cx, t},
                             {cx - k * rx, t}, {l, cy - k * ry}, {l, cy},
                             {l, cy + k * ry}, {cx - k * rx, b}, {cx, b},
                             {cx + k * rx, b}, {r, cy + k * ry}, {r, cy}};
  DevicePath f;
  f.push_back(Device(s, pts[0][0], pts[0][1], PT_MOVETO));
  for (int i = 1; i < 13; ++i) f.push_back(Device(s, pts[i][0], pts[i][1], PT_BEZIERTO));
  f.back().type |= PT_CLOSEFIGURE;
  return f;
}

// Each corner is transformed by itself, so a rotated transform gives a rotated shape. The fourth
// side comes from the close flag, not from a fifth point.
DevicePath RectFigure(const DcState& s, double l, double t, double r, double b) {
  return {Device(s, l, t, PT_MOVETO), Device(s, r, t, PT_LINETO), Device(s, r, b, PT_LINETO),
          Device(s, l, b, PT_LINETO | PT_CLOSEFIGURE)};
}

}  // namespace

// Throws away a path already open or closed. The new one starts empty with no open figure, so a
// first LineTo keeps its own move from the current position.
BOOL BeginPath(HDC hdc) {
  if (CallFails("BeginPath", hdc)) return FALSE;
  auto dc = DcFor(hdc);
  if (!dc) return FALSE;
  DropPath(dc->state);
  dc->state.pathPhase = Phase::Open;
  return TRUE;
}

BOOL EndPath(HDC hdc) {
  if (CallFails("EndPath", hdc)) return FALSE;
  auto dc = DcFor(hdc);
  if (!dc || dc->state.pathPhase != Phase::Open) return FALSE;
  dc->state.pathPhase = Phase::Closed;
  return TRUE;
}

BOOL AbortPath(HDC hdc) {
  if (CallFails("AbortPath", hdc)) return FALSE;
  auto dc = DcFor(hdc);
  if (!dc) return FALSE;
  DropPath(dc->state);
  return TRUE;
}

BOOL CloseFigure(HDC hdc) {
  if (CallFails("CloseFigure", hdc)) return FALSE;
  auto dc = DcFor(hdc);
  if (!dc || dc->state.pathPhase != Phase::Open) return FALSE;
  DcState& s = dc->state;
  // The flag marks the last point of the figure. A figure that is still only a move has no side to
  // close and stays unmarked.
  if (s.figureOpen && !s.path.empty() && s.path.back().type != PT_MOVETO) s.path.back().type |= PT_CLOSEFIGURE;
  s.figureOpen = false;
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  if (CallFails("MoveToEx", hdc, x, y)) return FALSE;
  auto dc = DcFor(hdc);
  if (!dc) return FALSE;
  DcState& s = dc->state;
  if (previous) *previous = s.current;
  // Kept in logical units; the next line converts it with the transform in force then.
  s.current = {x, y};
  if (s.pathPhase == Phase::Open) {
    // A move still waiting for its first line is replaced. Taking it out before the size check
    // lets the replacement fit even in a full path.
    if (!s.path.empty() && s.path.back().type == PT_MOVETO) s.path.pop_back();
    if (s.path.size() >= kMaxPathPoints) return FALSE;
    s.path.push_back(Device(s, x, y, PT_MOVETO));
    // Lets the following LineTo drop its own move and go on from this one.
    s.figureOpen = true;
  }
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  if (CallFails("LineTo", hdc, x, y)) return FALSE;
  auto dc = DcFor(hdc);
  if (!dc) return FALSE;
  DcState& s = dc->state;
  // Built before the current position changes, because the line begins at the old one.
  DevicePath f{Device(s, s.current.x, s.current.y, PT_MOVETO), Device(s, x, y, PT_LINETO)};
  s.current = {x, y};
  return Emit(*dc, std::move(f), Shape::Continuing);
}

namespace {

// The 64-bit count holds any DWORD or sum of polygon counts. Negative counts fail against the
// minimum, so the cast to unsigned sees none.
bool PointsUsable(const POINT* points, int64_t count, int64_t minimum) {
  return points && count >= minimum && static_cast<uint64_t>(count) <= kMaxPathPoints;
}

// With fromCurrent the figure begins at the current position, which then moves to the last point.
// Otherwise points[0] is the start and the current position is neither read nor changed.
BOOL Lines(HDC hdc, const POINT* points, int64_t count, BYTE type, bool fromCurrent) {
  auto dc = DcFor(hdc);
  // Works out to at least 1 point for PolylineTo, 2 for Polyline, 3 for PolyBezierTo and 4 for
  // PolyBezier.
  const int64_t minimum = type == PT_BEZIERTO ? 3 : 1;
  if (!dc || !PointsUsable(points, count, fromCurrent ? minimum : minimum + 1)) return FALSE;
  // Each curve takes two control points and an end. Two curves need 6 points from the current
  // position, or 7 with their own start: (7 - 1) % 3 is 0.
  if (type == PT_BEZIERTO && (count - (fromCurrent ? 0 : 1)) % 3 != 0) return FALSE;
  DcState& s = dc->state;
  DevicePath f;
  f.reserve(static_cast<size_t>(count) + 1);
  if (fromCurrent) f.push_back(Device(s, s.current.x, s.current.y, PT_MOVETO));
  for (int64_t i = 0; i < count; ++i) {
    f.push_back(Device(s, points[i].x, points[i].y, (!fromCurrent && i == 0) ? PT_MOVETO : type));
  }
  // Must follow the building of the figure, whose first point is the old position.
  if (fromCurrent) s.current = points[count - 1];
  return Emit(*dc, std::move(f), fromCurrent ? Shape::Continuing : Shape::OpenFigure);
}

}  // namespace

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
  if (CallFails("PolylineTo", hdc, count)) return FALSE;
  return Lines(hdc, points, count, PT_LINETO, true);
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (CallFails("Polyline", hdc, count)) return FALSE;
  return Lines(hdc, points, count, PT_LINETO, false);
}

BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count) {
  if (CallFails("PolyBezierTo", hdc, count)) return FALSE;
  return Lines(hdc, points, count, PT_BEZIERTO, true);
}

BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) {
  if (CallFails("PolyBezier", hdc, count)) return FALSE;
  return Lines(hdc, points, count, PT_BEZIERTO, false);
}

BOOL PolyDraw(HDC hdc, const POINT* points, const BYTE* types, int count) {
  if (CallFails("PolyDraw", hdc, count)) return FALSE;
  auto dc = DcFor(hdc);
  if (!dc || !types || !PointsUsable(points, count, 0)) return FALSE;
  DcState& s = dc->state;
  // Checked whole before anything is added: a Bézier needs its three points.
  for (int i = 0; i < count; ++i) {
    const BYTE kind = types[i] & ~PT_CLOSEFIGURE;
    if (kind == PT_BEZIERTO) {
      // The bound is tested first so that the two types after i are read only within the array.
      // With a count of 4, a curve may begin at index 1 but not at 2.
      if (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
          (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO) {
        return FALSE;
      }
      i += 2;
    } else if (kind != PT_MOVETO && kind != PT_LINETO) {
      return FALSE;
    }
  }
  DevicePath f{Device(s, s.current.x, s.current.y, PT_MOVETO)};
  POINT figureStart = s.current;
  for (int i = 0; i < count; ++i) {
    const BYTE kind = types[i] & ~PT_CLOSEFIGURE;
    if (kind == PT_MOVETO) figureStart = points[i];
    f.push_back(Device(s, points[i].x, points[i].y, types[i]));
    s.current = points[i];
    // Closing takes the position back to the last move, or to where the call began if there was
    // none. A move to (0,0), a line to (10,0) and a closing line to (10,10) end at (0,0).
    if (types[i] & PT_CLOSEFIGURE) s.current = figureStart;
  }
  return Emit(*dc, std::move(f), Shape::Continuing);
}

namespace {

BOOL Polygons(HDC hdc, const POINT* points, const int* counts, int polygons) {
  auto dc = DcFor(hdc);
  if (!dc || !counts || polygons <= 0) return FALSE;
  int64_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    // The counts are summed and checked before any point is read; 64 bits keep the sum from
    // overflowing.
    total += counts[i];
  }
  if (!PointsUsable(points, total, 2)) return FALSE;
  DevicePath f;
  f.reserve(static_cast<size_t>(total));
  // Runs on through one array in which the polygons lie end to end: counts of 3 and 4 take points
  // 0 to 2 and 3 to 6.
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    for (int k = 0; k < counts[i]; ++k, ++p) {
      f.push_back(Device(dc->state, p->x, p->y, k == 0 ? PT_MOVETO : PT_LINETO));
    }
    f.back().type |= PT_CLOSEFIGURE;
  }
  // All polygons go out as one figure list, so a fill sees them together and the fill mode decides
  // what happens where they overlap.
  return Emit(*dc, std::move(f), Shape::Closed);
}

}  // namespace

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (CallFails("Polygon", hdc, count)) return FALSE;
  return Polygons(hdc, points, &count, 1);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons) {
  if (CallFails("PolyPolygon", hdc, polygons)) return FALSE;
  return Polygons(hdc, points, counts, polygons);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  if (CallFails("Rectangle", hdc, left, top, right, bottom)) return FALSE;
  auto dc = DcFor(hdc);
  if (!dc) return FALSE;
  DcState& s = dc->state;
  // Sorted, so corners given in either order produce the same rectangle.
  const double l = std::min(left, right), r = std::max(left, right);
  const double t = std::min(top, bottom), b = std::max(top, bottom);
  // In a path the corners go in as given; the inner-edge shift below is for immediate drawing
  // only.
  if (s.pathPhase == Phase::Open) return Emit(*dc, RectFigure(s, l, t, r, b), Shape::Closed);
  // Drawn at once, the right and bottom edges are left out: the fill covers
  // right - left pixels and a one-pixel pen runs along the inner edge.
  FillWithBrush(*dc, RectFigure(s, l, t, r, b));
  const PenObj* pen = s.penObj.get();
  DevicePath outline = RectFigure(s, l, t, r, b);
  // Only here do the edges lie along pixel rows and columns. A geometric pen or a rotated
  // transform strokes the true outline.
  if (pen && !pen->Geometric() && LogicalToDevice(s).AxisAligned()) {
    const RECT box = PathBounds(outline);  // outward-rounded, one past the far edges
    // For a far edge at 20, box.right is 21 and dr is 19, the last column filled. Since the box is
    // in device space, this also holds when an axis is mirrored. A cosmetic side leaves out its
    // last pixel, which the next side draws as its first.
    const double dl = box.left, dt = box.top, dr = box.right - 2, db = box.bottom - 2;
    outline = {{dl, dt, PT_MOVETO}, {dr, dt, PT_LINETO}, {dr, db, PT_LINETO}, {dl, db, PT_LINETO | PT_CLOSEFIGURE}};
  }
  StrokeWithPen(*dc, outline);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  if (CallFails("Ellipse", hdc, left, top, right, bottom)) return FALSE;
  auto dc = DcFor(hdc);
  if (!dc) return FALSE;
  // The sides are not sorted: with right below left the horizontal radius is negative and the arcs
  // trace the same ellipse from its other side.
  return Emit(*dc, EllipseFigure(dc->state, left, top, right, bottom), Shape::Closed);
}

BOOL FlattenPath(HDC hdc) {
  if (CallFails("FlattenPath", hdc)) return FALSE;
  DcObj* dc = WithClosedPath(DcFor(hdc));
  if (!dc) return FALSE;
  dc->state.path = FlattenDevicePath(dc->state.path);
  return TRUE;
}

BOOL WidenPath(HDC hdc) {
  if (CallFails("WidenPath", hdc)) return FALSE;
  auto owner = DcFor(hdc);
  DcObj* dc = WithClosedPath(owner);
  if (!dc || !dc->state.penObj || dc->state.penObj->Null()) return FALSE;
  // The outline becomes the pixels the pen would cover, as rectangles, so
  // that filling or clipping with it covers exactly those pixels.
  auto covered = std::make_shared<const Region>(PenRegion(*dc, dc->state.path, SurfaceRect(*dc)));
  // Both forms are kept: the rectangles serve filling, stroking and GetPath, while SelectClipPath
  // takes the pixels directly. The old path is replaced only once the new one is known to fit, so
  // a failure leaves it intact.
  DevicePath widened = RegionToPath(*covered);
  if (widened.size() > kMaxPathPoints) return FALSE;
  dc->state.path = std::move(widened);
  dc->state.pathPixels = std::move(covered);
  return TRUE;
}

int GetPath(HDC hdc, POINT* points, BYTE* types, int count) {
  if (CallFails("GetPath", hdc, count)) return -1;
  DcObj* dc = WithClosedPath(DcFor(hdc));
  if (!dc) return -1;
  const DevicePath& path = dc->state.path;
  // A count of zero asks for the size alone; the arrays are not touched and may be null.
  if (count == 0) return static_cast<int>(path.size());
  if (!points || !types || count < static_cast<int64_t>(path.size())) return -1;
  // The way back uses the transform of now, not the one the points were added under, so the two
  // can differ. A transform without an inverse fails the call before anything is written.
  const auto toLogical = LogicalToDevice(dc->state).Inverse();
  if (!toLogical) return -1;
  for (size_t i = 0; i < path.size(); ++i) {
    const DPoint p = toLogical->Apply(path[i].x, path[i].y);
    // Clamped before rounding so that the result fits a 32-bit LONG, whose largest value is
    // 2147483647.
    points[i] = {static_cast<LONG>(std::lround(ClampCoordinate(p.x, 2.0e9))),
                 static_cast<LONG>(std::lround(ClampCoordinate(p.y, 2.0e9)))};
    types[i] = path[i].type;
  }
  return static_cast<int>(path.size());
}

namespace {

BOOL UsePath(HDC hdc, bool fill, bool stroke) {
  // Keeps the DC alive while the raw pointer taken from it is in use.
  auto owner = DcFor(hdc);
  DcObj* dc = WithClosedPath(owner);
  if (!dc) return FALSE;
  if (fill) FillWithBrush(*dc, dc->state.path);
  if (stroke) StrokeWithPen(*dc, dc->state.path);
  // A path serves once: it is dropped even if a null brush or pen painted nothing. A call that
  // finds no closed path drops nothing.
  DropPath(dc->state);
  return TRUE;
}

}  // namespace

BOOL StrokePath(HDC hdc) {
  if (CallFails("StrokePath", hdc)) return FALSE;
  return UsePath(hdc, false, true);
}

BOOL FillPath(HDC hdc) {
  if (CallFails("FillPath", hdc)) return FALSE;
  return UsePath(hdc, true, false);
}

BOOL StrokeAndFillPath(HDC hdc) {
  if (CallFails("StrokeAndFillPath", hdc)) return FALSE;
  return UsePath(hdc, true, true);
}

BOOL SelectClipPath(HDC hdc, int mode) {
  if (CallFails("SelectClipPath", hdc, mode)) return FALSE;
  auto owner = DcFor(hdc);
  DcObj* dc = WithClosedPath(owner);
  if (!dc || mode < RGN_AND || mode > RGN_COPY) return FALSE;
  // The whole surface, not PaintLimit: the present clip must not cut the new region, or RGN_OR and
  // RGN_COPY could never reach beyond it.
  const RECT surface = SurfaceRect(*dc);
  const Region* pixels = dc->state.pathPixels.get();
  const Region region = pixels ? Region::Combine(*pixels, Region::FromRect(surface), RGN_AND)
                               : FillRegion(*dc, dc->state.path, surface);
  // The region is a value of its own, finished before DropPath releases the path and its pixels.
  CombineClip(*dc, region, mode);
  DropPath(dc->state);
  return TRUE;
}

}  // namespace vd::gdi
