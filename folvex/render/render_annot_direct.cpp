// Direct drawings of annotations without appearances, as content text.
#include "folvex/render/render_annot_direct.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "folvex/cos/syntax/number_text.h"
#include "folvex/render/render_annot_appearance.h"
#include "folvex/render/render_limits.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

// Content text under construction. Numbers from the file are held to a
// range the content reader takes, and anything that is no number (NaN)
// becomes 0, so no key can put an operator of its own into the text.
class Content {
 public:
  Content& Num(double v) {
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1.0e7, 1.0e7);
    char buffer[48];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4);
    std::string_view text(buffer, static_cast<size_t>(done.ptr - buffer));
    while (text.ends_with('0')) text.remove_suffix(1);
    if (text.ends_with('.')) text.remove_suffix(1);
    if (text == "-0") text = "0";
    text_.append(text).push_back(' ');
    return *this;
  }
  Content& Op(std::string_view op) {
    text_.append(op).push_back('\n');
    return *this;
  }
  Content& Point(double x, double y) { return Num(x).Num(y); }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

bool Present(const std::array<float, 3>& c) { return c[0] >= 0 || c[1] >= 0 || c[2] >= 0; }

// A colour component as the eight bits the drawing context takes.
double Component(float c) {
  const double v = std::isfinite(c) ? std::clamp(double{c}, -1000.0, 1000.0) : 0.0;
  return static_cast<double>(static_cast<int>(v * 255 + 0.5) & 0xFF) / 255;
}

void Color(Content& t, const std::array<float, 3>& c, std::string_view op) {
  t.Num(Component(c[0])).Num(Component(c[1])).Num(Component(c[2])).Op(op);
}

void Dash(Content& t, const std::vector<float>& dash) {
  Content d;
  for (const float v : dash) d.Num(std::max(v, 0.0f));
  t.Op("[" + d.Take() + "] 0 d");
}

// The pen of a direct drawing: the whole-number part of /BS /W, round or
// flat ends, the /BS dashes for the dashed style, the /C colour.
void Pen(Content& t, const PdfRenderAnnot& a, bool round) {
  const float w = std::isfinite(a.borderWidth) ? std::clamp(a.borderWidth, 0.0f, 10000.0f) : 0.0f;
  t.Num(std::trunc(w)).Op("w");
  t.Op(round ? "1 J 1 j" : "0 J 0 j").Num(10).Op("M");
  if (a.borderStyle == 2) {
    Dash(t, PdfAnnotNumbers(a.dash, limits::kMaxDashEntries));
  }
  Color(t, a.color, "RG");
}

void Rect(Content& t, const std::array<float, 4>& r, double grow = 0) {
  const double x = std::min(r[0], r[2]) - grow, y = std::min(r[1], r[3]) - grow;
  t.Point(x, y).Num(std::fabs(double{r[2]} - r[0]) + 2 * grow).Num(std::fabs(double{r[3]} - r[1]) + 2 * grow).Op("re");
}

// Stroked in /C, filled in /IC when that is given.
std::string Outlined(const PdfRenderAnnot& a, bool round, void (*path)(Content&, const PdfRenderAnnot&)) {
  if (!Present(a.color)) return {};
  Content t;
  Pen(t, a, round);
  path(t, a);
  if (Present(a.interior)) {
    Color(t, a.interior, "rg");
    t.Op("B");
  } else {
    t.Op("S");
  }
  return t.Take();
}

// Skips blanks and PDF comments.
size_t SkipBlank(std::string_view s, size_t i) {
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0') {
      ++i;
    } else if (c == '%') {
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    } else {
      break;
    }
  }
  return i;
}

// A number at i; false when there is none.
bool ReadNumber(std::string_view s, size_t* i, double* out) {
  size_t end = *i;
  while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.' || s[end] == '-' ||
                            s[end] == '+')) {
    ++end;
  }
  if (end == *i) return false;
  std::string_view text = s.substr(*i, end - *i);
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto done = std::from_chars(text.data(), text.data() + text.size(), v);
  if (done.ec != std::errc() || !std::isfinite(v)) return false;
  *i = end;
  *out = v;
  return true;
}

// Numbers of the array that opens at i, up to its "]" or the first element
// that is no number; i is left after what was read.
std::vector<float> ReadArray(std::string_view s, size_t* i, size_t limit) {
  std::vector<float> out;
  size_t at = SkipBlank(s, *i);
  if (at >= s.size() || s[at] != '[') return out;
  ++at;
  for (;;) {
    at = SkipBlank(s, at);
    double v = 0;
    if (out.size() >= limit || !ReadNumber(s, &at, &v)) break;
    out.push_back(static_cast<float>(v));
  }
  *i = at;
  return out;
}

