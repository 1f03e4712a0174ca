// The save step of the page-source pipelines: writes the page that the page
// source holds through the output pipe, as a page-save record describes it.
#pragma once

#include <cstdint>

#include "imagingkit/pixkit.h"

namespace vorta3 {

struct PageSaveRecord {
  char szFileName[260] = {};
  int nFileType = 0;  // a TAG_FILETYPE value
  int nBitsPerSample = 0;
  int nSamplesPerPixel = 0;
  int nPhotometric = 0;
  int nCompression = 0;
  int nOrientation = 0;  // kit orientation for the writer
  int nJpegQuality = 0;
  int nPdfType = 0;
  int nPdfOcrLanguage = 0;
  uint8_t bJpeg = 0;
  char szPdfTarget[260] = {};
};

// The output name and file type go to the output pipe ...
pix_status FromPixmToFile2(const PageSaveRecord& record, int selector);
// ... or to the page source.
pix_status SavePageThroughZelFPack2(const PageSaveRecord& record, int selector);
// The same two through `output`, the writer behind the page source, for a
// pipeline that keeps a writer of its own per output stream.
pix_status FromPixmToFile2(const PageSaveRecord& record, int selector, const PixDrvHandle& output);
pix_status SavePageThroughZelFPack2(const PageSaveRecord& record, int selector, const PixDrvHandle& output);
// Sets TAG_OUTPUTNAME: the name, or the temporary name of the active safe
// replacement chosen by the selector (0: the first, else the second).
pix_status SetOutputFileName(const PixDrvHandle& handle, const char* name, int selector);

}  // namespace vorta3
