// Page trees whose /Count disagrees with their kids, or whose
// cross-reference entries are damaged: the document lists the pages the
// tree holds, and a full save either writes every page qpdf finds in the
// original or is refused, leaving nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

// The number of pages qpdf lists in a file.
int QpdfPageCount(const fs::path& path) {
  const std::string json = ToolOutput({"qpdf", "--json", "--json-key=pages", path.string()});
  int n = 0;
  for (size_t at = json.find("\"pageposfrom1\""); at != std::string::npos; at = json.find("\"pageposfrom1\"", at + 1)) {
    ++n;
  }
  return n;
}

// Every page's media box in page order, as pdfinfo reads them: each page
// of these files has a width of its own, so the list tells the pages apart.
std::vector<std::string> MediaBoxes(const fs::path& path) {
  std::istringstream lines(ToolOutput({"pdfinfo", "-box", "-f", "1", "-l", "100000", path.string()}));
  std::vector<std::string> out;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Page ", 0) == 0 && line.find("MediaBox:") != std::string::npos) {
      out.push_back(line.substr(line.find("MediaBox:")));
    }
  }
  return out;
}

std::string Page(int parent, int width) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " + std::to_string(width) +
         " 100] >>";
}

std::string Refs(int first, int count) {
  std::string out;
  for (int n = first; n < first + count; ++n) out += std::to_string(n) + " 0 R ";
  return out;
}

// A root (object 2) with /Count given as text over pages objects 3...
std::string FlatTree(const std::string& count, int pages) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [" + Refs(3, pages) + "] /Count " + count + " >>"};
  for (int i = 0; i < pages; ++i) objects.push_back(Page(2, 100 + i));
  return vd::test::MakePdfFile(objects, "");
}

// A chain of depth nodes below the root, each holding one page beside the
// next node.
std::string DeepTree(int depth) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  // Node k is object 2 + 2k, its page 3 + 2k.
  for (int k = 0; k < depth; ++k) {
    const int node = 2 + 2 * k;
    std::string kids = std::to_string(node + 1) + " 0 R";
    if (k + 1 < depth) kids += " " + std::to_string(node + 2) + " 0 R";
    const std::string parent = k == 0 ? "" : " /Parent " + std::to_string(node - 2) + " 0 R";
    objects.push_back("<< /Type /Pages" + parent + " /Kids [" + kids + "] /Count " + std::to_string(depth - k) + " >>");
    objects.push_back(Page(node, 100 + k));
  }
  return vd::test::MakePdfFile(objects, "");
}

// The ten digits of an object's cross-reference entry pointed elsewhere (at
// the file's second line): the table is damaged there. The file's last
// section must be a classic table whose one subsection starts at 0.
std::string DamageEntry(std::string bytes, int number) {
  const size_t startxref = bytes.rfind("startxref");
  EXPECT_NE(startxref, std::string::npos);
  const size_t table = std::stoul(bytes.substr(startxref + 10));
  EXPECT_EQ(bytes.compare(table, 4, "xref"), 0);
  size_t entries = bytes.find('\n', bytes.find('\n', table) + 1) + 1;  // after "xref" and "0 N"
  while (bytes[entries] == '\r' || bytes[entries] == '\n') ++entries;
  bytes.replace(entries + 20 * static_cast<size_t>(number), 10, vd::test::PdfPad10(10));
  return bytes;
}

// The number the catalog gives as /Pages, as qpdf reads it.
int PagesRoot(const fs::path& path) {
  const std::string trailer = ShowObject(path, "trailer");
  return RefAfter(ShowObject(path, RefAfter(trailer, "/Root")), "/Pages");
}

std::string FromPostScript(const fs::path& dir, int pages) {
  const fs::path ps = dir / "pages.ps";
  std::string program = "%!PS\n<< /PageSize [144 100] >> setpagedevice\n/Helvetica findfont 12 scalefont setfont\n";
  for (int i = 1; i <= pages; ++i) program += "10 50 moveto (Page " + std::to_string(i) + ") show showpage\n";
  WriteAll(ps, program);
  const fs::path pdf = dir / "pages-ps.pdf";
  int rc = 0;
  const std::string log = ToolOutput({"ps2pdf", ps.string(), pdf.string()}, &rc);
  EXPECT_EQ(rc, 0) << log;
  return ReadAll(pdf);
}