void LinePath(Content& t, const PdfRenderAnnot& a) {
  const auto& l = *a.line;
  t.Point(l[0], l[1]).Op("m").Point(l[2], l[3]).Op("l");
}

void SquarePath(Content& t, const PdfRenderAnnot& a) { Rect(t, a.rect); }

void CirclePath(Content& t, const PdfRenderAnnot& a) {
  // Four Bézier arcs, control points at the usual circle fraction.
  constexpr double k = 0.5522847498;
  const double x0 = std::min(a.rect[0], a.rect[2]), x1 = std::max(a.rect[0], a.rect[2]);
  const double y0 = std::min(a.rect[1], a.rect[3]), y1 = std::max(a.rect[1], a.rect[3]);
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
  t.Point(x1, cy).Op("m");
  t.Point(x1, cy + k * ry).Point(cx + k * rx, y1).Point(cx, y1).Op("c");
  t.Point(cx - k * rx, y1).Point(x0, cy + k * ry).Point(x0, cy).Op("c");
  t.Point(x0, cy - k * ry).Point(cx - k * rx, y0).Point(cx, y0).Op("c");
  t.Point(cx + k * rx, y0).Point(x1, cy - k * ry).Point(x1, cy).Op("c");
  t.Op("h");
}

// The one quadrilateral of an Underline or StrikeOut; null unless exactly one.
const std::vector<float>* OneQuad(const PdfRenderAnnot& a) {
  return a.quadPoints && a.quadPoints->size() == 8 ? &*a.quadPoints : nullptr;
}

std::string Stroked(const PdfRenderAnnot& a, double x0, double y0, double x1, double y1) {
  if (!Present(a.color)) return {};
  Content t;
  Pen(t, a, false);
  t.Point(x0, y0).Op("m").Point(x1, y1).Op("l").Op("S");
  return t.Take();
}

}  // namespace

std::vector<float> PdfAnnotNumbers(std::string_view array, size_t limit) {
  size_t i = 0;
  return ReadArray(array, &i, limit);
}

bool PdfAnnotParseBorder(std::string_view text, std::array<int32_t, 3>* numbers, std::vector<float>* dash) {
  *numbers = {0, 0, 0};
  dash->clear();
  size_t at = SkipBlank(text, 0);
  if (at >= text.size() || text[at] != '[') return false;
  ++at;
  size_t count = 0;
  for (;;) {
    at = SkipBlank(text, at);
    if (at >= text.size() || text[at] == ']') break;
    if (text[at] == '[') {
      *dash = ReadArray(text, &at, limits::kMaxDashEntries);
      break;
    }
    double v = 0;
    if (!ReadNumber(text, &at, &v)) break;
    if (count < numbers->size()) (*numbers)[count] = static_cast<int32_t>(std::clamp(std::trunc(v), -1.0e6, 1.0e6));
    ++count;
  }
  return true;
}

std::string PdfAnnotLineContent(const PdfRenderAnnot& a) {
  if (!a.line || !Present(a.color)) return {};
  // A line has no inside: stroking is all its fill would show.
  Content t;
  Pen(t, a, true);
  LinePath(t, a);
  t.Op("S");
  return t.Take();
}

std::string PdfAnnotSquareContent(const PdfRenderAnnot& a) { return Outlined(a, false, SquarePath); }
std::string PdfAnnotCircleContent(const PdfRenderAnnot& a) { return Outlined(a, false, CirclePath); }

std::string PdfAnnotInkContent(const PdfRenderAnnot& a) {
  if (!a.inkList || !Present(a.color)) return {};
  Content t;
  Pen(t, a, true);
  bool any = false;
  for (const std::vector<float>& path : *a.inkList) {
    if (path.size() < 2) continue;
    t.Point(path[0], path[1]).Op("m");
    for (size_t i = 2; i + 1 < path.size(); i += 2) t.Point(path[i], path[i + 1]).Op("l");
    t.Op("S");
    any = true;
  }
  return any ? t.Take() : std::string();
}

std::string PdfAnnotUnderlineContent(const PdfRenderAnnot& a) {
  const std::vector<float>* q = OneQuad(a);
  return q == nullptr ? std::string() : Stroked(a, (*q)[4], (*q)[5], (*q)[6], (*q)[7]);
}

