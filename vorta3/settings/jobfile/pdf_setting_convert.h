// The saved PDF output settings turned into the two values the compact-PDF
// writer takes (its document type and OCR language tags).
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

}  // namespace vorta3