TEST(PageTreeSave, EveryPageTheTreeHoldsIsListedAndSavedOrTheSaveIsRefused) {
  const fs::path dir = vd::test::TestFolder();
  const std::string ps = FromPostScript(dir, 5);
  const fs::path psPath = dir / "pages-ps.pdf";
  const int psRoot = PagesRoot(psPath);
  ASSERT_GT(psRoot, 0);

  std::vector<std::string> wide = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R] /Count 600 >>",
                                   "<< /Type /Pages /Parent 2 0 R /Kids [" + Refs(4, 600) + "] /Count 600 >>"};
  for (int i = 0; i < 600; ++i) wide.push_back(Page(3, 100 + i));

  // Root 2 over an inner node 3 (pages 5, 6) and page 4; node 3's entry
  // damaged, or page 5's.
  const std::string inner = vd::test::MakePdfFile(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
       "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>", Page(2, 100), Page(3, 101), Page(3, 102)},
      "");

  struct Case {
    const char* name;
    std::string bytes;
    int openStatus;
    bool pagesMissing;  // the page count says pages may be missing
    int saveStatus;
  };
  const Case cases[] = {
      {"count 0", FlatTree("0", 2), kPdfOk, true, kPdfOk},
      {"count smaller than the kids", FlatTree("1", 3), kPdfOk, true, kPdfOk},
      {"count negative", FlatTree("-4", 2), kPdfOk, true, kPdfOk},
      {"count larger than the tree", FlatTree("17", 2), kPdfOk, true, kPdfOk},
      {"count right", FlatTree("3", 3), kPdfOk, false, kPdfOk},
      {"inner node counted 0 with kids",
       vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
                              "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 0 >>", Page(2, 100),
                              Page(3, 101), Page(3, 102)},
                             ""),
       kPdfOk, false, kPdfOk},
      {"damaged root entry, ps2pdf", DamageEntry(ps, psRoot), kPdfOpenXrefDamaged, false, kPdfOk},
      {"damaged root entry", DamageEntry(FlatTree("2", 2), 2), kPdfOpenXrefDamaged, false, kPdfOk},
      {"damaged inner node entry", DamageEntry(inner, 3), kPdfOk, true, kPdfSavePagesLost},
      {"damaged page entry", DamageEntry(inner, 5), kPdfOk, true, kPdfSavePagesLost},
      {"deep tree", DeepTree(300), kPdfOk, false, kPdfOk},
      {"wide tree", vd::test::MakePdfFile(wide, ""), kPdfOk, false, kPdfOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = dir / "in.pdf";
    const fs::path out = dir / "out.pdf";
    fs::remove(out);
    WriteAll(in, c.bytes);
    const int expected = QpdfPageCount(in);
    PdfDocumentOwner doc;
    const int opened = Open(in, "", doc.get());
    EXPECT_EQ(opened, c.openStatus);
    if (opened != kPdfOk) continue;
    const PdfPageList& pages = doc->catalog->pages;
    EXPECT_EQ(pages.pagesMissing, c.pagesMissing);
    const int saved = PdfDocSave(doc.get(), out.string(), kPdfSaveFull);
    EXPECT_EQ(saved, c.saveStatus);
    if (saved != kPdfOk) {
      EXPECT_FALSE(fs::exists(out));
      EXPECT_EQ(TemporaryFiles(dir), 0u);
      EXPECT_EQ(ReadAll(in), c.bytes);
      continue;
    }
    // Everything the original holds is listed and written, page for page.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(PdfDocGetPageCount(doc.get()), expected);
    ExpectQpdfClean(out);
    EXPECT_EQ(QpdfPageCount(out), expected);
    // pdfinfo trusts /Count: the original is read through the new page
    // tree qpdf makes of its page list.
    const fs::path asQpdfReads = dir / "qpdf.pdf";
    ToolOutput({"qpdf", "--empty", "--pages", in.string(), "--", asQpdfReads.string()});
    EXPECT_EQ(MediaBoxes(out), MediaBoxes(asQpdfReads));
  }
}


// The dictionary of each page as qpdf shows it, in page order, with the
// object each reference after one of keys names shown after it.
std::vector<std::string> PagesAsQpdfShows(const fs::path& path, std::initializer_list<const char*> keys) {
  const std::string json = ToolOutput({"qpdf", "--json", "--json-key=pages", path.string()});
  std::vector<std::string> out;
  for (size_t at = json.find("\"object\": \""); at != std::string::npos; at = json.find("\"object\": \"", at + 1)) {
    std::string page = ShowObject(path, std::atoi(json.c_str() + at + 11));
    for (const char* key : keys) {
      if (const int ref = RefAfter(page, key); ref != 0) page += "\n" + std::string(key) + ": " + ShowObject(path, ref);
    }
    out.push_back(page);
  }
  return out;
}

