// HALFTONE reduction onto a colour surface: each destination pixel takes the
// mean colour of the source pixels whose centres fall inside it (a box
// filter). The source columns each destination column covers are fixed for
// a blit; every destination row then sums the rows it covers once, so the
// source is read in one pass whatever the reduction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/gdi_objects.h"

namespace vd::gdi {

class AreaAverage {
 public:
  // Source pixels [from, to) of one destination column; empty for a column
  // the blit does not draw.
  struct Span {
    int from = 0, to = 0;
  };

  // None when the source's depth is not one this reduces (1, 24, 32 bits,
  // or 4 and 8 with their colours), a span lies outside it, or its sums
  // could overflow. zero and one: the colours (0x00RRGGBB) a 1-bit
  // source's 0 and 1 stand for.
  static std::optional<AreaAverage> Make(const BitmapObj& source, uint32_t zero, uint32_t one,
                                         std::vector<Span> columns);

  // The mean colour over source rows [from, to) (inside the source, from <
  // to) of each column into out[i]; columns with empty spans are left alone.
  void Means(int from, int to, std::span<uint32_t> out);

 private:
  AreaAverage(const BitmapObj& source, uint32_t zero, uint32_t one, std::vector<Span> columns);
  void AddRow(int y);
  // Sums of rows [from, to) through per-byte totals (see the constructor);
  // false when the source's pixels are not whole bytes of that kind.
  bool AddRowsByBytes(int from, int to);
  // The mean colour of a box of count pixels of a 1-bit source, ones of them 1.
  uint32_t MonoMean(uint64_t ones, uint64_t count) const;

  const BitmapObj* source_;
  uint32_t zero_, one_;
  std::vector<Span> columns_;
  // Per column: set bits (1-bit sources), or blue, green and red sums.
  std::vector<uint64_t> sums_;
  // 1 / the pixels each column averages, for spans of inverseRows_ rows.
  std::vector<double> inverse_;
  uint64_t inverseRows_ = 0;
  // 1-bit sources: the mean colour by count of 1 bits, by box size.
  std::vector<std::vector<uint32_t>> byOnes_;
  // A 4- or 8-bit source whose colours are all grey: one channel is summed.
  bool grey_ = false;
  // Whole-byte pixels: their bytes (1, 3 or 4), the first byte any span
  // takes, each byte's total over a destination row's rows, and an 8-bit
  // source's grey by index (often the index itself).
  size_t byteStep_ = 0, bytesFrom_ = 0;
  std::vector<uint16_t> narrowTotals_;  // for up to 257 rows
  std::vector<uint32_t> wideTotals_;
  std::array<uint8_t, 256> greyOf_{};
  bool greyIsIndex_ = true;
};

}  // namespace vd::gdi
