/*
 * Unpacks bit-packed mesh shading data and passes finished triangles or patches one at a time to a
 * callback. VertexReader takes raw fields from PdfBitReader and scales them through decode; its
 * Usable must succeed before the first read, since it settles the component count and checks what
 * the other methods index by. Both entry functions return false only when the shading's
 * description is unusable: data that ends early, or a callback that returns false, ends the loop
 * and still returns true.
 */
#include "folvex/render/render_shade_mesh.h"

#include <cmath>

#include "folvex/render/render_limits.h"
#include "folvex/resources/res_records.h"

namespace folvex {

bool PdfBitReader::Read(int bits, uint32_t* value) {
  // The position is capped at the end of the data, so the subtraction cannot wrap, and the test
  // comes before any read, so a failed call leaves bit_ where it was.
  if (bits < 1 || bits > 32 || data_.size() * uint64_t{8} - std::min<uint64_t>(bit_, data_.size() * uint64_t{8}) <
                                   static_cast<uint64_t>(bits)) {
    return false;
  }
  uint64_t v = 0;
  for (int i = 0; i < bits; ++i, ++bit_) {
    // Bit 0 is the top bit of byte 0: 12 bits from the hex bytes AB CD give ABC, and the next 4
    // give D.
    v = v << 1 | ((data_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

namespace {

bool ValidWidth(int32_t bits, std::initializer_list<int32_t> allowed) {
  for (int32_t a : allowed) {
    if (bits == a) return true;
  }
  return false;
}

// Reads one vertex (the flag first when flagBits > 0), then aligns.
class VertexReader {
 public:
  // With a function the single component is its parameter; 0 means not known yet, for Usable to
  // fill in. The shading and the data are only referenced and must outlive the reader.
  VertexReader(const PdfShading& s, std::span<const uint8_t> data)
      : s_(s), reader_(data), components_(s.functions.empty() ? 0 : 1) {}

  bool Usable() {
    const bool flags = s_.type == 4 || s_.type == 6 || s_.type == 7;
    if (!ValidWidth(s_.bitsPerCoordinate, {1, 2, 4, 8, 12, 16, 24, 32})) return false;
    if (!ValidWidth(s_.bitsPerComponent, {1, 2, 4, 8, 12, 16})) return false;
    if (flags && !ValidWidth(s_.bitsPerFlag, {2, 4, 8})) return false;
    if (components_ == 0) {
      components_ = s_.colorSpace ? ColourComponents() : 0;
    }
    if (components_ == 0 || components_ > limits::kMaxShadeComponents) return false;
    // Two pairs for x and y, then one per component, so three components need 10 numbers. Map
    // indexes decode unchecked and relies on this.
    if (s_.decode.size() < 4 + 2 * components_) return false;
    for (float d : s_.decode) {
      if (!std::isfinite(d)) return false;
    }
    return true;
  }

  bool Next(uint32_t* flag, PdfMeshVertex* v) {
    if (s_.type == 4 && !Flag(flag)) return false;
    if (!Point(v) || !Colour(&v->c)) return false;
    reader_.Align();
    return true;
  }
  bool Flag(uint32_t* flag) { return reader_.Read(s_.bitsPerFlag, flag); }
  bool Point(PdfMeshVertex* v) {
    uint32_t x = 0, y = 0;
    if (!reader_.Read(s_.bitsPerCoordinate, &x) || !reader_.Read(s_.bitsPerCoordinate, &y)) return false;
    v->x = Map(x, s_.bitsPerCoordinate, 0);
    v->y = Map(y, s_.bitsPerCoordinate, 1);
    return std::isfinite(v->x) && std::isfinite(v->y);
  }
  bool Colour(std::vector<float>* c) {
    c->resize(components_);
    for (size_t i = 0; i < components_; ++i) {
      uint32_t raw = 0;
      if (!reader_.Read(s_.bitsPerComponent, &raw)) return false;
      (*c)[i] = static_cast<float>(Map(raw, s_.bitsPerComponent, 2 + i));
    }
    return true;
  }
  void Align() { reader_.Align(); }

 private:
  size_t ColourComponents() const {
    switch (s_.colorSpace->family) {
      case kPdfCsDeviceGray: case kPdfCsCalGray: case kPdfCsSeparation: case kPdfCsIndexed: return 1;
      case kPdfCsDeviceCMYK: return 4;
      case kPdfCsICCBased: return s_.colorSpace->icc.n > 0 ? static_cast<size_t>(s_.colorSpace->icc.n) : 3;
      // The count comes from decode itself: 12 numbers give (12 - 4) / 2 = 4.
      case kPdfCsDeviceN: return (s_.decode.size() - 4) / 2;
      default: return 3;
    }
  }
  double Map(uint32_t raw, int32_t bits, size_t pair) const {
    // Exact in a double even at 32 bits. An 8-bit 51 with the pair 0..100 gives 51 * 100 / 255 =
    // 20.
    const double max = std::ldexp(1.0, bits) - 1;
    const double lo = s_.decode[2 * pair], hi = s_.decode[2 * pair + 1];
    return lo + raw * (hi - lo) / max;
  }

  const PdfShading& s_;
  PdfBitReader reader_;
  size_t components_;
};

// Where the 12 boundary points of a patch record go in the 4 × 4 grid, in
// the order the record lists them, then the 4 interior ones of a tensor
// patch.
constexpr std::array<std::pair<int, int>, 16> kPatchOrder = {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                                              {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0},
                                                              {1, 1}, {1, 2}, {2, 2}, {2, 1}}};
// Corner colours in record order: p00, p03, p33, p30.
constexpr std::array<std::pair<int, int>, 4> kCornerOrder = {{{0, 0}, {0, 3}, {3, 3}, {3, 0}}};

// The interior control points of a Coons patch from its boundary.
void CoonsInterior(PdfMeshPatch* patch) {
  auto& p = patch->p;
  const auto at = [&](int i, int j, double PdfMeshVertex::*f) { return p[i][j].*f; };
  // k lists the nearest corner, its two boundary neighbours, the two adjacent corners and the two
  // far boundary points; the opposite corner is 3 minus each index. The weights sum to 9, hence
  // the division. On an even grid with x = i, point (1, 1) gets (0 + 6 - 6 + 12 - 3) / 9 = 1, as
  // it should.
  const auto interior = [&](int i, int j, std::array<std::pair<int, int>, 7> k) {
    for (double PdfMeshVertex::*f : {&PdfMeshVertex::x, &PdfMeshVertex::y}) {
      p[i][j].*f = (-4 * at(k[0].first, k[0].second, f) +
                    6 * (at(k[1].first, k[1].second, f) + at(k[2].first, k[2].second, f)) -
                    2 * (at(k[3].first, k[3].second, f) + at(k[4].first, k[4].second, f)) +
                    3 * (at(k[5].first, k[5].second, f) + at(k[6].first, k[6].second, f)) -
                    at(3 - k[0].first, 3 - k[0].second, f)) /
                   9;
    }
  };
  interior(1, 1, {{{0, 0}, {0, 1}, {1, 0}, {0, 3}, {3, 0}, {3, 1}, {1, 3}}});
  interior(1, 2, {{{0, 3}, {0, 2}, {1, 3}, {0, 0}, {3, 3}, {3, 2}, {1, 0}}});
  interior(2, 1, {{{3, 0}, {3, 1}, {2, 0}, {3, 3}, {0, 0}, {0, 1}, {2, 3}}});
  interior(2, 2, {{{3, 3}, {3, 2}, {2, 3}, {3, 0}, {0, 3}, {0, 2}, {2, 0}}});
}

}  // namespace

bool PdfShadeReadPatches(const PdfShading& shading, std::span<const uint8_t> data,
                         const std::function<bool(const PdfMeshPatch&)>& each) {
  if (shading.type != 6 && shading.type != 7) return false;
  VertexReader reader(shading, data);
  if (!reader.Usable()) return false;
  const size_t points = shading.type == 7 ? 16 : 12;
  PdfMeshPatch previous, patch;
  bool have = false;
  uint32_t flag = 0;
  // The bound counts control points, 12 or 16 for each record, even when a shared edge means that
  // only 8 or 12 are stored.
  for (size_t read = 0; read < limits::kMaxMeshVertices && reader.Flag(&flag); read += points) {
    if (flag > 3) break;
    // An edge shared with the previous patch: its points 3..6 (flag 1),
    // 6..9 (flag 2) or 9, 10, 11, 0 (flag 3) and their two colours.
    size_t first = 0;
    if (flag != 0) {
      if (!have) break;
      const size_t from = 3 * flag;
      // Flag 1 copies the old (0,3), (1,3), (2,3), (3,3) to the new (0,0), (0,1), (0,2), (0,3).
      // For flag 3 the modulo wraps entry 12 back to 0, closing the boundary.
      for (size_t k = 0; k < 4; ++k) {
        const auto [i, j] = kPatchOrder[(from + k) % 12];
        const auto [pi, pj] = kPatchOrder[k];
        patch.p[pi][pj] = previous.p[i][j];
      }
      patch.c[0] = previous.c[flag % 4];
      patch.c[1] = previous.c[(flag + 1) % 4];
      first = 4;
    }
    bool ok = true;
    for (size_t k = first; k < points && ok; ++k) {
      const auto [i, j] = kPatchOrder[k];
      ok = reader.Point(&patch.p[i][j]);
    }
    for (size_t k = flag != 0 ? 2 : 0; k < 4 && ok; ++k) ok = reader.Colour(&patch.c[k]);
    if (!ok) break;
    // Padding comes only after the whole record: a 2-bit flag, 12 points of 2 x 16 bits and four
    // colours of 3 x 8 bits make 482 bits, so the next record starts at byte 61.
    reader.Align();
    if (shading.type == 6) CoonsInterior(&patch);
    if (!each(patch)) break;
    previous = patch;
    have = true;
  }
  return true;
}

bool PdfShadeReadTriangles(const PdfShading& shading, std::span<const uint8_t> data,
                           const std::function<bool(const PdfMeshTriangle&)>& each) {
  VertexReader reader(shading, data);
  if (!reader.Usable()) return false;
  PdfMeshVertex v;
  uint32_t flag = 0;
  size_t vertices = 0;
  if (shading.type == 4) {
    PdfMeshTriangle current;
    bool have = false;
    while (vertices < limits::kMaxMeshVertices && reader.Next(&flag, &v)) {
      ++vertices;
      if (flag == 0) {
        // A new triangle: this vertex and the next two.
        PdfMeshTriangle t{v, {}, {}};
        uint32_t ignored = 0;
        // These two vertices carry flags as well, which must be read to stay in step but have no
        // say in the triangle.
        if (!reader.Next(&ignored, &t[1]) || !reader.Next(&ignored, &t[2])) break;
        vertices += 2;
        current = t;
        have = true;
      } else if (have && flag == 1) {
        // From (a, b, c), flag 1 continues on edge bc and flag 2 on edge ac.
        current = {current[1], current[2], v};
      } else if (have && flag == 2) {
        current = {current[0], current[2], v};
      } else {
        continue;  // an edge flag with no triangle before it, or an unknown flag
      }
      if (!each(current)) break;
    }
    return true;
  }
  if (shading.type != 5 || shading.verticesPerRow < 2) return false;
  const size_t perRow = static_cast<size_t>(shading.verticesPerRow);
  if (perRow > limits::kMaxMeshVertices) return false;
  std::vector<PdfMeshVertex> above, row;
  while (vertices < limits::kMaxMeshVertices) {
    row.clear();
    while (row.size() < perRow && reader.Next(&flag, &v)) row.push_back(v);
    vertices += row.size();
    // An incomplete last row is dropped whole, since its cells would lack corners.
    if (row.size() < perRow) break;
    if (!above.empty()) {
      for (size_t i = 0; i + 1 < perRow; ++i) {
        // Each cell is split along the diagonal from above[i + 1] to row[i], so a row of 3
        // vertices below another gives 4 triangles.
        if (!each({above[i], above[i + 1], row[i]}) || !each({above[i + 1], row[i + 1], row[i]})) return true;
      }
    }
    above.swap(row);
  }
  return true;
}

}  // namespace folvex
