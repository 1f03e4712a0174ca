// Annotations, widgets and links that name pages come through a full save
// bound to the pages written: each note's /P is its own saved page, a link
// to a page outside the tree reads as null, and loading a page copies only
// the annotations and fields, never other pages.
#include <gtest/gtest.h>

#include "folvex/cos/page/page_load.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

// Three pages under an intermediate node; page 1 has a note and a widget,
// page 2 a widget of the same field and a link to page 3, page 3 a link to
// a page object outside the tree and one naming the intermediate node.
std::vector<std::string> AnnotatedFile() {
  const std::string content = Stream("", "0 0 1 rg 10 10 50 30 re f");
  return {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [13 0 R] >> >>",                      // 1
      "<< /Type /Pages /Kids [3 0 R] /Count 3 /MediaBox [0 0 100 100] >>",                       // 2
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",                     // 3
      "<< /Type /Page /Parent 3 0 R /Contents 7 0 R /Annots [8 0 R 9 0 R] >>",                   // 4
      "<< /Type /Page /Parent 3 0 R /Contents 7 0 R /Annots [10 0 R 11 0 R] >>",                 // 5
      "<< /Type /Page /Parent 3 0 R /Contents 7 0 R /Annots [12 0 R 15 0 R] >>",                 // 6
      content,                                                                                   // 7
      "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /P 4 0 R /Contents (one) >>",              // 8
      "<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /P 4 0 R /Parent 13 0 R >>",             // 9
      "<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /P 5 0 R /Parent 13 0 R >>",             // 10
      "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /P 5 0 R /Dest [6 0 R /Fit] >>",           // 11
      "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /P 6 0 R /Dest [14 0 R /Fit] >>",          // 12
      "<< /FT /Btn /T (choice) /Kids [9 0 R 10 0 R] >>",                                         // 13
      "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>",                                         // 14: in no /Kids
      "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /P 6 0 R /Dest [4 0 R /Fit] /Up 3 0 R >>",  // 15
  };
}

TEST(PageRefsSave, AnnotationsKeepTheirOwnPagesAndCopiesStopAtPages) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "annotated.pdf";
  const fs::path out = dir / "annotated-saved.pdf";
  WriteAll(in, vd::test::MakePdfFile(AnnotatedFile(), ""));
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), 0);
  {
    // What a page keeps of its /Annots: the annotations and the field they
    // share, never a page (the tree or the page outside it).
    PdfResourceStore store;
    for (int32_t index = 0; index < 3; ++index) {
      PdfPageContent content;
      ASSERT_EQ(PdfPageLoad(doc.get(), index, false, true, &store, &content), 0);
      size_t copied = 0;
      for (const auto& [key, kept] : content.kept) {
        for (const PdfPassThroughObject& object : kept.objects) {
          EXPECT_EQ(object.text.find("/Type /Page "), std::string::npos) << key << ": " << object.text;
          EXPECT_NE(object.ref.number, 14);
        }
        copied += kept.objects.size();
      }
      EXPECT_LE(copied, 6u) << "page " << index;
    }
  }
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);

  ExpectQpdfClean(out);
  std::vector<int> pages;
  {
    std::istringstream lines(ToolOutput({"qpdf", "--show-pages", out.string()}));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("page ", 0) == 0) pages.push_back(RefsAfter(line, ":").front());
    }
  }
  ASSERT_EQ(pages.size(), 3u);
  std::vector<int> linkTargets;
  for (const int page : pages) {
    const std::string dict = ShowObject(out, page);
    const std::vector<int> notes = RefsAfter(dict, "/Annots");
    ASSERT_EQ(notes.size(), 2u) << dict;
    for (const int note : notes) {
      const std::string text = ShowObject(out, note);
      EXPECT_EQ(RefsAfter(text, "/P "), std::vector<int>{page}) << text;
      if (text.find("/Dest") != std::string::npos) {
        const std::vector<int> dest = RefsAfter(text, "/Dest");
        linkTargets.push_back(dest.empty() ? 0 : dest.front());  // 0: the page outside the tree reads as null
        if (dest.empty()) {
          EXPECT_NE(text.find("/Dest [ null"), std::string::npos) << text;
        }
      }
    }
  }
  // Page 2 links to page 3, page 3 to the page outside the tree and to page 1.
  EXPECT_EQ(linkTargets, (std::vector<int>{pages[2], 0, pages[0]}));
  // The widgets are written once and their field still lists both.
  const std::vector<int> root = RefsAfter(ShowObject(out, "trailer"), "/Root");
  ASSERT_EQ(root.size(), 1u);
  const std::string catalog = ShowObject(out, root.front());
  const std::vector<int> fields = RefsAfter(catalog, "/Fields");
  ASSERT_EQ(fields.size(), 1u) << catalog;
  EXPECT_EQ(RefsAfter(ShowObject(out, fields.front()), "/Kids").size(), 2u);
  EXPECT_EQ(ToolOutput({"qpdf", "--show-npages", out.string()}), "3\n");
}

}  // namespace
}  // namespace folvex
