/*
 * Reads the user's standing PDF and TIFF choices from the General section and turns them into the
 * values a writer takes. For PDF, four stored integers go through ConvertPdfSettings, which maps
 * the compression choice to a document type and the list index to a language code. For TIFF, three
 * stored values are kept and one is picked by page depth.
 */
#include "vorta3/settings/jobfile/pdf_setting_convert.h"

#include <cstdint>

#include "platform/profile.h"
#include "vorta3/settings/jobfile/ocr_language.h"

namespace vorta3 {

int ConvertPdfSettings(int compression, int languageIndex, int ocrInfo, int /*jpegTrans*/, int& docType,
                       int& language) {
  docType = compression == 1 ? 0 : compression == 2 ? 3 : 2;
  std::uint32_t code = static_cast<std::uint32_t>(OcrLanguageCode(languageIndex));
  // The bit is set on an unsigned value: index 8 gives 260 (0x104), so 0x80000104. As an int that
  // is negative.
  if (ocrInfo == 0) code |= 0x80000000u;
  language = static_cast<int>(code);
  return 1;
}

PdfSetting ReadProfilePdfSetting() {
  PdfSetting s;
  s.CompType = vd::platform::GetProfileInt("General", "PDF_Compress", 1);
  s.OCRLang = vd::platform::GetProfileInt("General", "PDF_Language", 1);
  s.OCRInfo = vd::platform::GetProfileInt("General", "PDF_OCRInfo", 0);
  s.JpegTrans = vd::platform::GetProfileInt("General", "PDF_Jpeg", 1);
  return s;
}

void LoadPdfScanSettings(int& docType, int& ocrLanguage) {
  ConvertPdfSettings(ReadProfilePdfSetting(), docType, ocrLanguage);
}

TiffSetting ReadProfileTiffSetting() {
  TiffSetting s;
  s.Binary = vd::platform::GetProfileInt("General", "TIFFCOMP_B", 4);
  s.Gray = vd::platform::GetProfileInt("General", "TIFFCOMP_G", 6);
  s.Color = vd::platform::GetProfileInt("General", "TIFFCOMP_C", 6);
  return s;
}

int TiffCompressionOf(const TiffSetting& s, int samplesPerPixel, int bitsPerSample) {
  if (samplesPerPixel != 1) return s.Color;
  if (bitsPerSample == 1) return s.Binary;
  if (bitsPerSample == 8) return s.Gray;
  return s.Color;
}

}  // namespace vorta3
