// Device-independent bitmaps: the 40-byte BITMAPINFOHEADER and RGBQUAD records
// (byte-exact, little-endian, as stored in BMP files and handed between the
// decoders and their users), and a small owning bitmap the kernel calls work on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vd::dib {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr size_t kInfoHeaderSize = 40;

// Largest bitmap the kernel builds; wider or taller requests are refused.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

struct BITMAPINFOHEADER {
  uint32_t biSize = kInfoHeaderSize;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: bottom-up rows; negative: top-down
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = kBiRgb;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == kInfoHeaderSize);

struct RGBQUAD {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
};
static_assert(sizeof(RGBQUAD) == 4);

// Stores the header as its 40 little-endian bytes at the start of `out`
// (which must hold 40 bytes); reading checks biSize and the length.
void WriteInfoHeader(const BITMAPINFOHEADER& h, std::span<uint8_t> out);
std::optional<BITMAPINFOHEADER> ReadInfoHeader(std::span<const uint8_t> in);

// Bytes of one row padded to 4 bytes; 0 when the values are out of range.
size_t RowBytes(int64_t width, int bitCount);
// Rows × padded row bytes; 0 when out of range or over kMaxPixels.
size_t ImageBytes(const BITMAPINFOHEADER& h);
// Colour-table entries that follow the header (biClrUsed, or 2^bits up to 8 bits).
size_t PaletteEntries(const BITMAPINFOHEADER& h);

// A bitmap of the kernel: top-down rows, padded to 4 bytes.
struct Dib {
  int32_t width = 0;
  int32_t height = 0;
  int bitCount = 0;  // 1, 4, 8 or 24
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  std::vector<RGBQUAD> palette;
  std::vector<uint8_t> bits;
  size_t stride() const { return RowBytes(width, bitCount); }
};

enum class Status { Ok, BadArgument, Unsupported, NoMemory };

// Copies a DIB given as header (+ colour table) and bits into a kernel bitmap.
// `info` holds the header and its colour table; `bits` the rows as the header
// lays them out (bottom-up when biHeight is positive).
Status Load(std::span<const uint8_t> info, std::span<const uint8_t> bits, Dib& out);
// Makes an empty (black) 24-bit bitmap.
Status Create24(int32_t width, int32_t height, Dib& out);
// Palettised 1, 4 or 8 bits per pixel to 24-bit blue, green, red.
Status ToBgr24(const Dib& in, Dib& out);

enum class Filter { Plain, Area, Bilinear };
// Resizes a 24-bit or 8-bit bitmap. Area averages the covered source pixels
// (for shrinking), Bilinear interpolates (for enlarging), Plain picks the
// nearest pixel; all integer arithmetic, so results never depend on the CPU.
Status Resize(const Dib& in, int32_t width, int32_t height, Filter filter, Dib& out);

// The bitmap as a packed DIB: header, colour table, bottom-up rows.
std::vector<uint8_t> Packed(const Dib& in);
// Its header alone (positive height, biSizeImage filled in).
BITMAPINFOHEADER HeaderOf(const Dib& in);

}  // namespace vd::dib