std::string PdfAnnotStrikeOutContent(const PdfRenderAnnot& a) {
  const std::vector<float>* q = OneQuad(a);
  if (q == nullptr) return {};
  // Files give the corners upper left, upper right, lower left, lower
  // right: the line joins the middles of the left and the right side.
  const auto& v = *q;
  return Stroked(a, (v[0] + v[4]) / 2.0, (v[1] + v[5]) / 2.0, (v[2] + v[6]) / 2.0, (v[3] + v[7]) / 2.0);
}

std::string PdfAnnotHighlightContent(const PdfRenderAnnot& a, bool rounded) {
  if (!a.quadPoints || a.quadPoints->size() < 8 || !Present(a.color)) return {};
  Content t;
  Pen(t, a, false);
  Color(t, a.color, "rg");
  const std::vector<float>& q = *a.quadPoints;
  for (size_t i = 0; i + 8 <= q.size(); i += 8) {
    const double x1 = q[i], y1 = q[i + 1], x2 = q[i + 2], y2 = q[i + 3];
    const double x3 = q[i + 4], y3 = q[i + 5], x4 = q[i + 6], y4 = q[i + 7];
    t.Point(x1, y1).Op("m").Point(x2, y2).Op("l");
    if (rounded) {
      const double p = (y3 - y2) / 3, o = std::fabs(p) / 2;
      t.Point(x2 + o, y2 + p).Point(x2 + o, y2 + 2 * p).Point(x4, y4).Op("c");
      t.Point(x3, y3).Op("l");
      t.Point(x3 - o, y3 - p).Point(x3 - o, y3 - 2 * p).Point(x1, y1).Op("c");
    } else {
      t.Point(x4, y4).Op("l").Point(x3, y3).Op("l");
    }
    t.Op("h");
  }
  t.Op("B");
  return t.Take();
}

std::string PdfAnnotFreeTextContent(const PdfRenderAnnot& a) {
  if (!Present(a.color)) return {};
  Content t;
  Color(t, a.color, "rg");
  Rect(t, a.rect);
  t.Op("f");
  return t.Take();
}

std::string PdfAnnotMoviePosterContent(const PdfRenderAnnot& a, int32_t rotation) {
  double w = std::fabs(double{a.rect[2]} - a.rect[0]), h = std::fabs(double{a.rect[3]} - a.rect[1]);
  if (!std::isfinite(w) || !std::isfinite(h)) return {};
  w = std::min(w, 1.0e7);
  h = std::min(h, 1.0e7);
  if (rotation == 90 || rotation == 270) std::swap(w, h);
  // Six places, as the poster's placement was always written; the decimal
  // point is a '.' whatever the process locale.
  const auto f = [](double v) { return PdfFormatReal(v, 6); };
  const std::string z = f(0.0);
  switch (rotation) {
    case 0: return "q " + f(w) + " 0 0 " + f(h) + " " + z + " " + z + " cm  /MovIm Do Q ";
    case 90: return "q 0 " + f(w) + " -" + f(h) + " 0 " + f(h) + " " + z + " cm  /MovIm Do Q ";
    case 180: return "q -" + f(w) + " 0 0 -" + f(h) + " " + f(w) + " " + f(h) + " cm  /MovIm Do Q ";
    case 270: return "q 0 -" + f(w) + " " + f(h) + " 0 " + z + " " + f(w) + " cm  /MovIm Do Q ";
    default: return {};
  }
}

std::string PdfAnnotMovieBorderContent(const PdfRenderAnnot& a) {
  if (!Present(a.color)) return {};
  std::array<int32_t, 3> numbers{};
  std::vector<float> dash;
  if (!a.border.empty()) PdfAnnotParseBorder(a.border, &numbers, &dash);
  const int32_t width = std::max(numbers[2], 0);
  Content t;
  t.Num(width).Op("w").Op("2 J 0 j").Num(10).Op("M");
  if (!dash.empty()) Dash(t, dash);
  Color(t, a.color, "RG");
  Rect(t, a.rect, width / 2);
  t.Op("S");
  return t.Take();
}

int PdfRenderAnnotDirect(std::string_view text, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx,
                         int rop2) {
  if (text.empty()) return 0;
  // Page space itself: a form without BBox, Matrix or resources.
  const PdfFormXObject page;
  return PdfRenderPlacedContent(page, text, PdfMatrix{}, ctx, box, rotation, rop2);
}

}  // namespace folvex
