#include "folvex/render/render_shade_mesh.h"

#include <cmath>

#include "folvex/render/render_limits.h"
#include "folvex/resources/res_records.h"

namespace folvex {

bool PdfBitReader::Read(int bits, uint32_t* value) {
  if (bits < 1 || bits > 32 || data_.size() * uint64_t{8} - std::min<uint64_t>(bit_, data_.size() * uint64_t{8}) <
                                   static_cast<uint64_t>(bits)) {
    return false;
  }
  uint64_t v = 0;
  for (int i = 0; i < bits; ++i, ++bit_) {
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
  VertexReader(const PdfShading& s, std::span<const uint8_t> data)
      : s_(s), reader_(data), components_(s.functions.empty() ? 0 : 1) {}

  bool Usable() {
    const bool flags = s_.type == 4;
    if (!ValidWidth(s_.bitsPerCoordinate, {1, 2, 4, 8, 12, 16, 24, 32})) return false;
    if (!ValidWidth(s_.bitsPerComponent, {1, 2, 4, 8, 12, 16})) return false;
    if (flags && !ValidWidth(s_.bitsPerFlag, {2, 4, 8})) return false;
    if (components_ == 0) {
      components_ = s_.colorSpace ? ColourComponents() : 0;
    }
    if (components_ == 0 || components_ > limits::kMaxShadeComponents) return false;
    if (s_.decode.size() < 4 + 2 * components_) return false;
    for (float d : s_.decode) {
      if (!std::isfinite(d)) return false;
    }
    return true;
  }

  bool Next(uint32_t* flag, PdfMeshVertex* v) {
    if (s_.type == 4 && !reader_.Read(s_.bitsPerFlag, flag)) return false;
    uint32_t x = 0, y = 0;
    if (!reader_.Read(s_.bitsPerCoordinate, &x) || !reader_.Read(s_.bitsPerCoordinate, &y)) return false;
    v->x = Map(x, s_.bitsPerCoordinate, 0);
    v->y = Map(y, s_.bitsPerCoordinate, 1);
    v->c.resize(components_);
    for (size_t i = 0; i < components_; ++i) {
      uint32_t c = 0;
      if (!reader_.Read(s_.bitsPerComponent, &c)) return false;
      v->c[i] = static_cast<float>(Map(c, s_.bitsPerComponent, 2 + i));
    }
    reader_.Align();
    return std::isfinite(v->x) && std::isfinite(v->y);
  }

 private:
  size_t ColourComponents() const {
    switch (s_.colorSpace->family) {
      case kPdfCsDeviceGray: case kPdfCsCalGray: case kPdfCsSeparation: case kPdfCsIndexed: return 1;
      case kPdfCsDeviceCMYK: return 4;
      case kPdfCsICCBased: return s_.colorSpace->icc.n > 0 ? static_cast<size_t>(s_.colorSpace->icc.n) : 3;
      case kPdfCsDeviceN: return (s_.decode.size() - 4) / 2;
      default: return 3;
    }
  }
  double Map(uint32_t raw, int32_t bits, size_t pair) const {
    const double max = std::ldexp(1.0, bits) - 1;
    const double lo = s_.decode[2 * pair], hi = s_.decode[2 * pair + 1];
    return lo + raw * (hi - lo) / max;
  }

  const PdfShading& s_;
  PdfBitReader reader_;
  size_t components_;
};

}  // namespace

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
        if (!reader.Next(&ignored, &t[1]) || !reader.Next(&ignored, &t[2])) break;
        vertices += 2;
        current = t;
        have = true;
      } else if (have && flag == 1) {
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
    if (row.size() < perRow) break;
    if (!above.empty()) {
      for (size_t i = 0; i + 1 < perRow; ++i) {
        if (!each({above[i], above[i + 1], row[i]}) || !each({above[i + 1], row[i + 1], row[i]})) return true;
      }
    }
    above.swap(row);
  }
  return true;
}

}  // namespace folvex
