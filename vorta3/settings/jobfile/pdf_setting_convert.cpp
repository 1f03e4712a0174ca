#include "vorta3/settings/jobfile/pdf_setting_convert.h"

#include <array>
#include <cstdint>

#include "platform/profile.h"

namespace vorta3 {

int ConvertPdfSettings(int compression, int languageIndex, int ocrInfo, int /*jpegTrans*/, int& docType,
                       int& language) {
  static constexpr std::array<int, 11> kLanguages = {1, 2, 3, 8, 16, 32, 64, 4, 260, 128, 11};
  docType = compression == 1 ? 0 : compression == 2 ? 3 : 2;
  std::uint32_t code = languageIndex >= 0 && languageIndex < static_cast<int>(kLanguages.size())
                           ? static_cast<std::uint32_t>(kLanguages[static_cast<std::size_t>(languageIndex)])
                           : 3u;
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

}  // namespace vorta3
