// The BMP files of the image export: how an image drawn on a page must be
// turned to stand upright as the page is viewed, and the writing of its
// bitmap as a BMP file turned that way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "folvex/render/render_image_bitmap.h"
#include "folvex/render/render_math.h"

namespace folvex {

// Orientation codes: 0 as it lies; 1 a quarter turn ((x, y) to
// (y, W-1-x)); 2 a half turn; 3 three quarters ((x, y) to (H-1-y, x)); 4
// rows reversed; 5 mirrored left to right; 6, 7, 8 rows reversed and then
// as 1, 2, 3.
inline constexpr int32_t kPdfOrientAsStored = 0;
inline constexpr int32_t kPdfOrientMirrored = 5;

// The code for an image drawn with matrix on a page turned by rotation
// degrees, from the signs of a, b, c and d (exact zero is zero).
int32_t PdfImageOrientation(const PdfMatrix& matrix, int32_t rotation);

// Reverses the order of rows rows of stride bytes in place. 0; 5 when the
// bits hold fewer rows.
int PdfDibReverseRows(std::span<uint8_t> bits, size_t stride, int32_t rows);

// Writes data as the whole file at path (under a temporary name in its
// folder, then renamed over it). 0, or a file error code (-94 .. -100).
int PdfExportWriteFile(const std::string& path, std::string_view data);

// Writes bitmap (top-down rows) as a BMP file at path, turned upright by the
// orientation code of matrix and rotation; the resolution comes from the
// pixels and the size the matrix gives them. The file is replaced only when
// it is written whole. 0; 1 no memory; 5 a bitmap the file cannot hold; a
// file error code (-94 .. -100).
int PdfImageWriteBmp(const PdfImageBitmap& bitmap, const std::string& path, const PdfMatrix& matrix,
                     int32_t rotation);

}  // namespace folvex