// Entries of pages and of the nodes above them come through a full save
// whether given in place or by reference, and also when their numbers
// cannot be read.
TEST(PageTreeSave, EveryEntryOfAPageAndItsNodesSurvives) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "entries.pdf";
  const fs::path out = dir / "entries-saved.pdf";
  WriteAll(in, vd::test::MakePdfFile(
                   {
                       "<< /Type /Catalog /Pages 2 0 R >>",                                                    // 1
                       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >>",              // 2
                       "<< /Type /Page /Parent 2 0 R /Trans 8 0 R /Hid 9 0 R /MediaBox [0 0 1e400 792]"
                       " /Group 10 0 R /BoxColorInfo 11 0 R >>",                                               // 3
                       "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 /Trans << /S /Dissolve /D 3 >>"
                       " /Rotate 7 0 R >>",                                                                    // 4
                       "<< /Type /Page /Parent 4 0 R /Dur 6 0 R >>",                                           // 5
                       "2.5",                                                                                  // 6
                       "90",                                                                                   // 7
                       "<< /Type /Trans /S /Wipe /Di 270 /D 2 /B true >>",                                     // 8
                       "true",                                                                                 // 9
                       "<< /Type /Group /S /Transparency /CS /DeviceRGB /I true >>",                           // 10
                       "<< /CropBox << /C [1 0 0] /W 2 /S /D /D [3 2] >> >>",                                  // 11
                   },
                   ""));
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), kPdfOk);
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), kPdfOk);
  // qpdf takes 1e400 (no number in the format) for a string, in both files
  // alike; nothing else is wrong.
  const std::string check = ToolOutput({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.find("WARNING"), check.rfind("WARNING")) << check;
  EXPECT_NE(check.find("unknown token while reading object; treating as string"), std::string::npos) << check;
  EXPECT_NE(ToolOutput({"qpdf", "--check", in.string()}).find("treating as string"), std::string::npos);
  const std::vector<std::string> pages = PagesAsQpdfShows(out, {"/Trans", "/Group", "/BoxColorInfo"});
  ASSERT_EQ(pages.size(), 2u);
  for (const char* entry : {"/Hid true", "/MediaBox [ 0 0 (1e400) 792 ]", "/Trans: << /B true /D 2 /Di 270 /S /Wipe",
                            "/Group: << /CS /DeviceRGB /I true /S /Transparency /Type /Group >>", "/C [ 1 0 0 ]",
                            "/D [ 3 2 ]", "/W 2"}) {
    EXPECT_NE(pages[0].find(entry), std::string::npos) << entry << " in\n" << pages[0];
  }
  for (const char* entry : {"/Rotate 90", "/Dur 2.5", "/MediaBox [ 0 0 200 100 ]", "/Trans: << /D 3 /S /Dissolve"}) {
    EXPECT_NE(pages[1].find(entry), std::string::npos) << entry << " in\n" << pages[1];
  }
}

// A page's separation info names the pages of its group in page order
// after a full save, whatever order the file gave them in, and keeps its
// colorant and colour space.
TEST(PageTreeSave, SeparationInfoNamesItsPagesInPageOrder) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "separations.pdf";
  const fs::path out = dir / "separations-saved.pdf";
  const std::string info = "<< /Pages [5 0 R 4 0 R 3 0 R] /DeviceColorant /Cyan /ColorSpace 6 0 R >>";
  WriteAll(in, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /SeparationInfo 7 0 R >>",
                                      Page(2, 101), Page(2, 102),
                                      "[/Separation /Cyan /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0]"
                                      " /C1 [1 0 0 0] /N 1 >>]",
                                      info},
                                     ""));
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), kPdfOk);
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), kPdfOk);
  ExpectQpdfClean(out);
  std::vector<int> pages;
  const std::string json = ToolOutput({"qpdf", "--json", "--json-key=pages", out.string()});
  for (size_t at = json.find("\"object\": \""); at != std::string::npos; at = json.find("\"object\": \"", at + 1)) {
    pages.push_back(std::atoi(json.c_str() + at + 11));
  }
  ASSERT_EQ(pages.size(), 3u);
  const std::string first = ShowObject(out, pages[0]);
  const int separation = RefAfter(first, "/SeparationInfo");
  ASSERT_NE(separation, 0) << first;
  const std::string text = ShowObject(out, separation);
  EXPECT_EQ(RefsAfter(text, "/Pages"), pages) << text;
  EXPECT_NE(text.find("/DeviceColorant /Cyan"), std::string::npos) << text;
  const int space = RefAfter(text, "/ColorSpace");
  ASSERT_NE(space, 0) << text;
  EXPECT_NE(ShowObject(out, space).find("/Separation /Cyan /DeviceCMYK"), std::string::npos);
}

}  // namespace
}  // namespace folvex
