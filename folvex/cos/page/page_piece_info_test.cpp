// Page piece info with its private layout, and separation info.
#include "folvex/cos/page/page_piece_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "folvex/cos/file/writer_test_support.h"
#include "folvex/cos/page/test_pdf.h"
#include "folvex/cos/file/writer.h"

namespace folvex {
namespace {

using testpdf::Stream;

// Checks that page piece info and separation info survive being read from a small PDF, held as
// records and written out again. Objects are numbered from 1 in list order: the pages are 3 to 8,
// the piece info is 9 with its data in 10 to 15, the separation info is 16 with its function in
// 17, and 18 names itself. A test passes an object number or an inline value to a reader, checks
// the record, gives it new object numbers and searches the written text for the expected parts.
std::string PieceInfoPdf() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>"};
  // The six pages become objects 3 to 8, so a page's index is its object number minus 3.
  for (int i = 0; i < 6; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  objects.push_back("<< /AppA 10 0 R /AppB << /LastModified (D:2020) >> /AppC /Junk >>");  // 9
  objects.push_back("<< /LastModified (D:20210203040506) /Private 11 0 R >>");             // 10
  objects.push_back(
      "<< /RoundTrip /Yes /ExportCrispy /NoButThisIsLongerThanNine /XObject << /Im0 12 0 R >> "
      "/ImageResources 13 0 R /StandardImageFileData 14 0 R /MvSearchFlag 1 /MvTextStream 15 0 R /Other 1 >>");
  objects.push_back(Stream("/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"));
  objects.push_back(Stream("/Size 42", "resources"));  // 13
  objects.push_back(Stream("", "standard"));            // 14
  objects.push_back("(plain text)");                     // 15
  objects.push_back(
      "<< /DeviceColorant /Cyan /ColorSpace [/Separation /Cyan /DeviceCMYK 17 0 R] /Pages [8 0 R 5 0 R 6 0 R] >>");
  objects.push_back("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>");  // 17
  objects.push_back("<< /AppD 18 0 R >>");  // 18: a dictionary naming itself
  return testpdf::Build(objects);
}

using writetest::Written;

// Looks for each part on its own, so the order of the parts in the text is not checked.
void ExpectAll(const std::string& text, std::initializer_list<const char*> parts) {
  for (const char* p : parts) EXPECT_NE(text.find(p), std::string::npos) << p << " in\n" << text;
}

TEST(PagePieceInfo, ReadNumberAndWrite) {
  PdfDocument doc;
  ASSERT_EQ(testpdf::Open(testpdf::Write("piece.pdf", PieceInfoPdf()), "", &doc), 0);
  std::unique_ptr<PdfPieceInfo> info;
  // The value "9" is an object number, so the strings belong to the objects read from there and
  // the owner can stay empty.
  PdfPieceInfoRead(&info, "9", PdfObjRef{}, doc.file.get());
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->nodes.size(), 3u);
  EXPECT_EQ(info->nodes[0].appName, "/AppA");
  EXPECT_EQ(info->nodes[2].data, nullptr);  // a name is no data dictionary
  const PdfPieceInfoData& a = *info->nodes[0].data;
  EXPECT_EQ(a.lastModified, "(D:20210203040506)");
  ASSERT_NE(a.privateData, nullptr);
  const PdfPieceInfoPrivate& p = *a.privateData;
  EXPECT_EQ(p.roundTrip, "/Yes");
  // The slash counts towards the limit, so /NoButThisIsLongerThanNine keeps the slash and eight
  // letters.
  EXPECT_EQ(p.exportCrispy, "/NoButThi");  // cut to nine bytes
  ASSERT_EQ(p.images.size(), 1u);
  EXPECT_EQ(p.images[0].second.number, 12);
  ASSERT_NE(p.imageResources, nullptr);
  EXPECT_EQ(p.imageResources->size, 42);
  EXPECT_EQ(p.imageResources->stream.length, 9);
  ASSERT_NE(p.standardImage, nullptr);
  ASSERT_NE(p.textStream, nullptr);
  EXPECT_EQ(p.textStream->searchFlag, 1);
  // Object 15 is a plain string and no stream, so its text is held in rawBytes and stream stays
  // null. Code that uses the record has to look at both.
  EXPECT_EQ(p.textStream->stream, nullptr);
  EXPECT_EQ(p.textStream->rawBytes, "(plain text)");

