// Objects that many pages share stay shared through a save: a table of
// transparency states given as an object of its own (as pgf writes one for
// every page, its soft masks' groups naming the table again), a font, a
// form and a content stream are each written once, and every page names
// the same object.
#include <gtest/gtest.h>

#include <set>

#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/resources/res_readers.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

// Three pages: the first two share resource dictionary 6 and content 7, the
// third has its resources in place, its font table an object of its own (13).
// All name state table 10, font 11 and form 12; the table's soft mask names
// group 14, whose resources name the table again.
std::string SharingFile() {
  const std::string draw = "/GSa gs /GSm gs /GSr gs 0 0 1 rg 10 10 50 50 re f /Fm Do BT /F1 12 Tf 10 80 Td (page) Tj ET";
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R >>",                                                       // 1
          "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 100 100] >>",          // 2
          "<< /Type /Page /Parent 2 0 R /Resources 6 0 R /Contents 7 0 R >>",                       // 3
          "<< /Type /Page /Parent 2 0 R /Resources 6 0 R /Contents 7 0 R >>",                       // 4
          "<< /Type /Page /Parent 2 0 R /Resources << /ExtGState 10 0 R /Font 13 0 R"
          " /XObject << /Fm 12 0 R >> >> /Contents 8 0 R >>",                                       // 5
          "<< /ExtGState 10 0 R /Font << /F1 11 0 R >> /XObject << /Fm 12 0 R >> >>",               // 6
          Stream("", draw),                                                                          // 7
          Stream("", "0 1 0 rg " + draw),                                                            // 8
          "null",                                                                                    // 9
          "<< /GSa << /CA 0.5 /ca 0.5 /PrivateNote (shared note) >> /GSm << /SMask << /S /Luminosity"
          " /G 14 0 R >> >> /GSr 15 0 R >>",                                                         // 10
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                                  // 11
          Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 11 0 R >> >>",
                 "BT /F1 10 Tf 5 5 Td (form) Tj ET"),                                                // 12
          "<< /F1 11 0 R >>",                                                                        // 13
          Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >>"
                 " /Resources << /ExtGState 10 0 R >>",
                 "0.6 g 0 0 100 100 re f"),                                                          // 14
          "<< /Type /ExtGState /LW 2 >>",                                                            // 15
      },
      "");
}

// The page objects of a file, in page order.
std::vector<int> PageObjects(const fs::path& path, const std::string& password) {
  std::vector<int> pages;
  std::istringstream lines(ToolOutput(Args({{"qpdf"}, QpdfPassword(password), {"--show-pages", path.string()}})));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("page ", 0) == 0) pages.push_back(RefsAfter(line, ":").front());
  }
  return pages;
}

// The dictionary a page's resources are written in: their object, or the
// page's own text when they are given in place.
std::string ResourcesOf(const fs::path& path, int page, const std::string& password) {
  const std::string dict = ShowObject(path, page, password);
  const int resources = RefAfter(dict, "/Resources");
  return resources != 0 ? ShowObject(path, resources, password) : dict;
}

// How many times text occurs in the file as qpdf reads it (every object on
// its own): 1 for an object written once.
size_t Occurrences(const fs::path& path, const std::string& password, const std::string& text) {
  const std::string plain = Plain(path, password);
  size_t n = 0;
  for (size_t at = plain.find(text); at != std::string::npos; at = plain.find(text, at + 1)) ++n;
  return n;
}

