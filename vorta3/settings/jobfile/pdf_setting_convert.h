// The saved PDF output settings turned into the two values the compact-PDF
// writer takes (its document type and OCR language tags), and the saved
// TIFF compressions by page depth.
#pragma once

#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

// Document type: 0 for compression choice 1, 3 for 2, 2 for any other.
// Language: by index 0..10 (1, 2, 3, 8, 16, 32, 64, 4, 260, 128, 11), 3 for
// any other index, with bit 31 set when no OCR text layer is wanted. The
// JPEG value is not read. 1.
int ConvertPdfSettings(int compression, int languageIndex, int ocrInfo, int jpegTrans, int& docType, int& language);
inline int ConvertPdfSettings(const PdfSetting& s, int& docType, int& language) {
  return ConvertPdfSettings(s.CompType, s.OCRLang, s.OCRInfo, s.JpegTrans, docType, language);
}

// The user's standing PDF settings: General\PDF_Compress (1), PDF_Language
// (1), PDF_OCRInfo (0) and PDF_Jpeg (1).
PdfSetting ReadProfilePdfSetting();

// The user's standing PDF settings as the PDF writer takes them: its
// document type and its OCR language.
void LoadPdfScanSettings(int& docType, int& ocrLanguage);

// The user's standing TIFF compressions: General\TIFFCOMP_B (4), TIFFCOMP_G
// (6) and TIFFCOMP_C (6).
TiffSetting ReadProfileTiffSetting();
// The compression a page of this depth is saved with: the colour value
// unless the page has one sample, then 1 bit black-and-white, 8 bits gray,
// anything else colour.
int TiffCompressionOf(const TiffSetting& s, int samplesPerPixel, int bitsPerSample);

}  // namespace vorta3
