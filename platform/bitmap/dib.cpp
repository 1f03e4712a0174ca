/*
 * Converts between DIB bytes and the in-memory bitmap, whose rows run top-down. Load checks the
 * header, row data and colour table against the sizes the header implies, then copies rows into
 * top-down order. Packed is the reverse: it takes its header from HeaderOf, then writes the table
 * and the rows bottom-up. ToBgr24 expands palettised pixels into a bitmap made by Create24.
 * Functions that fill an output bitmap build a local one and move it out last, so a returned error
 * leaves the caller's bitmap as it was.
 */
#include "platform/bitmap/dib.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vd::dib {
namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Get32(const uint8_t* p) {
  // Each byte is widened to unsigned 32 bits first; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool Allocate(std::vector<uint8_t>& v, size_t n) {
  try {
    // The zero fill matters as well as the size: Create24's black pixels and the zero padding of
    // ToBgr24's rows come from it.
    v.assign(n, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

void WriteInfoHeader(const BITMAPINFOHEADER& h, std::span<uint8_t> out) {
  uint8_t* p = out.data();
  Put32(p + 0, h.biSize);
  Put32(p + 4, static_cast<uint32_t>(h.biWidth));
  Put32(p + 8, static_cast<uint32_t>(h.biHeight));
  Put16(p + 12, h.biPlanes);
  Put16(p + 14, h.biBitCount);
  Put32(p + 16, h.biCompression);
  Put32(p + 20, h.biSizeImage);
  Put32(p + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
  Put32(p + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
  Put32(p + 32, h.biClrUsed);
  Put32(p + 36, h.biClrImportant);
}

std::optional<BITMAPINFOHEADER> ReadInfoHeader(std::span<const uint8_t> in) {
  if (in.size() < kInfoHeaderSize) return std::nullopt;
  const uint8_t* p = in.data();
  BITMAPINFOHEADER h;
  h.biSize = Get32(p);
  // A biSize above 40 is accepted and kept, because Load uses it to find the colour table behind a
  // longer header; the extra fields are not read.
  if (h.biSize < kInfoHeaderSize) return std::nullopt;
  h.biWidth = static_cast<int32_t>(Get32(p + 4));
  h.biHeight = static_cast<int32_t>(Get32(p + 8));
  h.biPlanes = Get16(p + 12);
  h.biBitCount = Get16(p + 14);
  h.biCompression = Get32(p + 16);
  h.biSizeImage = Get32(p + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(Get32(p + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(Get32(p + 28));
  h.biClrUsed = Get32(p + 32);
  h.biClrImportant = Get32(p + 36);
  return h;
}

size_t RowBytes(int64_t width, int bitCount) {
  if (width <= 0 || width > kMaxPixels || bitCount <= 0 || bitCount > 32) return 0;
  // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes.
  return static_cast<size_t>((width * bitCount + 31) / 32 * 4);
}

size_t ImageBytes(const BITMAPINFOHEADER& h) {
  // Widened before negating, since the lowest 32-bit height has no positive counterpart. The pixel
  // limit below then refuses that height, so Load can negate in 32 bits. A zero or negative width
  // ends as 0 through RowBytes.
  const int64_t rows = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
  if (rows == 0 || int64_t{h.biWidth} * rows > kMaxPixels) return 0;
  return RowBytes(h.biWidth, h.biBitCount) * static_cast<size_t>(rows);
}

size_t PaletteEntries(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return 0;
  const size_t full = size_t{1} << h.biBitCount;
  // Caps the count at what the pixel size can index: at 8 bits, a biClrUsed of 0 gives 256, 16
  // gives 16 and 300 gives 256.
  return h.biClrUsed == 0 ? full : std::min<size_t>(h.biClrUsed, full);
}

Status Load(std::span<const uint8_t> info, std::span<const uint8_t> bits, Dib& out) {
  const auto h = ReadInfoHeader(info);
  if (!h) return Status::BadArgument;
  if (h->biCompression != kBiRgb) return Status::Unsupported;
  if (h->biBitCount != 1 && h->biBitCount != 4 && h->biBitCount != 8 && h->biBitCount != 24)
    return Status::Unsupported;
  const size_t total = ImageBytes(*h);
  if (total == 0 || bits.size() < total) return Status::BadArgument;
  const size_t entries = PaletteEntries(*h);
  if (info.size() < h->biSize + entries * 4) return Status::BadArgument;

  Dib d;
  d.width = h->biWidth;
  d.height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  d.bitCount = h->biBitCount;
  d.xPelsPerMeter = h->biXPelsPerMeter;
  d.yPelsPerMeter = h->biYPelsPerMeter;
  try {
    d.palette.resize(entries);
  } catch (const std::bad_alloc&) {
    return Status::NoMemory;
  }
  if (entries) std::memcpy(d.palette.data(), info.data() + h->biSize, entries * 4);
  if (!Allocate(d.bits, total)) return Status::NoMemory;
  const size_t stride = d.stride();
  for (int32_t y = 0; y < d.height; ++y) {
    // Bottom-up input is read from its last row: with height 2, output row 0 comes from stored row
    // 1. Top-down input keeps its order.
    const int32_t from = h->biHeight > 0 ? d.height - 1 - y : y;
    std::memcpy(d.bits.data() + stride * static_cast<size_t>(y),
                bits.data() + stride * static_cast<size_t>(from), stride);
  }
  out = std::move(d);
  return Status::Ok;
}

Status Create24(int32_t width, int32_t height, Dib& out) {
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return Status::BadArgument;
  Dib d;
  d.width = width;
  d.height = height;
  d.bitCount = 24;
  if (!Allocate(d.bits, d.stride() * static_cast<size_t>(height))) return Status::NoMemory;
  out = std::move(d);
  return Status::Ok;
}

Status ToBgr24(const Dib& in, Dib& out) {
  if (in.bitCount != 1 && in.bitCount != 4 && in.bitCount != 8) return Status::Unsupported;
  Dib d;
  if (const Status s = Create24(in.width, in.height, d); s != Status::Ok) return s;
  d.xPelsPerMeter = in.xPelsPerMeter;
  d.yPelsPerMeter = in.yPelsPerMeter;
  const size_t inStride = in.stride();
  const size_t outStride = d.stride();
  const int perByte = 8 / in.bitCount;
  const unsigned mask = (1u << in.bitCount) - 1;
  for (int32_t y = 0; y < in.height; ++y) {
    const uint8_t* src = in.bits.data() + inStride * static_cast<size_t>(y);
    uint8_t* dst = d.bits.data() + outStride * static_cast<size_t>(y);
    for (int32_t x = 0; x < in.width; ++x) {
      // The leftmost pixel sits in the highest bits. At 4 bits per pixel a byte holds two, so x =
      // 0 shifts by 4 and x = 1 by 0; at 1 bit, x = 0 shifts by 7.
      const int shift = (perByte - 1 - x % perByte) * in.bitCount;
      const unsigned index = (src[x / perByte] >> shift) & mask;
      // An index past a short colour table shows black, as a display would.
      const RGBQUAD q = index < in.palette.size() ? in.palette[index] : RGBQUAD{};
      dst[3 * x] = q.rgbBlue;
      dst[3 * x + 1] = q.rgbGreen;
      dst[3 * x + 2] = q.rgbRed;
    }
  }
  // Moved only after the last read of the source, so both arguments may be the same bitmap.
  out = std::move(d);
  return Status::Ok;
}

BITMAPINFOHEADER HeaderOf(const Dib& in) {
  BITMAPINFOHEADER h;
  h.biWidth = in.width;
  h.biHeight = in.height;
  h.biBitCount = static_cast<uint16_t>(in.bitCount);
  h.biSizeImage = static_cast<uint32_t>(in.stride() * static_cast<size_t>(in.height));
  h.biXPelsPerMeter = in.xPelsPerMeter;
  h.biYPelsPerMeter = in.yPelsPerMeter;
  h.biClrUsed = static_cast<uint32_t>(in.palette.size());
  return h;
}

std::vector<uint8_t> Packed(const Dib& in) {
  const BITMAPINFOHEADER h = HeaderOf(in);
  const size_t stride = in.stride();
  const size_t paletteBytes = in.palette.size() * 4;
  std::vector<uint8_t> out(kInfoHeaderSize + paletteBytes + h.biSizeImage);
  WriteInfoHeader(h, out);
  if (paletteBytes) std::memcpy(out.data() + kInfoHeaderSize, in.palette.data(), paletteBytes);
  uint8_t* rows = out.data() + kInfoHeaderSize + paletteBytes;
  // Whole strides are copied, padding included, and row 0 lands last to match the positive height
  // that HeaderOf reports.
  for (int32_t y = 0; y < in.height; ++y)
    std::memcpy(rows + stride * static_cast<size_t>(in.height - 1 - y),
                in.bits.data() + stride * static_cast<size_t>(y), stride);
  return out;
}

}  // namespace vd::dib
