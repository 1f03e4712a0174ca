// Windows bitmap files: every field read through a bounded reader, every
// size checked against the file before a byte is taken.
#include <array>
#include <cstring>
#include <optional>

#include "imagingkit/image_decode.h"
#include "imagingkit/kit_driver.h"
#include "imagingkit/kit_limits.h"
#include "platform/byte_reader.h"

namespace vd::pixkit {

namespace {

// Starts out black, which is the colour of palette entries the file leaves out.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// Values of the header's compression field. Anything above kBitfields is refused, so that name
// must keep the highest value.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

// RLE8/RLE4 into one byte per pixel (palette index), rows bottom-up as stored.
bool DecodeRle(std::span<const uint8_t> data, bool four, int64_t width, int64_t height,
               std::vector<uint8_t>& indices) {
  // Pixels that the codes skip keep palette index 0.
  indices.assign(static_cast<size_t>(width * height), 0);
  int64_t x = 0, y = 0;
  size_t at = 0;
  // Drops pixels outside the canvas but still advances x, so a run that is too long is clipped at
  // the right edge instead of wrapping into the next row.
  const auto put = [&](uint8_t v) {
    if (x < width && y < height) indices[static_cast<size_t>(y * width + x)] = v;
    ++x;
  };
  while (at + 1 < data.size()) {
    const uint8_t count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      // For RLE4 the two halves of the byte alternate, high half first: count 5 with value 0x12
      // gives 1, 2, 1, 2, 1.
      for (int i = 0; i < count; ++i) put(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      // A delta moves the position right and up by the next two bytes without painting anything.
      if (at + 1 >= data.size()) return false;
      x += data[at];
      y += data[at + 1];
      at += 2;
    } else {  // absolute run of `value` pixels, padded to 16 bits
      // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, and the odd length adds one padding byte, so
      // the position moves on by 4.
      const size_t bytes = four ? (value + 1u) / 2 : value;
      if (at + bytes > data.size()) return false;
      for (int i = 0; i < value; ++i) {
        const uint8_t b = data[at + (four ? static_cast<size_t>(i / 2) : static_cast<size_t>(i))];
        put(four ? (i % 2 ? b & 0x0F : b >> 4) : b);
      }
      at += bytes + (bytes & 1);
    }
    // y may equal the height, because an end-of-line code after the last row comes before the
    // end-of-bitmap code. Anything further is refused.
    if (y > height) return false;
  }
  return true;  // a missing end marker leaves the rest blank
}

}  // namespace

// Checks the headers, unpacks the pixels into palette indices or colours with the top row first,
// and then picks the narrowest raster that holds them: 1-bit, 8-bit grey or RGB. Each refusal
// comes before `out` is first written, so a failed call leaves it as it was.
pix_status DecodeBmp(std::span<const uint8_t> bytes, DecodedImage& out) {
  const platform::ByteReader r(bytes);
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return PIX_ERR_FORMAT;
  const auto offset = r.U32(10);
  const auto header = r.U32(14);
  if (!offset || !header) return PIX_ERR_FORMAT;
  int64_t width = 0, height = 0;
  uint32_t bpp = 0, compression = kRgb, colours = 0;
  uint32_t xppm = 0;
  // The 12-byte header has 16-bit sizes and no compression, resolution or colour count, so the
  // defaults above stay in force.
  if (*header == 12) {
    const auto w = r.U16(18), h = r.U16(20), b = r.U16(24);
    if (!w || !h || !b) return PIX_ERR_FORMAT;
    width = *w;
    height = *h;
    bpp = *b;
  } else if (*header >= 40 && *header <= 124) {
    const auto w = r.U32(18), h = r.U32(22), c = r.U32(30), x = r.U32(38), n = r.U32(46);
    const auto b = r.U16(28);
    if (!w || !h || !b || !c || !x || !n) return PIX_ERR_FORMAT;
    // Read as unsigned but meant as signed: 0xFFFFFFFE becomes -2, which as a height means two
    // rows stored top first.
    width = static_cast<int32_t>(*w);
    height = static_cast<int32_t>(*h);
    bpp = *b;
    compression = *c;
    xppm = *x;
    colours = *n;
  } else {
    return PIX_ERR_FORMAT;
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  // Asks for 24 bits whatever the file's own depth, since the raster may need three bytes per
  // pixel.
  if (!ImageSizeAllowed(width, height, 24)) return width <= 0 || height <= 0 ? PIX_ERR_FORMAT : PIX_ERR_LIMIT;
  const bool palette_kind = bpp == 1 || bpp == 4 || bpp == 8;
  if (!palette_kind && bpp != 24 && bpp != 32) return PIX_ERR_FORMAT;
  if ((compression == kRle8 && bpp != 8) || (compression == kRle4 && bpp != 4) ||
      (compression == kBitfields && bpp != 32) || compression > kBitfields)
    return PIX_ERR_FORMAT;
  if (compression == kBitfields) {
    const auto rm = r.U32(54), gm = r.U32(58), bm = r.U32(62);
    // These masks match the blue, green, red byte order of plain 32-bit pixels, so both kinds
    // share one branch below.
    if (!rm || !gm || !bm || *rm != 0xFF0000u || *gm != 0xFF00u || *bm != 0xFFu) return PIX_ERR_FORMAT;
  }

  // Palette.
  std::vector<Rgb> palette;
  if (palette_kind) {
    const uint32_t max = 1u << bpp;
    const uint32_t n = colours == 0 ? max : colours;
    if (n > max) return PIX_ERR_FORMAT;
    const size_t entry = *header == 12 ? 3 : 4;
    const size_t at = 14 + size_t{*header} + (compression == kBitfields ? 12 : 0);
    // The palette must lie within the file and end before the pixel data starts.
    if (at + n * entry > bytes.size() || at + n * entry > *offset) return PIX_ERR_FORMAT;
    // Sized for the full depth even when the file lists fewer colours: a 4-bit index reaches at
    // most 15 and there are 16 entries, so lookups need no range check.
    palette.resize(max);
    for (uint32_t i = 0; i < n; ++i)
      palette[i] = Rgb{bytes[at + i * entry + 2], bytes[at + i * entry + 1], bytes[at + i * entry]};
  }
  if (*offset >= bytes.size()) return PIX_ERR_FORMAT;
  const std::span<const uint8_t> data = bytes.subspan(*offset);

  // Indices or colours per pixel, first row first.
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<uint8_t> indices;
  std::vector<Rgb> colour;
  if (compression == kRle8 || compression == kRle4) {
    // Refused before anything is allocated: a few codes cannot describe a
    // canvas larger than they reach.
    const int64_t reach = static_cast<int64_t>(data.size() / 2) * kMaxRleReachPerCode;
    if (width > reach || height > reach) return PIX_ERR_FORMAT;
    std::vector<uint8_t> stored;
    if (!DecodeRle(data, compression == kRle4, width, height, stored)) return PIX_ERR_FORMAT;
    // RLE rows were unpacked in stored order; the copy turns them top row first.
    indices.resize(w * h);
    for (size_t y = 0; y < h; ++y)
      std::memcpy(&indices[y * w], &stored[(top_down ? y : h - 1 - y) * w], w);
  } else {
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    const size_t stride = ((w * bpp + 31) / 32) * 4;
    if (stride * h > data.size()) return PIX_ERR_FORMAT;
    if (palette_kind) indices.resize(w * h);
    else colour.resize(w * h);
    for (size_t y = 0; y < h; ++y) {
      const uint8_t* row = data.data() + (top_down ? y : h - 1 - y) * stride;
      for (size_t x = 0; x < w; ++x) {
        switch (bpp) {
          // The leftmost pixel is in the highest bit.
          case 1: indices[y * w + x] = (row[x / 8] >> (7 - x % 8)) & 1; break;
          case 4: indices[y * w + x] = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4; break;
          case 8: indices[y * w + x] = row[x]; break;
          case 24: colour[y * w + x] = Rgb{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]}; break;
          // 32-bit pixels; the fourth byte is ignored.
          default: colour[y * w + x] = Rgb{row[x * 4 + 2], row[x * 4 + 1], row[x * 4]}; break;
        }
      }
    }
  }

  // Pixels per metre to dots per inch, rounded: 11811 * 254 + 5000 = 3004994, which gives 300. The
  // upper limit also keeps the product within 32 bits.
  const int32_t dpi = xppm > 0 && xppm < 2600000 ? static_cast<int32_t>((xppm * 254 + 5000) / 10000) : 72;
  PixPageInfo& p = out.info;
  p = DecodedPageInfo(width, height, dpi);

  const auto is_grey = [&](const Rgb& c) { return c.r == c.g && c.g == c.b; };
  bool grey_palette = palette_kind;
  for (const Rgb& c : palette) grey_palette = grey_palette && is_grey(c);
  // Other grey pairs in a 1-bit file go to the 8-bit branch, since one bit could not keep their
  // shades.
  const bool black_white = bpp == 1 && grey_palette &&
                           ((palette[0].r == 0 && palette[1].r == 255) || (palette[0].r == 255 && palette[1].r == 0));
  if (black_white) {
    p.bits_per_sample = 1;
    p.samples_per_pixel = 1;
    // The bits are copied unchanged, and the photometric value tells which of them is black.
    p.photometric = palette[0].r == 0 ? PIX_PHOTOMETRIC_BLACK_IS_ZERO : PIX_PHOTOMETRIC_WHITE_IS_ZERO;
    const size_t line = (w + 7) / 8;
    out.raster.assign(line * h, 0);
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x)
        if (indices[y * w + x] & 1) out.raster[y * line + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
  } else if (grey_palette) {
    p.bits_per_sample = 8;
    p.samples_per_pixel = 1;
    p.photometric = PIX_PHOTOMETRIC_BLACK_IS_ZERO;
    out.raster.resize(w * h);
    for (size_t i = 0; i < w * h; ++i) out.raster[i] = palette[indices[i]].r;
  } else {
    p.bits_per_sample = 8;
    p.samples_per_pixel = 3;
    p.photometric = PIX_PHOTOMETRIC_RGB;
    out.raster.resize(w * h * 3);
    for (size_t i = 0; i < w * h; ++i) {
      const Rgb c = palette_kind ? palette[indices[i]] : colour[i];
      out.raster[i * 3] = c.r;
      out.raster[i * 3 + 1] = c.g;
      out.raster[i * 3 + 2] = c.b;
    }
  }
  // Comes last because it is worked out from the sample layout set in the branches above.
  p.bytes_per_line = static_cast<int32_t>(LineBytes(p));
  return PIX_OK;
}

}  // namespace vd::pixkit
