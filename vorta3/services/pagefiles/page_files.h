// Moving pages between image files (TIFF, JPEG, BMP, PDF) and the kit: one
// page of a file into a kit page, a kit page into a file of any of the four
// types (for PDF also into or over a page of an existing PDF), removing pages
// of multi-page TIFF files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagingkit/pixm.h"

namespace vorta3 {

class CPageManager;
class IPdfPageAccess;

namespace pagefiles {

// One PDF page as pixels: rows first row first of LineBytes each (1-bit
// packed from the high bit with 1 black, 8-bit grey, 24-bit BGR).
struct PdfPageImage {
  int32_t width = 0;
  int32_t length = 0;
  int32_t samples = 1;
  int32_t bits = 1;
  int32_t resolution = 0;
  std::vector<uint8_t> pixels;
};

// What page files need of the PDF layer: a page as pixels.
class IPdfPageImageReader {
 public:
  virtual ~IPdfPageImageReader() = default;
  // False when the page cannot be read (damaged file, cancelled password).
  virtual bool GetPageImage(const std::string& file, int page, PdfPageImage& image) = 0;
};

// The program's PDF layer, as it registers itself (null: none).
void SetPdfPageImageReader(IPdfPageImageReader* reader);
void SetPdfPageAccess(IPdfPageAccess* access);
// The page list whose display values written pages take; the program's
// g_PageManager until another is set (null: none).
void SetPageManager(CPageManager* pages);

}  // namespace pagefiles

// "tif", "jpg", "bmp" (any case) and an extension ending in "pdf" (any case)
// give their type; anything else is TIFF.
int32_t GetFileTypeFromExt(const std::string& extension);

// 0; -1 when a PDF page cannot be read; else a kit status (no page made).
int GetPixmPagefromFile(const std::string& reference, PIXM_PAGE& page);

// Writes the page: an image file by its extension, or a one-page PDF; insert
// modes 1 (after), 2 (before) and 3 (over) the page number put the page into
// an existing PDF. A failed insert or replace is -8001.
int SetPixmPagetoFile(const std::string& file, const std::string& key, PIXM_PAGE page, int page_number,
                      int insert_mode);
int SavePixmPageToImageFile(const std::string& file, const std::string& key, PIXM_PAGE page, int page_number,
                            int insert_mode);
int SavePixmPageToPdfFile(const std::string& file, const std::string& key, PIXM_PAGE page);

// Removes one page (from 1) of a multi-page TIFF file.
pix_status DeleteTiffPage(const std::string& file, int page);
// Moves one page (from 1) of a multi-page TIFF file so that it becomes page
// `newPosition`.
pix_status MoveTiffPage(const std::string& file, int page, int newPosition);
// Removes the last page of a page file (a one-page file is deleted).
int DeleteLastPage(const std::string& file);

}  // namespace vorta3
