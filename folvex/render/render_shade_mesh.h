// Reading the vertex data of triangle-mesh shadings (free-form, type 4, and
// lattice, type 5): fields of any width from 1 to 32 bits, most significant
// bit first, each vertex starting on a byte, mapped through Decode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace folvex {

struct PdfShading;

// Reads fields of 1 to 32 bits, most significant bit first.
class PdfBitReader {
 public:
  explicit PdfBitReader(std::span<const uint8_t> data) : data_(data) {}
  // False (nothing taken) when fewer bits are left or bits is outside 1..32.
  bool Read(int bits, uint32_t* value);
  // Skips to the next byte boundary.
  void Align() { bit_ = (bit_ + 7) / 8 * 8; }

 private:
  std::span<const uint8_t> data_;
  uint64_t bit_ = 0;
};

// A mesh vertex: its place in shading space and its colour components (or
// the one parametric value when the shading has a Function).
struct PdfMeshVertex {
  double x = 0, y = 0;
  std::vector<float> c;
};
using PdfMeshTriangle = std::array<PdfMeshVertex, 3>;

// Hands each triangle of a type 4 or 5 shading's decoded data to each, as
// it is read (each returns false to stop). Edge flags before any whole
// triangle are skipped; reading stops cleanly at the end of the data, at a
// short vertex or at the vertex bound. False when the shading's fields
// cannot describe a vertex (widths, Decode, row length).
bool PdfShadeReadTriangles(const PdfShading& shading, std::span<const uint8_t> data,
                           const std::function<bool(const PdfMeshTriangle&)>& each);

// A patch of a Coons (type 6) or tensor (type 7) shading: its 16 control
// points p[i][j] (i along u, j along v; the interior ones of a Coons patch
// computed from its boundary) and the colours at p00, p03, p33 and p30.
struct PdfMeshPatch {
  std::array<std::array<PdfMeshVertex, 4>, 4> p;  // only x and y are used
  std::array<std::vector<float>, 4> c;
};

// Hands each patch of a type 6 or 7 shading's decoded data to each, as it
// is read; a patch sharing an edge with a previous one that does not exist
// is skipped. False when the shading's fields cannot describe a patch.
bool PdfShadeReadPatches(const PdfShading& shading, std::span<const uint8_t> data,
                         const std::function<bool(const PdfMeshPatch&)>& each);

}  // namespace folvex
