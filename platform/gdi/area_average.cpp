#include "platform/gdi/area_average.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace vd::gdi {
namespace {

constexpr std::array<uint8_t, 256> kOnes = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i & 1) + t[i / 2]);
  return t;
}();

// Set bits [from, to) of a 1-bit row (from < to), the first pixel in the
// top bit.
uint64_t OnesIn(const uint8_t* row, int from, int to) {
  const int first = from >> 3, last = (to - 1) >> 3;
  if (first == last) return kOnes[static_cast<uint8_t>(row[first] << (from & 7)) >> (8 - (to - from))];
  uint64_t n = kOnes[row[first] & (0xFF >> (from & 7))];
  for (int b = first + 1; b < last; ++b) n += kOnes[row[b]];
  return n + kOnes[row[last] >> (7 - ((to - 1) & 7))];
}

// Tables of the mean colour by the count of 1 bits are kept for boxes of
// up to this many pixels.
constexpr uint64_t kTabled = 256;

// sum / count rounded down, as other renderers take a box's mean, through
// count's reciprocal. The nudge keeps whole quotients whole against the
// reciprocal's rounding (its error stays below 1e-13 for sums of bytes)
// and moves no other quotient up a level unless the box has a billion
// pixels.
uint32_t MeanOf(uint64_t sum, double inverse) {
  return static_cast<uint32_t>(static_cast<double>(static_cast<int64_t>(sum)) * inverse + 1e-9);
}

}  // namespace

std::optional<AreaAverage> AreaAverage::Make(const BitmapObj& source, uint32_t zero, uint32_t one,
                                             std::vector<Span> columns) {
  const int depth = source.bitCount;
  if (depth != 1 && depth != 24 && depth != 32 && !((depth == 4 || depth == 8) && source.palette)) {
    return std::nullopt;
  }
  if (source.width <= 0 || source.height <= 0) return std::nullopt;
  for (const Span& c : columns) {
    if (c.from < c.to && (c.from < 0 || c.to > source.width)) return std::nullopt;
  }
  // A column's sum is at most 255 for every pixel of the source, and is
  // taken to floating point as a signed 64-bit number.
  uint64_t pixels = 0, largest = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(source.width), static_cast<uint64_t>(source.height), &pixels) ||
      __builtin_mul_overflow(pixels, uint64_t{255}, &largest) ||
      largest > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return std::nullopt;
  }
  return AreaAverage(source, zero, one, std::move(columns));
}

AreaAverage::AreaAverage(const BitmapObj& source, uint32_t zero, uint32_t one, std::vector<Span> columns)
    : source_(&source), zero_(zero), one_(one), columns_(std::move(columns)) {
  sums_.resize(columns_.size() * (source.bitCount == 1 ? 1 : 3));
  if (source.palette) {
    grey_ = std::all_of(source.palette->begin(), source.palette->end(), [](const RGBQUAD& q) {
      return q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue;
    });
  }
  // Rows of whole bytes a pixel (8-bit grey, 24 and 32 bits) are added up
  // byte by byte first, down the rows a destination row covers, over the
  // columns any span takes; the spans then sum those totals.
  byteStep_ = source.bitCount == 8 && grey_ ? 1 : source.bitCount == 24 ? 3 : source.bitCount == 32 ? 4 : 0;
  if (byteStep_ != 0) {
    int lo = source.width, hi = 0;
    for (const Span& c : columns_) {
      if (c.from < c.to) lo = std::min(lo, c.from), hi = std::max(hi, c.to);
    }
    if (lo < hi) {
      bytesFrom_ = static_cast<size_t>(lo) * byteStep_;
      wideTotals_.resize(static_cast<size_t>(hi - lo) * byteStep_);
      narrowTotals_.resize(wideTotals_.size());
    }
    if (source.bitCount == 8) {
      for (size_t i = 0; i < greyOf_.size(); ++i) {
        greyOf_[i] = (*source.palette)[i].rgbBlue;
        greyIsIndex_ = greyIsIndex_ && greyOf_[i] == i;
      }
    }
  }
}

namespace {

// Each byte's total over the rows [from, to) of b, its bytes from
// bytesFrom on (through greyOf unless null), then each column's share of
// those totals into sums (three a column: blue, green, red; grey in blue).
template <typename Total>
void SumByBytes(const BitmapObj& b, int from, int to, size_t bytesFrom, size_t step, const uint8_t* greyOf,
                std::span<const AreaAverage::Span> columns, std::vector<Total>& totals, uint64_t* sums) {
  Total* t0 = totals.data();
  const size_t n = totals.size();
  std::fill_n(t0, n, Total{0});
  for (int y = from; y < to; ++y) {
    const uint8_t* row = b.firstRow + static_cast<ptrdiff_t>(y) * b.rowStep + bytesFrom;
    if (greyOf != nullptr) {
      for (size_t i = 0; i < n; ++i) t0[i] = static_cast<Total>(t0[i] + greyOf[row[i]]);
    } else {
      for (size_t i = 0; i < n; ++i) t0[i] = static_cast<Total>(t0[i] + row[i]);
    }
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    const AreaAverage::Span c = columns[i];
    if (c.from >= c.to) continue;
    const Total* t = t0 + (static_cast<size_t>(c.from) * step - bytesFrom);
    const Total* end = t0 + (static_cast<size_t>(c.to) * step - bytesFrom);
    uint64_t blue = 0, green = 0, red = 0;
    if (step == 1) {
      for (; t < end; ++t) blue += *t;
    } else {
      for (; t < end; t += step) blue += t[0], green += t[1], red += t[2];
    }
    sums[3 * i] = blue;
    sums[3 * i + 1] = green;
    sums[3 * i + 2] = red;
  }
}

}  // namespace

