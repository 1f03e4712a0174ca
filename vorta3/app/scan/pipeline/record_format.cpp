// How a kit page is described to the writer through the page-save record.
#include "vorta3/app/scan/pipeline/batch_run.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::pipeline {

// Swaps RGB and BGR to the order the file type takes, BGR for BMP and PDF and RGB for the rest;
// other values pass through unless the grey rule applies.
int WriterPhotometric(intptr_t photometric, bool grey8, std::int32_t fileType, bool pdfJpeg) {
  const bool bgr = fileType == kFileTypeBmp || fileType == kFileTypePdf;
  if (bgr && photometric == kPhotometricRgb) photometric = kPhotometricBgr;
  if (!bgr && photometric == kPhotometricBgr) photometric = kPhotometricRgb;
  // Overrides the page's own value for 8-bit grey: raw PDF gets MinWhite, JPEG-coded PDF and other
  // types MinBlack, while BMP keeps what the page says.
  if (grey8 && fileType != kFileTypeBmp)
    photometric = fileType == kFileTypePdf && !pdfJpeg ? kPhotometricMinWhite : kPhotometricMinBlack;
  return static_cast<int>(photometric);
}

// The record's nCompression and nFileType must be set beforehand, since both steer the photometric
// chosen here.
void PageFormatIntoRecord(PIXM_PAGE page, PageSaveRecord& record, bool pdfJpeg) {
  intptr_t samples = 0, bits = 0, photometric = 0;
  VorPixmPageGet(page, TAG_SAMPLESPERPIXEL, &samples);
  VorPixmPageGet(page, TAG_BITSPERSAMPLE, &bits);
  VorPixmPageGet(page, TAG_PHOTOMETRICINTERPRETATION, &photometric);
  record.nSamplesPerPixel = static_cast<int>(samples);
  record.nBitsPerSample = static_cast<int>(bits);
  // JPEG data is passed on already coded, so the page's own photometric has to stay.
  record.nPhotometric = record.nCompression == PIX_COMPRESSION_JPEG
                            ? static_cast<int>(photometric)
                            : WriterPhotometric(photometric, samples == 1 && bits == 8, record.nFileType, pdfJpeg);
}

}  // namespace vorta3::pipeline