TEST(SharedObjectsSave, PagesSharingAStateTableFontFormAndContentNameTheSameObjectsAfterAFullSave) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path plain = dir / "sharing.pdf";
  WriteAll(plain, SharingFile());
  const fs::path encrypted = dir / "sharing-rc4.pdf";
  int rc = 0;
  const std::string log = ToolOutput({"qpdf", "--allow-weak-crypto", plain.string(), "--encrypt", "", "owner", "128",
                                      "--use-aes=n", "--", encrypted.string()},
                                     &rc);
  ASSERT_EQ(rc, 0) << log;
  const struct {
    const char* name;
    fs::path in;
    bool readers;  // resources read into their kinds' records, as the program reads them
  } cases[] = {
      {"plain", plain, false},
      {"plain, resources read into records", plain, true},
      {"encrypted", encrypted, false},
      {"encrypted, resources read into records", encrypted, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / "saved.pdf";
    fs::remove(out);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(c.in, "", doc.get()), 0);
    if (c.readers) PdfResInstallReaders(doc.get());
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    EXPECT_EQ(PagesAndInfo(out), PagesAndInfo(c.in));
    EXPECT_TRUE(Rendered(out, dir) == Rendered(c.in, dir));  // pixel-equal

    const std::vector<int> pages = PageObjects(out, "");
    ASSERT_EQ(pages.size(), 3u);
    std::set<int> tables, fonts, forms, firstContents;
    for (size_t i = 0; i < pages.size(); ++i) {
      const std::string resources = ResourcesOf(out, pages[i], "");
      tables.insert(RefAfter(resources, "/ExtGState"));
      forms.insert(RefAfter(resources, "/Fm"));
      const int fontTable = RefAfter(resources, "/Font");
      fonts.insert(RefAfter(fontTable != 0 ? ShowObject(out, fontTable) : resources, "/F1"));
      if (i < 2) firstContents.insert(RefAfter(ShowObject(out, pages[i]), "/Contents"));
    }
    // Every page names the one table, font and form; the first two the one
    // content stream.
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NE(*tables.begin(), 0) << "the state table was written out in a page's resources";
    EXPECT_EQ(fonts.size(), 1u);
    EXPECT_NE(*fonts.begin(), 0);
    EXPECT_EQ(forms.size(), 1u);
    EXPECT_NE(*forms.begin(), 0);
    EXPECT_EQ(firstContents.size(), 1u);
    // The soft mask's group names the table it is named from.
    const int table = *tables.begin();
    const std::string tableText = ShowObject(out, table);
    const int group = RefAfter(tableText, "/G");
    ASSERT_NE(group, 0) << tableText;
    EXPECT_EQ(RefAfter(ShowObject(out, group), "/ExtGState"), table);
    // The form names the font the pages name.
    EXPECT_EQ(RefAfter(ShowObject(out, *forms.begin()), "/F1"), *fonts.begin());
    // Each shared object is written once, its strings read back in the
    // clear (an encrypted output encrypts them under the table's number).
    for (const char* once : {"/PrivateNote (shared note)", "/BaseFont /Helvetica", "/LW 2", "/S /Transparency",
                             "(form) Tj"}) {
      EXPECT_EQ(Occurrences(out, "", once), 1u) << once;
    }
  }
}

// A page whose resources are given in place, turned and appended as an
// update: its new resource dictionary names the state table the file holds.
TEST(SharedObjectsSave, AnUpdatedPageNamesTheStateTableOfTheFile) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "sharing.pdf";
  WriteAll(path, SharingFile());
  const std::string original = ReadAll(path);
  const auto rendered = Rendered(path, dir);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  PdfResInstallReaders(doc.get());
  PdfPage& third = *doc->catalog->pages.items[2];
  third.rotate = 90;
  third.ref.state |= 0x01;
  ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
  EXPECT_EQ(ReadAll(path).substr(0, original.size()), original);
  ExpectQpdfClean(path);
  const std::string info = PagesAndInfo(path);
  EXPECT_NE(info.find("Page    3 rot:   90"), std::string::npos) << info;
  const std::string resources = ResourcesOf(path, 5, "");
  EXPECT_EQ(RefAfter(resources, "/ExtGState"), 10) << resources;
  EXPECT_EQ(RefAfter(resources, "/Font"), 13) << resources;
  const auto after = Rendered(path, dir);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_TRUE(after[0] == rendered[0] && after[1] == rendered[1]);
}

}  // namespace
}  // namespace folvex
