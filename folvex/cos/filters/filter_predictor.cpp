// Undoing the TIFF and PNG predictors of Flate and LZW data. Row sizes are
// computed in 64 bits from the parameters and checked against the data, so
// hostile /Columns or /Colors cannot overflow or overrun.
#include <algorithm>
#include <cstdlib>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/filters/filters.h"

namespace folvex {
namespace {

struct Layout {
  uint64_t rowBytes = 0;       // bytes of one decoded row
  uint32_t bytesPerPixel = 0;  // PNG's left distance, at least 1
  uint32_t bitsPerComponent = 0;
  uint32_t colors = 0;
  uint32_t columns = 0;
};

bool MakeLayout(const PdfFlateParms& p, Layout* out) {
  const int64_t colors = p.colors < 0 ? 1 : p.colors;
  const int64_t bpc = p.bitsPerComponent < 0 ? 8 : p.bitsPerComponent;
  const int64_t columns = p.columns < 0 ? 1 : p.columns;
  if (colors < 1 || colors > 256 || columns < 1) return false;
  if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) return false;
  const uint64_t bits = static_cast<uint64_t>(bpc) * static_cast<uint64_t>(colors) * static_cast<uint64_t>(columns);
  out->rowBytes = (bits + 7) / 8;
  if (out->rowBytes == 0 || out->rowBytes > limits::kMaxPredictorRowBytes) return false;
  out->bytesPerPixel = static_cast<uint32_t>(std::max<int64_t>(1, (bpc * colors + 7) / 8));
  out->bitsPerComponent = static_cast<uint32_t>(bpc);
  out->colors = static_cast<uint32_t>(colors);
  out->columns = static_cast<uint32_t>(columns);
  return true;
}

// TIFF predictor 2: each sample adds the same component of the pixel to its left.
void UndoTiff(uint8_t* row, const Layout& l) {
  const uint32_t bpc = l.bitsPerComponent;
  if (bpc == 8) {
    for (uint64_t i = l.colors; i < l.rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - l.colors]);
    return;
  }
  if (bpc == 16) {
    const uint64_t samples = l.rowBytes / 2;
    for (uint64_t i = l.colors; i < samples; ++i) {
      const uint32_t left = (uint32_t{row[2 * (i - l.colors)]} << 8) | row[2 * (i - l.colors) + 1];
      const uint32_t cur = (uint32_t{row[2 * i]} << 8) | row[2 * i + 1];
      const uint32_t sum = (cur + left) & 0xFFFF;
      row[2 * i] = static_cast<uint8_t>(sum >> 8);
      row[2 * i + 1] = static_cast<uint8_t>(sum);
    }
    return;
  }
  // 1, 2 and 4 bits: samples packed from the most significant bit.
  const uint32_t mask = (1u << bpc) - 1;
  const uint64_t samples = uint64_t{l.columns} * l.colors;
  auto get = [&](uint64_t s) {
    const uint64_t bit = s * bpc;
    return (row[bit / 8] >> (8 - bpc - bit % 8)) & mask;
  };
  auto set = [&](uint64_t s, uint32_t v) {
    const uint64_t bit = s * bpc;
    const uint32_t shift = static_cast<uint32_t>(8 - bpc - bit % 8);
    row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(mask << shift)) | ((v & mask) << shift));
  };
  for (uint64_t s = l.colors; s < samples; ++s) set(s, get(s) + get(s - l.colors));
}

// PNG's Paeth predictor: of left, up and upper left the one nearest to
// left + up - upperLeft, in that order on ties. Inline and without
// branches: a row's bytes depend on one another, so it sets the pace.
inline uint8_t Paeth(uint8_t left, uint8_t up, uint8_t upperLeft) {
  const int pa = std::abs(int{up} - upperLeft);                    // |p - left|
  const int pb = std::abs(int{left} - upperLeft);                  // |p - up|
  const int pc = std::abs(int{left} + int{up} - 2 * upperLeft);  // |p - upperLeft|
  const uint8_t notLeft = pb <= pc ? up : upperLeft;
  return pa <= pb && pa <= pc ? left : notLeft;
}

}  // namespace

uint8_t PdfPredictorPaeth(uint8_t left, uint8_t up, uint8_t upperLeft) { return Paeth(left, up, upperLeft); }

bool PdfFilterPredictor(std::vector<uint8_t>* data, const PdfFlateParms* parms, uint32_t rowCount) {
  if (data == nullptr || parms == nullptr || parms->predictor <= 1) return false;
  Layout l;
  if (!MakeLayout(*parms, &l)) return false;

  if (parms->predictor == 2) {
    uint64_t rows = data->size() / l.rowBytes;
    if (rowCount != 0) rows = std::min<uint64_t>(rows, rowCount);
    for (uint64_t r = 0; r < rows; ++r) UndoTiff(data->data() + r * l.rowBytes, l);
    return rows > 0;
  }
  if (parms->predictor < 10 || parms->predictor > 15) return false;

  const uint64_t stride = l.rowBytes + 1;  // the tag byte, then the row
  uint64_t rows = data->size() / stride;
  if (rowCount != 0) rows = std::min<uint64_t>(rows, rowCount);
  if (rows == 0) return false;
  // The rows are undone in place, each moved up over the tags before it:
  // every byte is written at or before where it is read, and no byte is
  // read again after a later one is written.
  std::vector<uint8_t>& out = *data;
  std::vector<uint8_t> zeros(static_cast<size_t>(l.rowBytes), 0);
  const uint32_t bpp = l.bytesPerPixel;
  for (uint64_t r = 0; r < rows; ++r) {
    const uint8_t* in = data->data() + r * stride;
    const uint8_t tag = in[0];
    ++in;
    uint8_t* row = out.data() + r * l.rowBytes;
    const uint8_t* up = r == 0 ? zeros.data() : row - l.rowBytes;
    // The row's tag chooses one loop for the whole row; the first pixel
    // has no left neighbour (nor an upper-left one).
    const uint64_t n = l.rowBytes, first = std::min<uint64_t>(bpp, n);
    const auto add = [](uint8_t a, int b) { return static_cast<uint8_t>(a + b); };
    switch (tag) {
      case 1:
        std::copy_n(in, first, row);
        for (uint64_t i = first; i < n; ++i) row[i] = add(in[i], row[i - bpp]);
        break;
      case 2:
        for (uint64_t i = 0; i < n; ++i) row[i] = add(in[i], up[i]);
        break;
      case 3:
        for (uint64_t i = 0; i < first; ++i) row[i] = add(in[i], up[i] / 2);
        for (uint64_t i = first; i < n; ++i) row[i] = add(in[i], (int{row[i - bpp]} + int{up[i]}) / 2);
        break;
      case 4:
        for (uint64_t i = 0; i < first; ++i) row[i] = add(in[i], Paeth(0, up[i], 0));
        for (uint64_t i = first; i < n; ++i) row[i] = add(in[i], Paeth(row[i - bpp], up[i], up[i - bpp]));
        break;
      default:  // 0, and unknown tags taken as no prediction
        std::copy_n(in, n, row);
        break;
    }
  }
  out.resize(static_cast<size_t>(rows * l.rowBytes));
  return true;
}

}  // namespace folvex
