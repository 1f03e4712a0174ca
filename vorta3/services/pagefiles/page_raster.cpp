/*
 * Moves page pixels between the kit and plain Raster values and reshapes them there.
 * ReadPageRaster copies a finished page into a Raster, the transforms return a new Raster and
 * leave their input alone, and NewPageFromRaster builds a page from one again. Row offsets come
 * from LineBytes, so a Raster's bytes must hold length rows of exactly that size; the transforms
 * rely on this without checking it.
 */
#include "vorta3/services/pagefiles/page_raster.h"

#include <algorithm>
#include <cstring>

namespace vorta3::pagefiles {

// Rows are rounded up to a whole byte and no further: 67 one-bit pixels take (67 + 7) / 8 = 9
// bytes, 67 colour pixels 201. Negative fields count as zero, and the 64-bit product keeps a wide
// row from overflowing 32 bits.
std::size_t Raster::LineBytes() const {
  const uint64_t bits_per_line = static_cast<uint64_t>(std::max(width, 0)) *
                                 static_cast<uint64_t>(std::max(samples, 0)) *
                                 static_cast<uint64_t>(std::max(bits, 0));
  return static_cast<std::size_t>((bits_per_line + 7) / 8);
}

namespace {

// These are the layouts Get and Put can address; a new one needs a branch in both.
bool SupportedLayout(int32_t samples, int32_t bits) {
  return (samples == 1 && (bits == 1 || bits == 8)) || (samples == 3 && bits == 8);
}

// Pixel access in the raster's own layout (1-bit: 0 or 1; 8-bit: the byte;
// colour: three bytes packed into one value).
uint32_t Get(const Raster& r, std::size_t line, int32_t x, int32_t y) {
  const uint8_t* row = r.bytes.data() + static_cast<std::size_t>(y) * line;
  // The leftmost pixel is the high bit: x = 10 is in byte 1, shifted down by 5.
  if (r.bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
  if (r.samples == 1) return row[x];
  const uint8_t* p = row + 3 * static_cast<std::size_t>(x);
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The inverse of Get. A 1-bit write changes one bit and keeps its seven neighbours; any nonzero
// value sets it.
void Put(Raster& r, std::size_t line, int32_t x, int32_t y, uint32_t v) {
  uint8_t* row = r.bytes.data() + static_cast<std::size_t>(y) * line;
  if (r.bits == 1) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
    if (v)
      row[x >> 3] |= mask;
    else
      row[x >> 3] &= static_cast<uint8_t>(~mask);
    return;
  }
  if (r.samples == 1) {
    row[x] = static_cast<uint8_t>(v);
    return;
  }
  uint8_t* p = row + 3 * static_cast<std::size_t>(x);
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}

// Copying the input carries over samples, depth, photometric and resolutions. The zero fill
// matters for 1-bit rows: Put touches real pixels only, so the bits past the last one stay clear.
Raster Shaped(const Raster& in, int32_t width, int32_t length) {
  Raster out = in;
  out.width = width;
  out.length = length;
  out.bytes.assign(out.LineBytes() * static_cast<std::size_t>(std::max(length, 0)), 0);
  return out;
}

}  // namespace

// On any failure `out` is left untouched, since the result is assembled in a local Raster first.
pix_status ReadPageRaster(PIXM_PAGE page, Raster& out) {
  vd::pixkit::PageView view;
  if (const pix_status s = vd::pixkit::ViewPage(page, view); s < 0) return s;
  const PixPageInfo& i = view.info;
  if (!view.ended || !SupportedLayout(i.samples_per_pixel, i.bits_per_sample) || i.width <= 0 ||
      i.length <= 0)
    return PIX_ERR_PARAM;
  Raster r;
  r.width = i.width;
  r.length = i.length;
  r.samples = i.samples_per_pixel;
  r.bits = i.bits_per_sample;
  r.photometric = i.photometric;
  r.x_resolution = PixmPackRational(static_cast<uint16_t>(i.x_resolution.numerator),
                                    static_cast<uint16_t>(i.x_resolution.denominator));
  r.y_resolution = PixmPackRational(static_cast<uint16_t>(i.y_resolution.numerator),
                                    static_cast<uint16_t>(i.y_resolution.denominator));
  const std::size_t line = r.LineBytes();
  // Too few bytes for the stated size is refused before the copy would run past the end; surplus
  // bytes are ignored.
  if (view.raster.size() < line * static_cast<std::size_t>(r.length)) return PIX_ERR_PARAM;
  r.bytes.assign(view.raster.begin(), view.raster.begin() + static_cast<std::ptrdiff_t>(line * r.length));
  // Only orientation 7 is undone here; with other values the rows come back as stored.
  out = i.orientation == 7 ? Turn(r, 7) : std::move(r);
  return PIX_OK;
}

// The caller owns the returned page and frees it with PixmPageFree. `page` is set only on success;
// a page that cannot be filled is freed here.
pix_status NewPageFromRaster(const Raster& raster, PIXM_PAGE& page) {
  PIXM_PAGE p = nullptr;
  if (const pix_status s = PixmPageNew(&p); s < 0) return s;
  PixPageInfo info{};
  info.width = raster.width;
  info.length = raster.length;
  info.bits_per_sample = raster.bits;
  info.samples_per_pixel = raster.samples;
  info.photometric = raster.photometric;
  info.compression = PIX_COMPRESSION_NONE;
  info.orientation = 1;
  info.planar = 1;
  // The numerator sits in the low 16 bits and the denominator above it: 0x0001012C gives 300 over
  // 1.
  info.x_resolution = {static_cast<int32_t>(raster.x_resolution & 0xFFFF),
                       static_cast<int32_t>((raster.x_resolution >> 16) & 0xFFFF)};
  info.y_resolution = {static_cast<int32_t>(raster.y_resolution & 0xFFFF),
                       static_cast<int32_t>((raster.y_resolution >> 16) & 0xFFFF)};
  if (const pix_status s = vd::pixkit::FillPage(p, info, raster.bytes); s < 0) {
    PixmPageFree(p);
    return s;
  }
  page = p;
  return PIX_OK;
}

// Quarter turns swap width and length. In a raster 3 wide and 2 long, pixel (0, 0) goes to (1, 0)
// with code 2, to (2, 1) with code 3 and to (0, 2) with code 4.
Raster Turn(const Raster& in, int code) {
  const std::size_t from_line = in.LineBytes();
  if (code == 7) {
    Raster out = in;
    for (int32_t y = 0; y < in.length; ++y)
      std::memcpy(out.bytes.data() + static_cast<std::size_t>(y) * from_line,
                  in.bytes.data() + static_cast<std::size_t>(in.length - 1 - y) * from_line, from_line);
    return out;
  }
  // Code 1 and unknown codes give back an unchanged copy.
  if (code != 2 && code != 3 && code != 4) return in;
  const bool quarter = code != 3;
  Raster out = Shaped(in, quarter ? in.length : in.width, quarter ? in.width : in.length);
  const std::size_t to_line = out.LineBytes();
  for (int32_t y = 0; y < in.length; ++y) {
    for (int32_t x = 0; x < in.width; ++x) {
      const uint32_t v = Get(in, from_line, x, y);
      switch (code) {
        case 2: Put(out, to_line, in.length - 1 - y, x, v); break;
        case 3: Put(out, to_line, in.width - 1 - x, in.length - 1 - y, v); break;
        default: Put(out, to_line, y, in.width - 1 - x, v); break;
      }
    }
  }
  return out;
}

// The start is clamped before the size, because the room left depends on it: x = 90 with width 20
// in a raster 100 wide gives 10 columns. A start at or past the edge gives an empty raster.
Raster Cut(const Raster& in, int32_t x, int32_t y, int32_t width, int32_t length) {
  x = std::clamp(x, 0, in.width);
  y = std::clamp(y, 0, in.length);
  width = std::clamp(width, 0, in.width - x);
  length = std::clamp(length, 0, in.length - y);
  Raster out = Shaped(in, width, length);
  const std::size_t from_line = in.LineBytes(), to_line = out.LineBytes();
  if (in.bits != 1) {
    const std::size_t pixel = static_cast<std::size_t>(in.samples);
    for (int32_t row = 0; row < length; ++row)
      std::memcpy(out.bytes.data() + static_cast<std::size_t>(row) * to_line,
                  in.bytes.data() + static_cast<std::size_t>(y + row) * from_line + pixel * x, to_line);
    return out;
  }
  // A 1-bit cut may begin in the middle of a byte, so its pixels are moved one at a time.
  for (int32_t row = 0; row < length; ++row)
    for (int32_t col = 0; col < width; ++col) Put(out, to_line, col, row, Get(in, from_line, x + col, y + row));
  return out;
}

Raster WithPhotometric(const Raster& in, int32_t photometric) {
  Raster out = in;
  out.photometric = photometric;
  if (in.photometric == photometric) return out;
  if (in.samples == 1 && (photometric == 0 || photometric == 1) &&
      (in.photometric == 0 || in.photometric == 1)) {
    // Inverting every bit swaps the polarity of 1-bit and 8-bit grey alike.
    for (auto& b : out.bytes) b = static_cast<uint8_t>(~b);
    // Bits past the last pixel of a 1-bit row stay clear.
    if (in.bits == 1 && in.width % 8) {
      const std::size_t line = out.LineBytes();
      // For width 67 the last byte holds 3 pixels, so the mask is 0xE0.
      const auto keep = static_cast<uint8_t>(0xFF << (8 - in.width % 8));
      for (std::size_t at = line; at <= out.bytes.size(); at += line) out.bytes[at - 1] &= keep;
    }
    return out;
  }
  if (in.samples == 3 && (photometric == 2 || photometric == PIX_PHOTOMETRIC_BGR) &&
      (in.photometric == 2 || in.photometric == PIX_PHOTOMETRIC_BGR)) {
    // Swapping first and third bytes serves both directions. Three-byte pixels leave no row
    // padding, so one pass over the whole buffer stays in step.
    for (std::size_t i = 0; i + 2 < out.bytes.size(); i += 3) std::swap(out.bytes[i], out.bytes[i + 2]);
    return out;
  }
  out.photometric = in.photometric;  // no such conversion: unchanged
  return out;
}

Raster ToGrey8(const Raster& in) {
  if (in.bits != 1 || in.samples != 1) return in;
  Raster out = in;
  out.bits = 8;
  out.photometric = 1;
  // The new depth must be set by now, since LineBytes reads it: a row of 67 pixels grows from 9
  // bytes to 67.
  out.bytes.assign(out.LineBytes() * static_cast<std::size_t>(in.length), 0);
  const std::size_t from_line = in.LineBytes(), to_line = out.LineBytes();
  const bool one_is_black = in.photometric == 0;
  for (int32_t y = 0; y < in.length; ++y)
    for (int32_t x = 0; x < in.width; ++x) {
      // With photometric 0 a set bit is black, otherwise a clear one is; black becomes 0 and white
      // 255.
      const bool black = (Get(in, from_line, x, y) != 0) == one_is_black;
      out.bytes[static_cast<std::size_t>(y) * to_line + x] = black ? 0 : 255;
    }
  return out;
}

}  // namespace vorta3::pagefiles
