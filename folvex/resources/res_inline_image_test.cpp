// Inline images: abbreviations, colour spaces, filters, and where the data
// ends when "EI" occurs inside it or other operators follow.
#include "folvex/resources/res_inline_image.h"

#include <gtest/gtest.h>

#include <string>

namespace folvex {
namespace {

struct InlineCase {
  const char* name;
  std::string text;       // after "BI"
  const char* rest;       // the content after "EI" and its white space; null: no end found
  int32_t width, height, bits, family;
  std::string data;
  std::string filterCodes;
};

std::vector<InlineCase> Cases() {
  const std::string withEi = std::string("EI Q", 4);  // four data bytes that read "EI Q"
  return {
      {"abbreviated gray", "/W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04 EI Q", "Q", 2, 2, 8, kPdfCsDeviceGray,
       "\x01\x02\x03\x04", ""},
      {"full keys RGB", "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB ID abc\nEI\nQ", "Q", 1, 1, 8,
       kPdfCsDeviceRGB, "abc", ""},
      // Measured data: "EI" and a blank inside it do not end it.
      {"EI inside unfiltered data", "/W 4 /H 1 /BPC 8 /CS /G ID " + withEi + " EI Q", "Q", 4, 1, 8, kPdfCsDeviceGray,
       withEi, ""},
      // Filtered data ends at the first "EI" that content follows: not at
      // "EI" followed by bytes that are no content.
      {"EI inside filtered data", "/W 1 /H 1 /BPC 8 /CS /G /F /AHx ID 4 EI \x01\xff> EI 1 0 0 1 5 5 cm", "1 0 0 1 5 5 cm", 1, 1, 8,
       kPdfCsDeviceGray, "4 EI \x01\xff>", " 1"},
      // Another operator than Q after "EI": the image still ends there.
      {"another operator follows", "/W 1 /H 1 /BPC 8 /CS /G /F [/A85 /Fl] ID <~!!~> EI 0 0 m 5 5 l S", "0 0 m 5 5 l S", 1, 1, 8,
       kPdfCsDeviceGray, "<~!!~>", " 2 64"},
      {"unknown filter kept", "/W 1 /H 1 /BPC 1 /IM true /F /JBIG2Decode ID xy EI Q", "Q", 1, 1, 1, kPdfCsNone, "xy",
       "-1"},
      {"indexed over RGB", "/W 1 /H 1 /BPC 8 /CS [/I /RGB 1 <FF0000 00FF00>] ID \x01 EI Q", "Q", 1, 1, 8,
       kPdfCsIndexed, "\x01", ""},
      {"no end", "/W 1 /H 1 /BPC 8 /CS /G ID \x01\x02 and more", nullptr, 0, 0, 0, kPdfCsNone, "", ""},
      {"no ID", "/W 1 /H 1 /BPC 8 /CS /G", nullptr, 0, 0, 0, kPdfCsNone, "", ""},
      {"huge size falls back to the marker", "/W 2000000000 /H 2000000000 /BPC 16 /CS /CMYK ID \x01 EI Q", "Q",
       2000000000, 2000000000, 16, kPdfCsDeviceCMYK, "\x01", ""},
  };
}

TEST(InlineImage, ReadsTheDictionaryAndEndsTheDataRightly) {
  for (const InlineCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    PdfImage image;
    const size_t consumed = PdfImageReadInline(c.text, nullptr, nullptr, &image);
    if (c.rest != nullptr) {
      EXPECT_EQ(c.text.substr(consumed), c.rest);
    } else {
      EXPECT_EQ(consumed, 0u);
      EXPECT_EQ(image.stream, nullptr);
      continue;
    }
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.bitsPerComponent, c.bits);
    EXPECT_EQ(image.colorSpace ? image.colorSpace->family : kPdfCsNone, c.family);
    ASSERT_NE(image.stream, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.stream->data.get()),
                          static_cast<size_t>(image.stream->length)),
              c.data);
    EXPECT_EQ(image.stream->filterCodes, c.filterCodes);
  }
}

TEST(InlineImage, IndexedTableAndNamedSpaces) {
  PdfImage image;
  const std::string text = "/W 1 /H 1 /BPC 8 /CS [/I /RGB 1 <FF0000 00FF00>] ID \x01 EI Q";
  ASSERT_GT(PdfImageReadInline(text, nullptr, nullptr, &image), 0u);
  ASSERT_TRUE(image.colorSpace && image.colorSpace->indexed);
  EXPECT_EQ(image.colorSpace->indexed->hival, 1);
  EXPECT_EQ(image.colorSpace->indexed->base->family, kPdfCsDeviceRGB);
  EXPECT_EQ(image.colorSpace->indexed->lookup->length, 6);
  // hival past 255 gives no space; the data still ends where it ends.
  ASSERT_GT(PdfImageReadInline("/W 1 /H 1 /BPC 8 /CS [/I /G 4000 <00>] ID \x01 EI Q", nullptr, nullptr, &image), 0u);
  EXPECT_EQ(image.colorSpace, nullptr);
  // A name of the resources' colour-space table given in place.
  PdfResources resources;
  PdfResourceEntry row;
  row.name = "/CS0";
  row.inlineValue.emplace();
  row.inlineValue->value = "/DeviceCMYK";
  resources.tables[kPdfResColorSpace].emplace().push_back(std::move(row));
  ASSERT_GT(PdfImageReadInline("/W 1 /H 1 /BPC 8 /CS /CS0 ID abcd EI Q", &resources, nullptr, &image), 0u);
  ASSERT_TRUE(image.colorSpace);
  EXPECT_EQ(image.colorSpace->family, kPdfCsDeviceCMYK);
  EXPECT_EQ(image.stream->length, 4);
  EXPECT_GT(PdfImageReadInline("/W 1 /H 1 /BPC 8 /CS /Missing ID abcd EI Q", &resources, nullptr, &image), 0u);
  EXPECT_EQ(image.colorSpace, nullptr);
}

}  // namespace
}  // namespace folvex
