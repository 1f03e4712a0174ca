/*
 * Writes an image's bitmap as a BMP file, turned the way the page shows it. The pixels are copied
 * into top-down rows, the signs of the image matrix and the page rotation select an orientation
 * code, and the rows are mirrored, reversed or turned to match. The whole file is then built in
 * memory and written in one go. Results are 0 for success, 5 for input that is refused, 1 for
 * exhausted memory and a negative code for a failed write.
 */
#include "folvex/com/bmp_export.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "folvex/codecs/dib_rotate.h"
#include "folvex/cos/file/file_input.h"
#include "folvex/cos/filters/filters.h"
#include "platform/bitmap/dib.h"
#include "platform/file_io.h"

namespace folvex {
namespace {

// Only an exact zero (or NaN) gives 0, so a matrix with a slight skew such as b = 0.001 matches no
// row of the orientation table and takes kOtherRow.
int Sign(float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Column of the orientation table for a page rotation: 0, 90, 180, 270, other.
size_t RotationColumn(int32_t rotation) {
  // The remainder keeps the sign of the rotation: -90 stays -90 and becomes 270 below.
  int32_t r = rotation % 360;
  if (r < 0) r += 360;
  switch (r) {
    case 0: return 0;
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return 4;
  }
}

struct OrientationRow {
  int a, b, c, d;
  // 0 leaves the rows alone, 1 to 3 are turns, 4 reverses the rows, and 6 to 8 reverse them and
  // then turn by the code less 5.
  std::array<int32_t, 5> codes;  // by rotation column
};

// Rows tried from the top; a matrix matching none takes kOtherRow.
constexpr OrientationRow kOrientationRows[] = {
    {0, 1, -1, 0, {1, 0, 3, 2, 1}},  {-1, 0, 0, -1, {2, 1, 0, 3, 2}}, {0, -1, 1, 0, {3, 2, 1, 0, 3}},
    {1, 0, 0, -1, {4, 8, 7, 6, 4}},  {-1, 0, 0, 1, {5, 5, 5, 5, 5}},  {0, 1, 1, 0, {6, 4, 8, 7, 6}},
    {0, -1, -1, 0, {8, 7, 6, 4, 8}},
};
// An upright matrix, signs (1, 0, 0, 1), has no row above and lands here too: on a page rotated by
// 90 it gets code 3.
constexpr std::array<int32_t, 5> kOtherRow = {0, 3, 2, 1, 0};

using RotateFn = int (*)(const PdfDibBand&, int32_t, uint8_t*);

// turn must be 1, 2 or 3, as turn - 1 indexes the table unchecked. A depth other than 1, 4 or 8 is
// taken as 24.
RotateFn RotationFor(int turn, int bpp) {
  static constexpr std::array<std::array<RotateFn, 3>, 4> kByDepth = {{
      {&PdfDibRotate90Bpp1, &PdfDibRotate180Bpp1, &PdfDibRotate270Bpp1},
      {&PdfDibRotate90Bpp4, &PdfDibRotate180Bpp4, &PdfDibRotate270Bpp4},
      {&PdfDibRotate90Bpp8, &PdfDibRotate180Bpp8, &PdfDibRotate270Bpp8},
      {&PdfDibRotate90Bpp24, &PdfDibRotate180Bpp24, &PdfDibRotate270Bpp24},
  }};
  const size_t depth = bpp == 1 ? 0 : bpp == 4 ? 1 : bpp == 8 ? 2 : 3;
  return kByDepth[depth][static_cast<size_t>(turn - 1)];
}

// Pixels a metre for pixels drawn over scale points (72 points an inch).
int32_t PixelsPerMetre(int64_t pixels, double scale) {
  // 0 stands for an unknown resolution. The negated comparisons also catch NaN, and the cap below
  // keeps the cast within int32_t.
  if (!(scale > 0.0) || !std::isfinite(scale)) return 0;
  const double v = static_cast<double>(pixels) / scale * 72.0 * 39.37007874015748;
  if (!(v >= 0.0)) return 0;
  return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
}

// BMP fields are little-endian, so the bytes are split by shifts whatever the host's order.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The pixels of a bitmap as top-down rows, turned upright.
struct Upright {
  int32_t width = 0, height = 0;
  size_t stride = 0;
  std::vector<uint8_t> bits;
  bool quarterTurned = false;
};

// Applies a turn of 1, 2 or 3; false when the rotation refuses the band.
bool Turn(int turn, int bpp, Upright* img) {
  // A quarter turn swaps the sides, so the row length has to be worked out again from the new
  // width.
  const bool quarter = turn != 2;
  const int32_t w = quarter ? img->height : img->width;
  const int32_t h = quarter ? img->width : img->height;
  const size_t stride = vd::dib::RowBytes(w, bpp);
  if (stride == 0 || stride > INT32_MAX || img->stride > INT32_MAX) return false;
  std::vector<uint8_t> out(stride * static_cast<size_t>(h));
  const PdfDibBand band{img->bits.data(), static_cast<int32_t>(img->stride), img->height, 0, 0, img->width,
                        img->height};
  // The band still points into img->bits, so the turn needs a buffer of its own; img changes only
  // once it has succeeded.
  if (RotationFor(turn, bpp)(band, static_cast<int32_t>(stride), out.data()) != 0) return false;
  img->bits = std::move(out);
  img->width = w;
  img->height = h;
  img->stride = stride;
  img->quarterTurned = quarter;
  return true;
}

}  // namespace

// The first row whose four signs all match decides. For example, (0, 50, -80, 0) has the signs (0,
// 1, -1, 0) and gives 1 on an unrotated page, but 0 on one rotated by 90.
int32_t PdfImageOrientation(const PdfMatrix& matrix, int32_t rotation) {
  const size_t column = RotationColumn(rotation);
  const int a = Sign(matrix.a), b = Sign(matrix.b), c = Sign(matrix.c), d = Sign(matrix.d);
  for (const OrientationRow& row : kOrientationRows) {
    if (row.a == a && row.b == b && row.c == c && row.d == d) return row.codes[column];
  }
  return kOtherRow[column];
}

int PdfDibReverseRows(std::span<uint8_t> bits, size_t stride, int32_t rows) {
  // Dividing the size instead of multiplying stride by rows avoids an overflow. No rows at all is
  // valid, and the middle row of an odd count stays in place.
  if (rows < 0 || stride == 0 || bits.size() / stride < static_cast<size_t>(rows)) return 5;
  const auto n = static_cast<size_t>(rows);
  for (size_t y = 0; y < n / 2; ++y) {
    std::swap_ranges(bits.begin() + static_cast<ptrdiff_t>(y * stride),
                     bits.begin() + static_cast<ptrdiff_t>((y + 1) * stride),
                     bits.begin() + static_cast<ptrdiff_t>((n - 1 - y) * stride));
  }
  return 0;
}

int PdfExportWriteFile(const std::string& path, std::string_view data) {
  // Cleared first so that an error left by an earlier call is not reported for this one.
  errno = 0;
  if (vd::platform::WriteFileAtomically(path, data)) return 0;
  const int status = errno != 0 ? PdfErrnoToCode(errno) : -100;
  // A failed write must give a negative code, so a mapping that is not negative becomes -100.
  return status < 0 ? status : -100;
}

int PdfImageWriteBmp(const PdfImageBitmap& bitmap, const std::string& path, const PdfMatrix& matrix,
                     int32_t rotation) {
  const PdfDib& dib = bitmap.dib;
  const int bpp = dib.bitCount;
  // INT32_MIN is refused because std::abs below cannot represent its positive value.
  if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) || dib.width <= 0 || dib.height == 0 ||
      dib.height == INT32_MIN || path.empty())
    return 5;
  Upright img;
  img.width = dib.width;
  img.height = std::abs(dib.height);
  img.stride = vd::dib::RowBytes(img.width, bpp);
  if (img.stride == 0 || bitmap.bits.size() / img.stride < static_cast<size_t>(img.height)) return 5;
  try {
    // Works on a copy, so the caller's bitmap keeps its order; bytes beyond the last row are
    // dropped.
    img.bits.assign(bitmap.bits.begin(), bitmap.bits.begin() + static_cast<ptrdiff_t>(img.stride * img.height));
    if (dib.height > 0) PdfDibReverseRows(img.bits, img.stride, img.height);  // bottom-up rows first

    const int32_t code = PdfImageOrientation(matrix, rotation);
    int turn = code;
    if (code == kPdfOrientMirrored) {
      // Drawn mirrored: mirrored back, then turned as the page is.
      if (PdfBitmapMirror(img.bits, img.width, img.height, bpp) != 1) return 5;
      turn = kOtherRow[RotationColumn(rotation)];
    } else if (code >= 4) {
      PdfDibReverseRows(img.bits, img.stride, img.height);
      // Code 4 gives -1 here, which the range check below skips. Signs (1, 0, 0, -1) on a page
      // rotated by 90 give code 8: rows reversed, then turn 3.
      turn = code - 5;  // 4 nothing more; 6, 7, 8 as 1, 2, 3
    }
    if (turn >= 1 && turn <= 3 && !Turn(turn, bpp, &img)) return 5;

    // The resolution of each side of the image, following it when turned.
    int32_t xPels = PixelsPerMetre(dib.width, std::hypot(double{matrix.a}, double{matrix.b}));
    // (a, b) spans the image's width in points and (c, d) its height. A width of 600 pixels over
    // 144 points is 300 an inch, stored as 11811 a metre. Both use the sizes before turning, hence
    // the swap below.
    int32_t yPels = PixelsPerMetre(std::abs(int64_t{dib.height}), std::hypot(double{matrix.c}, double{matrix.d}));
    if (img.quarterTurned) std::swap(xPels, yPels);

    const uint32_t paletteEntries = bpp <= 8 ? uint32_t{1} << bpp : 0;
    const uint64_t imageSize = uint64_t{img.stride} * static_cast<uint64_t>(img.height);
    // File header, info header and four bytes a palette entry: 14 + 40 + 1024 = 1078 for 8 bits a
    // pixel, 54 for 24.
    const uint64_t pixelOffset = 14 + vd::dib::kInfoHeaderSize + 4 * uint64_t{paletteEntries};
    const uint64_t fileSize = pixelOffset + imageSize;
    // The size field of the file header has 32 bits, so a larger file is refused before it is
    // built.
    if (fileSize > UINT32_MAX) return 5;

    std::string file;
    file.reserve(static_cast<size_t>(fileSize));
    file += "BM";
    Put32(&file, static_cast<uint32_t>(fileSize));
    Put16(&file, 0);
    Put16(&file, 0);
    Put32(&file, static_cast<uint32_t>(pixelOffset));
    vd::dib::BITMAPINFOHEADER header;
    header.biWidth = img.width;
    header.biHeight = img.height;  // positive: rows bottom to top
    header.biBitCount = static_cast<uint16_t>(bpp);
    header.biSizeImage = static_cast<uint32_t>(imageSize);
    header.biXPelsPerMeter = xPels;
    header.biYPelsPerMeter = yPels;
    header.biClrUsed = paletteEntries;
    std::array<uint8_t, vd::dib::kInfoHeaderSize> info{};
    vd::dib::WriteInfoHeader(header, info);
    file.append(reinterpret_cast<const char*>(info.data()), info.size());
    for (uint32_t i = 0; i < paletteEntries; ++i) {
      const uint32_t rgb = dib.palette[i];
      // Palette entries are stored as blue, green, red and a zero byte, with blue taken from the
      // low byte.
      file.push_back(static_cast<char>(rgb & 0xFF));
      file.push_back(static_cast<char>((rgb >> 8) & 0xFF));
      file.push_back(static_cast<char>((rgb >> 16) & 0xFF));
      file.push_back('\0');
    }
    // The rows in memory run top-down while a positive biHeight promises bottom-up, so the last
    // one goes first.
    for (size_t y = static_cast<size_t>(img.height); y-- > 0;) {
      file.append(reinterpret_cast<const char*>(img.bits.data() + y * img.stride), img.stride);
    }
    return PdfExportWriteFile(path, file);
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

}  // namespace folvex