bool AreaAverage::AddRowsByBytes(int from, int to) {
  const auto rows = static_cast<uint64_t>(to - from);
  // A byte's total over the rows must stay within 32 bits.
  if (byteStep_ == 0 || wideTotals_.empty() || rows > UINT32_MAX / 255) return false;
  const uint8_t* greyOf = source_->bitCount == 8 && !greyIsIndex_ ? greyOf_.data() : nullptr;
  // Totals of 16 bits where they fit: twice as many to a vector step.
  if (rows <= UINT16_MAX / 255) {
    SumByBytes(*source_, from, to, bytesFrom_, byteStep_, greyOf, columns_, narrowTotals_, sums_.data());
  } else {
    SumByBytes(*source_, from, to, bytesFrom_, byteStep_, greyOf, columns_, wideTotals_, sums_.data());
  }
  return true;
}

void AreaAverage::AddRow(int y) {
  const BitmapObj& b = *source_;
  const uint8_t* row = b.firstRow + static_cast<ptrdiff_t>(y) * b.rowStep;
  const size_t n = columns_.size();
  // Plain pointers: the sums cannot alias the spans or the rows.
  const Span* spans = columns_.data();
  uint64_t* sums = sums_.data();
  switch (b.bitCount) {
    case 1:
      for (size_t i = 0; i < n; ++i) {
        const Span c = spans[i];
        if (c.from < c.to) sums[i] += OnesIn(row, c.from, c.to);
      }
      break;
    case 4:
    case 8: {
      const auto& colours = *b.palette;
      const auto index = [row, eight = b.bitCount == 8](int x) -> unsigned {
        return eight ? row[x] : (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
      };
      for (size_t i = 0; i < n; ++i) {
        const Span c = spans[i];
        uint64_t blue = 0, green = 0, red = 0;
        if (grey_) {
          for (int x = c.from; x < c.to; ++x) blue += colours[index(x)].rgbBlue;
        } else {
          for (int x = c.from; x < c.to; ++x) {
            const RGBQUAD q = colours[index(x)];
            blue += q.rgbBlue;
            green += q.rgbGreen;
            red += q.rgbRed;
          }
        }
        sums[3 * i] += blue;
        sums[3 * i + 1] += green;
        sums[3 * i + 2] += red;
      }
      break;
    }
    default: {
      const size_t step = b.bitCount / 8;
      for (size_t i = 0; i < n; ++i) {
        const Span c = spans[i];
        uint64_t blue = 0, green = 0, red = 0;
        for (const uint8_t* p = row + c.from * step; p < row + c.to * step; p += step) {
          blue += p[0];
          green += p[1];
          red += p[2];
        }
        sums[3 * i] += blue;
        sums[3 * i + 1] += green;
        sums[3 * i + 2] += red;
      }
      break;
    }
  }
}

uint32_t AreaAverage::MonoMean(uint64_t ones, uint64_t count) const {
  uint32_t v = 0;
  const double inverse = 1.0 / static_cast<double>(count);
  for (int shift = 0; shift < 24; shift += 8) {
    const uint64_t sum = ones * ((one_ >> shift) & 0xFF) + (count - ones) * ((zero_ >> shift) & 0xFF);
    v |= MeanOf(sum, inverse) << shift;
  }
  return v;
}

void AreaAverage::Means(int from, int to, std::span<uint32_t> out) {
  if (!AddRowsByBytes(from, to)) {
    std::fill(sums_.begin(), sums_.end(), 0);
    for (int y = from; y < to; ++y) AddRow(y);
  }
  const auto rows = static_cast<uint64_t>(to - from);
  const size_t n = std::min(columns_.size(), out.size());
  if (source_->bitCount == 1) {
    // Boxes take a few sizes only: the colour of every count of 1 bits is
    // worked out once a size (its table stays put while more are added).
    uint64_t tableCount = 0;
    const uint32_t* table = nullptr;
    for (size_t i = 0; i < n; ++i) {
      const Span c = columns_[i];
      if (c.from >= c.to) continue;
      const uint64_t count = rows * static_cast<uint64_t>(c.to - c.from);
      if (count > kTabled) {
        out[i] = MonoMean(sums_[i], count);
        continue;
      }
      if (count != tableCount) {
        if (byOnes_.size() <= count) byOnes_.resize(count + 1);
        std::vector<uint32_t>& made = byOnes_[count];
        for (uint64_t k = made.size(); k <= count; ++k) made.push_back(MonoMean(k, count));
        table = made.data();
        tableCount = count;
      }
      out[i] = table[sums_[i]];
    }
    return;
  }
  // Row spans take a few lengths only: each column's reciprocal count is
  // worked out again when the length changes, not at every pixel.
  if (rows != inverseRows_) {
    inverseRows_ = rows;
    inverse_.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Span c = columns_[i];
      inverse_[i] = c.from < c.to ? 1.0 / (static_cast<double>(rows) * (c.to - c.from)) : 0;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const Span c = columns_[i];
    if (c.from >= c.to) continue;
    const double inverse = inverse_[i];
    const auto mean = [inverse](uint64_t sum) { return MeanOf(sum, inverse); };
    if (grey_) {
      out[i] = mean(sums_[3 * i]) * 0x010101u;
    } else {
      out[i] = mean(sums_[3 * i]) | mean(sums_[3 * i + 1]) << 8 | mean(sums_[3 * i + 2]) << 16;
    }
  }
}

}  // namespace vd::gdi
