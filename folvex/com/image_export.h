// Export of the images a run of pages draws: one file per image XObject or
// inline image, in content order, named after a prefix, the page's place in
// the run and the image's place on the page. JPEG data goes out as stored
// (".jpg"), fax data as stored in a one-strip TIFF file (".tif"), anything
// else, and what must be turned upright first, as a BMP file (".bmp").
#pragma once

#include <cstdint>
#include <string>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/render/render_math.h"

namespace folvex {

inline constexpr int kPdfExportFolderMissing = -2020;
inline constexpr int kPdfExportNoCopying = -9007;
inline constexpr int kPdfExportJpegUndecodable = -4500;
inline constexpr int kPdfExportJpegNoRows = -4501;
inline constexpr int kPdfExportUndecodable = -4502;  // the data of another filter failed to decode

// Exports the images of pages first .. first + count - 1 (count -1: every
// page) into folder. Each file is written whole under a temporary name and
// renamed, so a failure leaves no partial file. 0; 5 folder or prefix
// empty; -112 no document; -113 no page list; -406 bad range; -2020 no such
// folder; -9007 copying not permitted; the status of the first page or
// image that fails (the files written before it stay).
int PdfDocGetImages(PdfDocument* doc, PdfPageCache* pages, const std::string& folder, const std::string& prefix,
                    int32_t first, int32_t count);

// The name of image `image` of page `page` of the run, without extension
// (the folder's separator added unless it ends in one).
std::string PdfExportFileBase(const std::string& folder, const std::string& prefix, int32_t page, int32_t image);

// Exports one image drawn with matrix on a page turned by rotation, to
// base plus the extension its data takes. Images of 100 pixels or less a
// side, of unknown filters and LZW data are passed over (0).
int PdfImageExport(const PdfImage& image, const PdfMatrix& matrix, int32_t rotation, const std::string& base);

}  // namespace folvex
