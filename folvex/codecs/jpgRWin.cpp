// Decoding into device-independent bitmaps: the header and colour table are
// filled for the image, a band description is laid over the caller's bits,
// and samples are turned into the bitmap's depth (8-bit grey, 24-bit colour,
// or colour dithered to the fixed 8-bit palette or to 16-bit 5-6-5).
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "folvex/codecs/jpgShare.h"

namespace folvex {

using namespace jpg;
using vd::dib::BITMAPINFOHEADER;
using vd::dib::kInfoHeaderSize;

namespace jpg {

// The 40 colours around the 6x6x6 cube: the 20 colours every display
// palette reserves (entries 0-9 and 246-255), and a grey ramp between them in
// entries 226-245, so the table never depends on a screen.
const std::array<std::array<uint8_t, 3>, 40> kFixedColours = {{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {8, 8, 8},       {16, 16, 16},    {24, 24, 24},    {32, 32, 32},    {40, 40, 40},
    {56, 56, 56},    {64, 64, 64},    {72, 72, 72},    {88, 88, 88},    {96, 96, 96},
    {112, 112, 112}, {120, 120, 120}, {136, 136, 136}, {144, 144, 144}, {160, 160, 160},
    {176, 176, 176}, {184, 184, 184}, {208, 208, 208}, {224, 224, 224}, {240, 240, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};  // red, green, blue

// Builds the 256 entries in two parts: the 40 fixed colours go to 0-9 and 226-255, the cube to
// 10-225. Blue varies fastest and red slowest, each in steps of 51, so full red lands at 10 + 36 *
// 5 = 190. Dither8 computes its pixel values with the same formula, so the two must change
// together.
void DitherPalette(vd::dib::RGBQUAD* table) {
  for (int i = 0; i < 10; ++i) table[i] = {kFixedColours[i][2], kFixedColours[i][1], kFixedColours[i][0], 0};
  for (int i = 0; i < 30; ++i) {
    const auto& c = kFixedColours[10 + i];
    table[226 + i] = {c[2], c[1], c[0], 0};
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table[10 + 36 * r + 6 * g + b] = {static_cast<uint8_t>(51 * b), static_cast<uint8_t>(51 * g),
                                          static_cast<uint8_t>(51 * r), 0};
}

}  // namespace jpg

namespace {

// Splits 0-255 into six nearly equal bins, one per cube level: 42 gives 0, 43 gives 1, 254 gives
// 5. At 255 the quotient is 6, and the min keeps it inside the cube.
int Level(int v) { return std::min(5, 6 * v / 255); }

// Floyd-Steinberg onto the 6x6x6 cube; `src` holds blue, green, red rows.
TarnResult Dither8(const uint8_t* src, int width, int rows, uint8_t* out, ptrdiff_t stride) {
  std::vector<int> cur, next;
  try {
    // One spare pixel on each side of the row, so pixel x keeps its three sums at 3 * (x + 1).
    // They start at zero in each call, so no error crosses from one band to the next.
    cur.assign(3 * (static_cast<size_t>(width) + 2), 0);
    next.assign(cur.size(), 0);
  } catch (const std::bad_alloc&) {
    return kTarnNoMemory;
  }
  for (int y = 0; y < rows; ++y) {
    std::fill(next.begin(), next.end(), 0);
    const uint8_t* s = src + static_cast<size_t>(y) * 3 * width;
    uint8_t* o = out + y * stride;
    for (int x = 0; x < width; ++x) {
      int level[3];
      for (int ch = 0; ch < 3; ++ch) {
        const size_t at = 3 * (static_cast<size_t>(x) + 1) + ch;
        const int v = std::clamp(s[3 * x + ch] + cur[at], 0, 255);
        level[ch] = Level(v);
        // Negative when the chosen level is brighter than the sample: 128 maps to level 3, shown
        // as 153, and leaves -25, of which -10 goes right, -4 down left, -7 down and -1 down
        // right.
        const int err = v - 51 * level[ch];
        // Division truncates toward zero: shifting would round every
        // negative share down, and a colour just under a level (254) would
        // drift a whole level darker across a flat area.
        if (x + 1 < width) cur[at + 3] += err * 7 / 16;
        if (x > 0) next[at - 3] += err * 3 / 16;
        next[at] += err * 5 / 16;
        if (x + 1 < width) next[at + 3] += err / 16;
      }
      o[x] = static_cast<uint8_t>(10 + 36 * level[2] + 6 * level[1] + level[0]);
    }
    std::swap(cur, next);
  }
  return kTarnOk;
}

// Packs to 5-6-5 and passes on the bits the packing drops, half to the pixel below and the rest to
// the right. Those bits are never negative, so unlike in Dither8 the error can only brighten later
// pixels.
TarnResult Dither16(const uint8_t* src, int width, int rows, uint8_t* out, ptrdiff_t stride) {
  std::vector<int> cur, next;
  try {
    cur.assign(3 * (static_cast<size_t>(width) + 1), 0);
    next.assign(cur.size(), 0);
  } catch (const std::bad_alloc&) {
    return kTarnNoMemory;
  }
  static constexpr int kDropped[3] = {3, 2, 3};  // blue, green, red
  for (int y = 0; y < rows; ++y) {
    std::fill(next.begin(), next.end(), 0);
    const uint8_t* s = src + static_cast<size_t>(y) * 3 * width;
    uint8_t* o = out + y * stride;
    for (int x = 0; x < width; ++x) {
      int v[3];
      for (int ch = 0; ch < 3; ++ch) {
        const size_t at = 3 * static_cast<size_t>(x) + ch;
        v[ch] = std::clamp(s[3 * x + ch] + cur[at], 0, 255);
        // Blue 13 packs to 1 and leaves 5, of which 2 go down and 3 go right.
        const int err = v[ch] & ((1 << kDropped[ch]) - 1);
        // The last row of the band has no row below it in this call, so its whole remainder goes
        // right.
        const int down = y + 1 < rows ? err / 2 : 0;
        next[at] += down;
        if (x + 1 < width) cur[at + 3] += err - down;
      }
      const uint16_t p = static_cast<uint16_t>((v[2] >> 3) << 11 | (v[1] >> 2) << 5 | v[0] >> 3);
      o[2 * x] = static_cast<uint8_t>(p);
      o[2 * x + 1] = static_cast<uint8_t>(p >> 8);
    }
    std::swap(cur, next);
  }
  return kTarnOk;
}

using Decoder = std::function<TarnResult(TarnJpegImage*, int32_t)>;

struct Size {
  int32_t width, height;
};

// Shared body of the three entry points: `decode` supplies the decoder and `size` the dimensions
// it produces. With null bits it only fills the header; otherwise it decodes one band into bits.
// The colour table or masks are written with the first band, not by the header call.
TarnResult ToDib(TarnJpegHandle* h, int32_t rows, uint8_t* bits, std::span<uint8_t> info, Size size,
                 const Decoder& decode) {
  const auto header = vd::dib::ReadInfoHeader(info);
  // Without bits an unreadable header is no error, since it is about to be rebuilt from zeros.
  if (!header && bits) return kTarnInvalid;
  BITMAPINFOHEADER hdr = header.value_or(BITMAPINFOHEADER{});
  if (!bits) {
    const int keep = hdr.biBitCount;
    hdr = BITMAPINFOHEADER{};
    // A depth of 8, 16 or 24 already in the header is taken as the caller's request; any other
    // value falls back to 8 bits per component, which is 8 for grey and 24 for three components.
    hdr.biBitCount = static_cast<uint16_t>(keep == 8 || keep == 16 || keep == 24 ? keep : 8 * h->components);
    hdr.biWidth = size.width;
    hdr.biHeight = size.height;
    if (h->densityUnits == 1) {
      // Dots per inch become dots per metre; adding 127, half of 254, rounds to the nearest: 72
      // gives 720127 / 254 = 2835.
      hdr.biXPelsPerMeter = (h->densityX * 10000 + 127) / 254;
      hdr.biYPelsPerMeter = (h->densityY * 10000 + 127) / 254;
    } else if (h->densityUnits == 2) {
      hdr.biXPelsPerMeter = h->densityX * 100;
      hdr.biYPelsPerMeter = h->densityY * 100;
    }
    vd::dib::WriteInfoHeader(hdr, info);
    return kTarnOk;
  }
  if (rows <= 0) return kTarnBadValue;
  if (hdr.biWidth < size.width) return kTarnBadValue;
  const int bpp = hdr.biBitCount;
  // Rows are padded to four bytes, counted from the bitmap's width, which may exceed the image's:
  // 5 pixels at 24 bits take 15 bytes and step by 16.
  const ptrdiff_t rowBytes = (static_cast<ptrdiff_t>(bpp / 8) * hdr.biWidth + 3) & ~ptrdiff_t{3};
  const bool bottomUp = hdr.biHeight > 0;
  TarnJpegImage image;
  image.width = size.width;
  image.rows = rows;
  // A positive height means the bottom row comes first in memory, so data points at the last row
  // of the band and the stride runs backwards.
  image.stride = static_cast<int32_t>(bottomUp ? -rowBytes : rowBytes);
  image.bitsPerPixel = bpp;
  image.components = h->components;
  image.data = bottomUp ? bits + (rows - 1) * rowBytes : bits;
  const bool firstBand = h->rowsDelivered == 0 || h->rowsDelivered >= size.height;
  // The last band may be shorter than asked: with 90 of 100 rows delivered and 16 requested, 10
  // remain.
  const int rowsNow = std::min(rows, std::max(0, size.height - (h->rowsDelivered % size.height)));
  auto* palette = reinterpret_cast<vd::dib::RGBQUAD*>(info.data() + kInfoHeaderSize);
  const size_t paletteRoom = (info.size() - kInfoHeaderSize) / 4;

  if (h->components == 1) {
    if (bpp == 8) {
      if (firstBand) {
        if (paletteRoom < 256) return kTarnBadValue;
        for (int i = 0; i < 256; ++i)
          palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
      }
      return decode(&image, rows);
    }
    if (bpp != 24) return kTarnUnsupported;
    const TarnResult r = decode(&image, rows);
    // Widen each grey row in place from its right end.
    for (int y = 0; y < rowsNow; ++y) {
      uint8_t* row = image.data + static_cast<ptrdiff_t>(y) * image.stride;
      for (int x = size.width - 1; x >= 0; --x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = row[x];
    }
    return r;
  }
  if (h->components != 3) return kTarnUnsupported;
  if (bpp == 24) return decode(&image, rows);
  if (firstBand) {
    if (bpp == 8) {
      if (paletteRoom < 256) return kTarnBadValue;
      DitherPalette(palette);
    } else if (bpp == 16) {
      if (paletteRoom < 3) return kTarnBadValue;
      // 16-bit pixels default to 5-5-5, so the header has to announce masks, and these must match
      // the bit layout that Dither16 packs.
      hdr.biCompression = vd::dib::kBiBitfields;
      vd::dib::WriteInfoHeader(hdr, info);
      const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
      for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) info[kInfoHeaderSize + 4 * i + b] = static_cast<uint8_t>(masks[i] >> (8 * b));
    }
  }
  std::vector<uint8_t> temp;
  try {
    temp.assign(static_cast<size_t>(rowsNow) * 3 * size.width, 0);
  } catch (const std::bad_alloc&) {
    return kTarnNoMemory;
  }
  if (rowsNow <= 0) return decode(&image, rows);  // the decoder reports the end
  TarnJpegImage flat = image;
  // Tightly packed and top-down, without the four-byte padding, because both dither routines step
  // through their source by 3 * width.
  flat.stride = 3 * size.width;
  flat.bitsPerPixel = 24;
  flat.data = temp.data();
  if (const TarnResult r = decode(&flat, rowsNow)) return r;
  if (bpp == 8) return Dither8(temp.data(), size.width, rowsNow, image.data, image.stride);
  if (bpp == 16) return Dither16(temp.data(), size.width, rowsNow, image.data, image.stride);
  return kTarnBadValue;
}

}  // namespace

TarnResult TarnJpegDecodeToDib(TarnJpegHandle* h, int32_t rows, uint8_t* bits, std::span<uint8_t> info) {
  // The size check also protects ToDib, where the colour table's room is info.size() minus the
  // header size and would wrap around if info were shorter.
  if (!CheckHandle(h) || info.size() < kInfoHeaderSize) return kTarnInvalid;
  return ToDib(h, rows, bits, info, {h->width, h->height},
               [&](TarnJpegImage* image, int32_t n) { return TarnJpegDecode(h, image, n); });
}

TarnResult TarnJpegDecodeScaledToDib(TarnJpegHandle* h, int32_t rows, uint8_t* bits, std::span<uint8_t> info,
                                     int scale) {
  // Scale 3 means full size and takes the ordinary decoder; other values are left to
  // TarnJpegGetScaledSize to judge.
  if (scale == 3) return TarnJpegDecodeToDib(h, rows, bits, info);
  if (!CheckHandle(h) || info.size() < kInfoHeaderSize) return kTarnInvalid;
  Size size{};
  if (const TarnResult r = TarnJpegGetScaledSize(h, &size.width, &size.height, scale)) return r;
  return ToDib(h, rows, bits, info, size,
               [&](TarnJpegImage* image, int32_t n) { return TarnJpegDecodeScaled(h, image, n, scale); });
}

TarnResult TarnJpegDecodeProgressiveToDib(TarnJpegHandle* h, int32_t rows, uint8_t* bits,
                                          std::span<uint8_t> info, uint32_t flags) {
  if (!CheckHandle(h) || info.size() < kInfoHeaderSize) return kTarnInvalid;
  return ToDib(h, rows, bits, info, {h->width, h->height},
               [&](TarnJpegImage* image, int32_t n) { return TarnJpegDecodeProgressive(h, image, n, flags); });
}

}  // namespace folvex