  int32_t counter = 100;
  // Hands out numbers from 100 upwards: the dictionary itself gets 100 and the data of /AppA gets
  // 101. It has to run before the write, which puts these numbers into the references.
  PdfPieceInfoNumber(info.get(), &counter);
  EXPECT_EQ(info->ref.number, 100);
  EXPECT_EQ(info->nodes[0].data->ref.number, 101);
  const std::string text = Written([&](PdfFile* f, PdfWriter* w) { return PdfWritePieceInfo(info.get(), f, w); });
  // The image /Im0 keeps its old number 12, while the objects owned by the record carry new ones,
  // such as 103 and 105. /AppC had no usable data and is written as null, so its key is not lost.
  ExpectAll(text, {"100 0 obj", "/AppA 101 0 R", "/AppC null", "/LastModified (D:20210203040506)",
                   "/RoundTrip /Yes", "/XObject << /Im0 12 0 R >>", "/ImageResources 103 0 R", "/Size 42",
                   "/MvSearchFlag 1", "/MvTextStream 105 0 R", "105 0 obj", "(plain text)", "/LastModified (D:2020)"});

  // Private data with a round trip and only a search flag: no text object.
  PdfPieceInfoPrivate small;
  small.roundTrip = "/Yes";
  small.textStream = std::make_unique<PdfPieceInfoTextStream>();
  const std::string formatted = PdfPieceInfoFormatPrivate(small);
  // The flag is written although it is 0, because the text record exists. /MvTextStream is left
  // out, as there is neither a stream nor raw text to refer to.
  EXPECT_NE(formatted.find("/MvSearchFlag 0"), std::string::npos);
  EXPECT_EQ(formatted.find("/MvTextStream"), std::string::npos);
  EXPECT_EQ(Written([&](PdfFile* f, PdfWriter* w) { return PdfPieceInfoWritePrivateObjects(&small, f, w); }), "");

  std::unique_ptr<PdfPieceInfo> selfNamed;
  PdfPieceInfoRead(&selfNamed, "18", PdfObjRef{}, doc.file.get());
  ASSERT_NE(selfNamed, nullptr);  // read once, not followed into itself
  // Reuses a pointer that still holds a record: reading an empty dictionary must clear it and not
  // leave the old result.
  PdfPieceInfoRead(&selfNamed, "<< >>", PdfObjRef{}, doc.file.get());
  EXPECT_EQ(selfNamed, nullptr);
  // The file ends at object 18, so 77 is missing and gives no record, as an empty dictionary does.
  PdfPieceInfoRead(&selfNamed, "77", PdfObjRef{}, doc.file.get());
  EXPECT_EQ(selfNamed, nullptr);
}

TEST(PageSeparationInfo, PagesAscendingAndWrittenBack) {
  PdfDocument doc;
  ASSERT_EQ(testpdf::Open(testpdf::Write("separation.pdf", PieceInfoPdf()), "", &doc), 0);
  const PdfPageList& pages = doc.catalog->pages;
  std::unique_ptr<PdfSeparationInfo> info;
  PdfSeparationInfoRead(&info, "16", PdfObjRef{}, doc.file.get(), &pages);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->colorant, "/Cyan");
  // The file lists objects 8, 5 and 6, which are indexes 5, 2 and 3; they are held sorted as 2, 3,
  // 5.
  EXPECT_EQ(info->pages, (std::vector<int32_t>{2, 3, 5}));
  ASSERT_TRUE(info->colorSpace.has_value());
  ASSERT_EQ(info->colorSpace->objects.size(), 1u);  // the tint function comes along
  EXPECT_EQ(info->colorSpace->objects[0].ref.number, 17);
  // The record was not numbered by a counter, so the object number to write it under is set by
  // hand.
  info->ref.number = 30;
  const std::string text =
      Written([&](PdfFile* f, PdfWriter* w) { return PdfWriteSeparationInfo(info.get(), &pages, f, w); });
  // The indexes are turned back into references through the page list: 2, 3, 5 become objects 5,
  // 6, 8. The order is therefore that of the pages and not that of the source array.
  ExpectAll(text, {"30 0 obj", "/DeviceColorant /Cyan", "/Pages [ 5 0 R 6 0 R 8 0 R ]",
                   "/ColorSpace [/Separation /Cyan /DeviceCMYK 17 0 R]"});
  // Pages not in the list are kept as -1 and not written.
  std::unique_ptr<PdfSeparationInfo> other;
  PdfSeparationInfoRead(&other, "<< /Pages [9 0 R 3 0 R] >>", PdfObjRef{}, doc.file.get(), &pages);
  ASSERT_NE(other, nullptr);
  // Object 9 is the piece info and no page, so it becomes -1, which sorts before index 0 of object
  // 3.
  EXPECT_EQ(other->pages, (std::vector<int32_t>{-1, 0}));
  // A null record is answered with 5 before the writer is needed, which is null here as well.
  EXPECT_EQ(PdfWriteSeparationInfo(nullptr, &pages, doc.file.get(), nullptr), 5);
}

}  // namespace
}  // namespace folvex
