// The compact-PDF writer's document type and OCR language from the saved
// PDF settings.
#include <gtest/gtest.h>

#include "vorta3/settings/jobfile/pdf_setting_convert.h"

namespace vorta3 {
namespace {

TEST(PdfSettingConvert, TableOfCases) {
  struct Case {
    int compression, languageIndex, ocrInfo;
    int docType;
    unsigned language;
  };
  // Choices 0 and 3 both fall to type 2. Indexes 11 and -1 lie just outside the code table and
  // give 3, while 10 is its last entry. The last two rows ask for no text layer, so bit 31 joins
  // the code.
  const Case cases[] = {
      {1, 0, 1, 0, 1u},          {2, 1, 1, 3, 2u},           {0, 2, 1, 2, 3u},
      {3, 3, 1, 2, 8u},          {1, 4, 1, 0, 16u},          {1, 5, 1, 0, 32u},
      {1, 6, 1, 0, 64u},         {1, 7, 1, 0, 4u},           {1, 8, 1, 0, 260u},
      {1, 9, 1, 0, 128u},        {1, 10, 1, 0, 11u},         {1, 11, 1, 0, 3u},
      {1, -1, 1, 0, 3u},         {1, 0, 0, 0, 0x80000001u},  {2, 8, 0, 3, 0x80000104u},
  };
  for (const Case& c : cases) {
    // No row expects -1 for either output, so a value left unset fails the comparison.
    int docType = -1, language = -1;
    EXPECT_EQ(ConvertPdfSettings(c.compression, c.languageIndex, c.ocrInfo, 1, docType, language), 1);
    EXPECT_EQ(docType, c.docType) << c.compression;
    EXPECT_EQ(static_cast<unsigned>(language), c.language) << c.languageIndex << "," << c.ocrInfo;
  }
}

}  // namespace
}  // namespace vorta3
