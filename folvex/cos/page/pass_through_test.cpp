// Pass-through values: the references a value names, and the copy of
// everything it reaches, bounded on hostile graphs.
#include "folvex/cos/page/pass_through.h"

#include <gtest/gtest.h>

#include "folvex/cos/page/test_pdf.h"

namespace folvex {
namespace {

TEST(PassThrough, FindsReferencesOutsideStringsAndNames) {
  const struct {
    const char* text;
    std::vector<int32_t> numbers;
  } cases[] = {
      {"<< /A 1 0 R /B [2 0 R 3 1 R] >>", {1, 2, 3}},
      {"<< /C (4 0 R) /D <3520302052> /E 5 0 R >>", {5}},  // strings hold no references
      {"<< /W 5 /X 0 R >>", {}},                            // a name between breaks it
      {"[ 7 0 R 7 0 R ]", {7}},                             // each once
      {"<< /F 8 0 R% 9 0 R\n >>", {8}},                      // comments hold none
      {"<< /G 1.5 0 R /H -2 0 R /I 99999999999 0 R >>", {}},
      {"<< /J (a \\) 6 0 R) 10 0 R >>", {10}},
      {"12 0 R", {12}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> got;
    for (const PdfObjRef& r : PdfFindReferences(c.text)) got.push_back(r.number);
    EXPECT_EQ(got, c.numbers) << c.text;
  }
  EXPECT_EQ(PdfFindReferences("[ 7 0 R 7 0 R ]", false).size(), 2u);
}

TEST(PassThrough, CopiesTheGraphOnceAndStopsAtCycles) {
  const std::string pdf = testpdf::Build({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [] /Count 0 >>",
      "<< /Next 4 0 R /Data 5 0 R >>",
      "<< /Back 3 0 R /Self 4 0 R /Gone 40 0 R >>",  // a cycle, a self reference and a dangling one
      testpdf::Stream("/Kind /Blob", std::string("bin\0ary)(\\", 10)),
  });
  PdfDocument doc;
  ASSERT_EQ(testpdf::Open(testpdf::Write("cycle.pdf", pdf), "", &doc), 0);
  PdfPassThrough copy;
  ASSERT_EQ(PdfPassThroughRead(doc.file.get(), "3 0 R", PdfObjRef{}, &copy), 0);
  ASSERT_EQ(copy.objects.size(), 3u);
  EXPECT_EQ(copy.objects[0].ref.number, 3);
  EXPECT_EQ(copy.objects[1].ref.number, 4);
  EXPECT_EQ(copy.objects[2].ref.number, 5);
  EXPECT_TRUE(copy.objects[2].isStream);
  EXPECT_EQ(std::string(copy.objects[2].streamData.begin(), copy.objects[2].streamData.end()),
            std::string("bin\0ary)(\\", 10));
  EXPECT_FALSE(copy.objects[0].isStream);
  EXPECT_FALSE(copy.complete);  // object 40 does not exist
  EXPECT_EQ(PdfPassThroughRead(nullptr, "3 0 R", PdfObjRef{}, &copy), 5);
}

// Annotations name their page (/P), widgets their field (/Parent, whose
// /Kids reach the widgets of other pages), links other pages (/Dest): the
// copy keeps those references but never copies a page or the tree's kids.
TEST(PassThrough, StopsAtPagesAndPageTreeNodes) {
  const std::string pdf = testpdf::Build({
      "<< /Type /Catalog /Pages 2 0 R >>",                                              // 1
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",                          // 2
      "<< /Type /Page /Parent 2 0 R /Annots [6 0 R 7 0 R 9 0 R] /Contents 10 0 R >>",  // 3
      "<< /Type /Page /Parent 2 0 R /Annots [8 0 R] >>",                                // 4
      "<< /Type /Page /Parent 2 0 R >>",                                                // 5
      "<< /Type /Annot /Subtype /Text /P 3 0 R /Rect [0 0 1 1] >>",                     // 6
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /Parent 11 0 R >>",                    // 7
      "<< /Type /Annot /Subtype /Widget /P 4 0 R /Parent 11 0 R >>",                    // 8
      "<< /Type /Annot /Subtype /Link /Dest [5 0 R /Fit] /Up 2 0 R >>",                 // 9
      testpdf::Stream("", "q Q"),                                                       // 10
      "<< /FT /Btn /T (choice) /Kids [7 0 R 8 0 R] >>",                                 // 11
  });
  PdfDocument doc;
  ASSERT_EQ(testpdf::Open(testpdf::Write(testpdf::OwnName("tree.pdf"), pdf), "", &doc), 0);
  const struct {
    const char* value;
    std::vector<int32_t> copied;
  } cases[] = {
      {"[6 0 R 7 0 R 9 0 R]", {6, 7, 9, 11, 2, 8}},  // the node comes without kids, no page at all
      {"[8 0 R]", {8, 11, 7}},
      {"3 0 R", {}},  // a value that is a page: only its reference
      {"[5 0 R /XYZ 0 0 0]", {}},
  };
  for (const auto& c : cases) {
    PdfPassThrough copy;
    ASSERT_EQ(PdfPassThroughRead(doc.file.get(), c.value, PdfObjRef{}, &copy), 0);
    std::vector<int32_t> got;
    for (const PdfPassThroughObject& object : copy.objects) {
      got.push_back(object.ref.number);
      if (object.ref.number == 2) {
        EXPECT_EQ(object.text, "<< /Type /Pages >>");
      }
      EXPECT_EQ(object.text.find("/Type /Page "), std::string::npos) << object.text;
    }
    EXPECT_EQ(got, c.copied) << c.value;
    EXPECT_EQ(copy.value, c.value);  // the references to pages stay as written
    EXPECT_TRUE(copy.complete) << c.value;
  }
}

}  // namespace
}  // namespace folvex
