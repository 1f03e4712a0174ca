// Resizing of kernel bitmaps. Area averaging weighs every source pixel by the
// exact part of it an output pixel covers (integer coverage in units of
// 1/outWidth by 1/outHeight), so a shrink by a whole factor is a plain block
// mean; bilinear interpolation uses 16-bit fixed point.
#include <algorithm>
#include <new>

#include "platform/bitmap/dib.h"

namespace vd::dib {
namespace {

struct Span {
  // Index of the source pixel that weights[0] belongs to; the others follow without gaps.
  int32_t first = 0;
  std::vector<uint32_t> weights;  // coverage of source pixels first, first + 1, ...
};

// Source pixels covered by each output pixel along one axis, in units where a
// source pixel is `out` wide and an output pixel `in` wide.
std::vector<Span> Coverage(int32_t in, int32_t out) {
  // The weights of each span add up to `in`. For 3 pixels shrunk to 2, output 0 covers 0..3 and
  // source pixels are 2 wide, giving weights 2, 1 from pixel 0; output 1 covers 3..6, giving 1, 2
  // from pixel 1.
  std::vector<Span> spans(static_cast<size_t>(out));
  for (int32_t o = 0; o < out; ++o) {
    const int64_t lo = int64_t{o} * in;
    const int64_t hi = lo + in;
    Span& s = spans[static_cast<size_t>(o)];
    s.first = static_cast<int32_t>(lo / out);
    for (int64_t i = s.first; i * out < hi && i < in; ++i) {
      // The overlap of output range [lo, hi) with source pixel i, which spans [i * out, (i + 1) *
      // out).
      const int64_t a = std::max(lo, i * out);
      const int64_t b = std::min(hi, (i + 1) * out);
      s.weights.push_back(static_cast<uint32_t>(b - a));
    }
  }
  return spans;
}

void AreaResize(const Dib& in, Dib& out, int channels) {
  const auto xs = Coverage(in.width, out.width);
  const auto ys = Coverage(in.height, out.height);
  const size_t inStride = in.stride();
  const size_t outStride = out.stride();
  // Horizontal weights add up to in.width and vertical ones to in.height, so this product is the
  // full weight behind every output pixel and the only divisor needed.
  const uint64_t total = uint64_t(in.width) * uint64_t(in.height);
  std::vector<uint64_t> acc(static_cast<size_t>(out.width) * channels);
  for (int32_t oy = 0; oy < out.height; ++oy) {
    // The sums belong to one output row; left uncleared, they would carry the row above into this
    // one.
    std::fill(acc.begin(), acc.end(), 0);
    const Span& sy = ys[static_cast<size_t>(oy)];
    for (size_t j = 0; j < sy.weights.size(); ++j) {
      const uint8_t* row = in.bits.data() + inStride * static_cast<size_t>(sy.first + int32_t(j));
      for (int32_t ox = 0; ox < out.width; ++ox) {
        const Span& sx = xs[static_cast<size_t>(ox)];
        for (int c = 0; c < channels; ++c) {
          uint64_t sum = 0;
          for (size_t i = 0; i < sx.weights.size(); ++i)
            sum += uint64_t{row[(static_cast<size_t>(sx.first) + i) * channels + c]} * sx.weights[i];
          acc[static_cast<size_t>(ox) * channels + c] += sum * sy.weights[j];
        }
      }
    }
    uint8_t* dst = out.bits.data() + outStride * static_cast<size_t>(oy);
    // Adding half the divisor rounds to nearest instead of down. The loop covers pixel bytes only,
    // so row padding keeps its zeros.
    for (size_t i = 0; i < acc.size(); ++i) dst[i] = static_cast<uint8_t>((acc[i] + total / 2) / total);
  }
}

// Centre-aligned source position of output pixel o, in 1/65536 of a pixel.
int64_t SourcePos(int32_t o, int32_t in, int32_t out) {
  // Pixel centres lie at half positions, hence 2 * o + 1 over 2 * out and the final minus 32768
  // (half a pixel). Enlarging 2 to 4, output 1 gives 49152 - 32768 = 16384, a quarter of the way
  // from source pixel 0 to 1.
  const int64_t p = ((2 * int64_t{o} + 1) * in * 65536) / (2 * int64_t{out}) - 32768;
  // Outputs near the border fall outside the source centres: in that example output 0 gives -16384
  // and becomes 0, and output 3 gives 81920 and becomes 65536. The edge pixel is thus repeated,
  // and the integer part stays a valid index.
  return std::clamp<int64_t>(p, 0, (int64_t{in} - 1) * 65536);
}

void BilinearResize(const Dib& in, Dib& out, int channels) {
  const size_t inStride = in.stride();
  const size_t outStride = out.stride();
  for (int32_t oy = 0; oy < out.height; ++oy) {
    const int64_t py = SourcePos(oy, in.height, out.height);
    const int32_t y0 = static_cast<int32_t>(py >> 16);
    // On the last row there is no next one, so it is blended with itself.
    const int32_t y1 = std::min(y0 + 1, in.height - 1);
    const int64_t fy = py & 0xFFFF;
    const uint8_t* r0 = in.bits.data() + inStride * static_cast<size_t>(y0);
    const uint8_t* r1 = in.bits.data() + inStride * static_cast<size_t>(y1);
    uint8_t* dst = out.bits.data() + outStride * static_cast<size_t>(oy);
    for (int32_t ox = 0; ox < out.width; ++ox) {
      const int64_t px = SourcePos(ox, in.width, out.width);
      const int32_t x0 = static_cast<int32_t>(px >> 16);
      const int32_t x1 = std::min(x0 + 1, in.width - 1);
      const int64_t fx = px & 0xFFFF;
      for (int c = 0; c < channels; ++c) {
        const int64_t a = r0[x0 * channels + c], b = r0[x1 * channels + c];
        const int64_t d = r1[x0 * channels + c], e = r1[x1 * channels + c];
        const int64_t top = a * (65536 - fx) + b * fx;
        const int64_t bottom = d * (65536 - fx) + e * fx;
        // Each axis has weights adding up to 65536, so v carries a scale of 2^32; adding 2^31
        // before the shift rounds to nearest. A weighted mean of bytes stays within 0..255, so the
        // cast loses nothing.
        const int64_t v = (top * (65536 - fy) + bottom * fy + (int64_t{1} << 31)) >> 32;
        dst[ox * channels + c] = static_cast<uint8_t>(v);
      }
    }
  }
}

void NearestResize(const Dib& in, Dib& out, int channels) {
  const size_t inStride = in.stride();
  const size_t outStride = out.stride();
  for (int32_t oy = 0; oy < out.height; ++oy) {
    // Rounds down, so the index stays below in.height: 4 rows to 2 picks rows 0 and 2, while 2
    // rows to 4 picks 0, 0, 1, 1.
    const size_t sy = static_cast<size_t>(int64_t{oy} * in.height / out.height);
    for (int32_t ox = 0; ox < out.width; ++ox) {
      const size_t sx = static_cast<size_t>(int64_t{ox} * in.width / out.width);
      for (int c = 0; c < channels; ++c)
        out.bits[outStride * static_cast<size_t>(oy) + static_cast<size_t>(ox) * channels + c] =
            in.bits[inStride * sy + sx * channels + c];
    }
  }
}

}  // namespace

Status Resize(const Dib& in, int32_t width, int32_t height, Filter filter, Dib& out) {
  if (in.bitCount != 24 && in.bitCount != 8) return Status::Unsupported;
  // The filters index the source without further checks, so its buffer must hold every row its
  // dimensions call for.
  if (in.width <= 0 || in.height <= 0 || in.bits.size() < in.stride() * size_t(in.height))
    return Status::BadArgument;
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return Status::BadArgument;
  Dib d;
  d.width = width;
  d.height = height;
  d.bitCount = in.bitCount;
  d.palette = in.palette;
  d.xPelsPerMeter = in.xPelsPerMeter;
  d.yPelsPerMeter = in.yPelsPerMeter;
  try {
    d.bits.assign(d.stride() * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return Status::NoMemory;
  }
  // 3 for 24-bit and 1 for 8-bit; the filters treat each byte of a pixel as a separate channel.
  const int channels = in.bitCount / 8;
  switch (filter) {
    case Filter::Area: AreaResize(in, d, channels); break;
    case Filter::Bilinear: BilinearResize(in, d, channels); break;
    case Filter::Plain: NearestResize(in, d, channels); break;
  }
  out = std::move(d);
  return Status::Ok;
}

}  // namespace vd::dib
