/*
 * Opens PDF files built by the tests and checks what PdfDocOpen leaves behind: the page list with
 * its inherited values, the Info strings, page counts and status codes. Expected values are
 * written in the tests or, through Pdfinfo and ExpectSameAsPdfinfo, taken from the output of
 * poppler's pdfinfo; tests that need that tool are skipped where it is not installed. Encrypted
 * files run with fake hooks that note in two global lists which object was current at each
 * decryption, so a list has to be cleared before the part that checks it. PdfTextStringToUtf8 is
 * checked on its own with a table of tokens.
 */
#include "folvex/cos/document/document.h"

#include <gtest/gtest.h>

#include "testing/pdf_builder.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/status.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

using vd::test::MakePdfFile;
using vd::test::PdfPad10;

// A tree with values at every level: root (MediaBox, Resources), a node
// (Rotate 90, CropBox, its own Resources), pages with their own values.
// Two boxes give their corners the other way round.
std::string InheritanceFile() {
  // Objects are numbered from 1 in the order given, and the last argument goes into the trailer.
  // The page list is therefore 3, 5, 6, 9: node 4 stands between 3 and 9 and brings in 5 and 6.
  // Object 7 is Info, 8 its keywords and 12 the box of page 9.
  return MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOC /OCProperties << /OCGs [] /D << >> >> >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R 9 0 R] /Count 4 /MediaBox [0 0 612 792] /Resources << /Font << /F1 10 0 R >> >> >>",
          "<< /Type /Page /Parent 2 0 R /Rotate -90 >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /Rotate 90 /CropBox [500 700 10 10] /Resources 11 0 R >>",
          "<< /Type /Page /Parent 4 0 R >>",
          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 300 400] /CropBox [0 0 300 400] /Rotate 180 /Resources << >> >>",
          "<< /Title (Line one\\nline two \\(x\\)) /Author <FEFF004100E9> /Producer (caf\\351) /Keywords 8 0 R /CreationDate (D:20240102030405+01'00') >>",
          "(kept in an object)",
          "<< /Type /Page /Parent 2 0 R /MediaBox 12 0 R >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
          "<< /Font << /F2 10 0 R >> >>",
          "[200 0 0 100]",
      },
      " /Info 7 0 R");
}

// The box and rotation lists run in parallel, one element a page. A count of -1 means that no
// "Pages:" line was found, as when pdfinfo could not read the file.
struct PageBoxes {
  std::vector<std::array<double, 4>> media, crop;
  std::vector<int> rotate;
  int count = -1;
  std::map<std::string, std::string> info;
};

// What poppler's pdfinfo reports for a file.
PageBoxes Pdfinfo(const fs::path& path) {
  PageBoxes r;
  const std::string out = vd::test::RunTool({"pdfinfo", "-box", "-f", "1", "-l", "100000", path.string()}).out;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    int page = 0;
    double a, b, c, d;
    int rot = 0;
    char kind[16];
    // "Page 1 MediaBox: 0.00 0.00 612.00 792.00", the numbers read with a
    // '.' whatever the test's locale.
    const auto box = [&] {
      int used = 0;
      // %n is not counted in the result, so 2 stands for the page and the kind. It is reached only
      // when the colon matched too; otherwise used stays 0 and the line is not a box.
      if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %n", &page, kind, &used) != 2 || used == 0) return false;
      std::istringstream numbers(line.substr(static_cast<size_t>(used)));
      // A "Page 1 rot: 90" line gets this far with the kind "rot" but holds one number, not four,
      // so the read fails and the rotation branch takes it.
      return static_cast<bool>(numbers >> a >> b >> c >> d);
    };
    if (box()) {
      // Other kinds of box have the same form and end here without being stored; r.media as the
      // last choice only gives the reference something to bind to.
      auto& list = std::string(kind) == "MediaBox" ? r.media : std::string(kind) == "CropBox" ? r.crop : r.media;
      if (std::string(kind) == "MediaBox" || std::string(kind) == "CropBox") list.push_back({a, b, c, d});
    } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rot) == 2) {
      r.rotate.push_back(rot);
    } else if (std::sscanf(line.c_str(), "Pages: %d", &r.count) == 1) {
    } else {
      // "Title:   text" gives the key Title and the value "text". A value of spaces alone makes
      // find_first_not_of return npos, and the erase then empties it.
      const size_t colon = line.find(':');
      if (colon != std::string::npos && line.rfind("Page ", 0) != 0) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        r.info[line.substr(0, colon)] = value;
      }
    }
  }
  return r;
}

// Opens path and compares every page with pdfinfo's figures, then the Info strings that pdfinfo
// prints. An ASSERT here ends only this function, so a caller looping over files goes on to the
// next one.
void ExpectSameAsPdfinfo(const fs::path& path) {
  SCOPED_TRACE(path.string());
  const PageBoxes theirs = Pdfinfo(path);
  ASSERT_GE(theirs.count, 0);
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk);
  ASSERT_EQ(PdfDocGetPageCount(doc.get()), theirs.count);
  ASSERT_EQ(theirs.media.size(), static_cast<size_t>(theirs.count));
  for (int i = 0; i < theirs.count; ++i) {
    const PdfPage& page = *doc->catalog->pages.items[static_cast<size_t>(i)];
    for (int k = 0; k < 4; ++k) {
      // pdfinfo prints two decimals, hence the tolerance of 0.01.
      EXPECT_NEAR(page.mediaBoxF[static_cast<size_t>(k)], theirs.media[static_cast<size_t>(i)][static_cast<size_t>(k)], 0.01) << "page " << i;
      EXPECT_NEAR(page.cropBoxF[static_cast<size_t>(k)], theirs.crop[static_cast<size_t>(i)][static_cast<size_t>(k)], 0.01) << "page " << i;
    }
    EXPECT_EQ(page.rotate % 360, theirs.rotate[static_cast<size_t>(i)]) << "page " << i;
  }
  if (doc->info) {
    const std::pair<const char*, std::optional<std::string>*> keys[] = {
        {"Title", &doc->info->title}, {"Author", &doc->info->author}, {"Producer", &doc->info->producer},
        {"Creator", &doc->info->creator}, {"Subject", &doc->info->subject}, {"Keywords", &doc->info->keywords}};
    for (const auto& [name, field] : keys) {
      const auto it = theirs.info.find(name);
      if (it == theirs.info.end()) continue;
      ASSERT_TRUE(field->has_value()) << name;
      std::string ours = PdfTextStringToUtf8(**field);
      // pdfinfo prints one line per key: compare up to the first line end.
      ours = ours.substr(0, ours.find_first_of("\r\n"));
      EXPECT_EQ(ours, it->second) << name;
    }
  }
}

// Compares with pdfinfo first, then opens the file again and checks values the comparison does not
// cover, such as /Resources, the parent number and the raw string tokens. The second document is
// not in an owner, so that PdfDocClose can be called twice by hand.
TEST(Document, InheritedValuesMatchPdfinfo) {
  if (!vd::test::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  const fs::path path = vd::test::TestPath("inherit.pdf");
  vd::test::WriteFile(path, InheritanceFile());
  ExpectSameAsPdfinfo(path);

  PdfDocument doc;
  ASSERT_EQ(PdfDocOpen(&doc, path.string(), "", true), kPdfOk);
  const auto& pages = doc.catalog->pages.items;
  ASSERT_EQ(pages.size(), 4u);
  // The page's own /Rotate -90 comes out as 270; the next page has no /Rotate and takes 90 from
  // node 4.
  EXPECT_EQ(pages[0]->rotate, 270);
  EXPECT_EQ(pages[1]->rotate, 90);
  EXPECT_EQ(pages[2]->rotate, 180);
  EXPECT_EQ(pages[3]->mediaBoxF[2], 200.0f);  // a box given by reference
  // /Resources of the nearest node, unless the page has its own.
  EXPECT_EQ(pages[0]->resources, "<< /Font << /F1 10 0 R >> >>");
  EXPECT_EQ(pages[1]->resources, "11 0 R");
  EXPECT_EQ(pages[2]->resources, "<< >>");
  EXPECT_EQ(pages[1]->parentNumber, 4);
  EXPECT_EQ(doc.catalog->pageMode, 5);
  EXPECT_NE(doc.catalog->dictText.find("/OCProperties"), std::string::npos);
  ASSERT_TRUE(doc.info);
  EXPECT_EQ(PdfTextStringToUtf8(*doc.info->title), "Line one\nline two (x)");
  // In the file this is <FEFF004100E9>, big-endian UTF-16 for A and U+00E9, which takes the two
  // bytes C3 A9 in UTF-8. The producer below reaches the same letter through the octal escape
  // \351, 233 in decimal.
  EXPECT_EQ(PdfTextStringToUtf8(*doc.info->author), "A\xC3\xA9");
  EXPECT_EQ(PdfTextStringToUtf8(*doc.info->producer), "caf\xC3\xA9");
  EXPECT_EQ(*doc.info->keywords, "(kept in an object)");
  EXPECT_EQ(*doc.info->creationDate, "(D:20240102030405+01'00')");
  EXPECT_FALSE(doc.info->subject.has_value());
  PdfDocClose(&doc);
  PdfDocClose(&doc);  // twice releases nothing twice
}

// Collects the files first and compares them all at the end. qpdf is required; ps2pdf and
// pdftocairo add a file each only when they are installed.
TEST(Document, FilesWrittenByOtherToolsMatchPdfinfo) {
  if (!vd::test::HaveTool("pdfinfo") || !vd::test::HaveTool("qpdf")) GTEST_SKIP() << "pdfinfo or qpdf is not installed";
  const fs::path base = vd::test::TestPath("base.pdf");
  vd::test::WriteFile(base, InheritanceFile());
  std::vector<fs::path> files;
  for (const char* options : {"--object-streams=generate", "--linearize", "--qdf"}) {
    const fs::path out = vd::test::TestPath(std::string("qpdf") + std::to_string(files.size()) + ".pdf");
    ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", options, base.string(), out.string()}));
    files.push_back(out);
  }
  if (vd::test::HaveTool("ps2pdf")) {
    const fs::path ps = vd::test::TestPath("pages.ps");
    vd::test::WriteFile(ps,
              "%!PS\n<< /PageSize [300 400] >> setpagedevice /Helvetica findfont 20 scalefont setfont\n"
              "72 72 moveto (one) show showpage\n<< /PageSize [595 842] >> setpagedevice 72 72 moveto (two) show showpage\n"
              "<< /PageSize [800 200] >> setpagedevice 72 72 moveto (three) show showpage\n");
    const fs::path out = vd::test::TestPath("ghostscript.pdf");
    ASSERT_TRUE(vd::test::RunToolChecked({"ps2pdf", ps.string(), out.string()}));
    files.push_back(out);
  }
  if (vd::test::HaveTool("pdftocairo")) {
    const fs::path out = vd::test::TestPath("cairo.pdf");
    ASSERT_TRUE(vd::test::RunToolChecked({"pdftocairo", "-pdf", base.string(), out.string()}));
    files.push_back(out);
  }
  {
    // Junk before the header: every offset is shifted.
    const fs::path out = vd::test::TestPath("junk.pdf");
    // 300 characters and a line end put the header at byte 301, so the offsets in the table are
    // 301 too low.
    vd::test::WriteFile(out, std::string(300, '#') + "\n" + InheritanceFile());
    files.push_back(out);
  }
  {
    // An incremental update that gives page 5 a new box and rotation.
    std::string bytes = InheritanceFile();
    // "startxref" and its line end are 10 characters, so prev starts with the decimal offset of
    // the old table; std::stoll stops at the line end after it.
    const std::string prev = bytes.substr(bytes.rfind("startxref") + 10);
    const int64_t at = static_cast<int64_t>(bytes.size());
    bytes += "5 0 obj\n<< /Type /Page /Parent 4 0 R /MediaBox [0 0 600 800] /Rotate 270 >>\nendobj\n";
    const int64_t xref = static_cast<int64_t>(bytes.size());
    // The new table has one section, "5 1", for object 5 alone; the others are found through
    // /Prev. The entry's offset is the length of the old file, as the new object starts right
    // behind it.
    bytes += "xref\n5 1\n" + PdfPad10(at) + " 00000 n \ntrailer\n<< /Size 13 /Root 1 0 R /Info 7 0 R /Prev " +
             std::to_string(std::stoll(prev)) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const fs::path out = vd::test::TestPath("incremental.pdf");
    vd::test::WriteFile(out, bytes);
    files.push_back(out);
  }
  for (const fs::path& f : files) ExpectSameAsPdfinfo(f);
}

// Page trees with loops, doubled kids, wrong counts or no usable root must still open with kPdfOk
// and a finite page list.
TEST(Document, HostileTreesStayBounded) {
  const std::string leaf = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>";
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    int32_t pages;
  };
  // Object 1 is the catalog, 2 to 401 are the nodes, each with the next number as its kid, and the
  // page is 402.
  std::vector<std::string> deep = {"<< /Type /Catalog /Pages 2 0 R >>"};
  // 400 nested nodes with a page at the bottom: listed like any other.
  for (int i = 0; i < 400; ++i) {
    deep.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R] /Count 1 >>");
  }
  deep.push_back(leaf);
  // The expected counts show two rules: a node is entered once, so a second mention adds nothing,
  // while a page counts each time it is listed. That is why page_listed_twice gives 2 and
  // node_listed_twice 1. In the last case /Pages is a number, so PdfCatalogRead finds no reference
  // and reads no tree.
  const Case cases[] = {
      // The loops back to 2 and 3 end; the page, listed under both nodes, is
      // two pages of the list.
      {"kids_cycle",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 >>",
        "<< /Type /Pages /Kids [2 0 R 3 0 R 4 0 R] /Count 3 >>", leaf},
       2},
      {"page_listed_twice",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", leaf},
       2},
      {"node_listed_twice",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 9 >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", leaf},
       1},
      {"count_huge",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", leaf},
       1},
      // The tree holds two pages whatever /Count says.
      {"count_smaller_than_leaves",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", leaf, leaf},
       2},
      {"kid_is_the_root",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", leaf},
       1},
      // A kid the file does not hold is null: the page after it is read.
      {"kid_missing",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [9 0 R 3 0 R] /Count 2 >>", leaf},
       1},
      {"empty_node_skipped",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 1 >>", leaf,
        "<< /Type /Pages /Kids [] /Count 0 >>"},
       1},
      {"deep", deep, 1},
      {"no_pages", {"<< /Type /Catalog >>"}, 0},
      {"pages_not_a_reference", {"<< /Type /Catalog /Pages 7 >>"}, 0},
  };
  for (const Case& c : cases) {
    const fs::path path = vd::test::TestPath(std::string(c.name) + ".pdf");
    vd::test::WriteFile(path, MakePdfFile(c.objects, ""));
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk) << c.name;
    EXPECT_EQ(PdfDocGetPageCount(doc.get()), c.pages) << c.name;
    EXPECT_EQ(doc->file->savedIds.count(), 0) << c.name;
  }
}

// Trees deeper than a walk on the stack could follow: every page is listed
// in order with what it inherits, however deep it lies, and the document
// saves whole.
TEST(Document, ADeepTreeListsEveryPageWithWhatItInherits) {
  for (const int depth : {300, 20000}) {
    SCOPED_TRACE(depth);
    // 1 catalog, 2 the root, 3 a page under the root, 4 the font, then the
    // chain of nodes from 5; node 5 + depth / 2 turns its pages; the page at
    // the bottom, and one page beside the chain's second node.
    const int first = 5;
    // At depth 300 the nodes are 5 to 304, bottom is 305 and beside 306; node 155 carries the
    // rotation.
    const int bottom = first + depth;
    const int beside = bottom + 1;
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R " + std::to_string(first) + " 0 R] /Count 3 /MediaBox [0 0 200 100]"
        " /Resources << /Font << /F1 4 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    for (int n = first; n < bottom; ++n) {
      std::string kids = std::to_string(n + 1) + " 0 R";
      // Node 6 lists 7 before the extra page, so the whole chain below it comes first in the page
      // list. The extra page hangs above the turned node and keeps rotation 0.
      if (n == first + 1) kids += " " + std::to_string(beside) + " 0 R";
      objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 2" +
                        (n == first + depth / 2 ? std::string(" /Rotate 90") : std::string()) + " >>");
    }
    // Neither these pages nor the chain's nodes have a /Parent, so what they inherit can only come
    // from the path walked down to them.
    objects.push_back("<< /Type /Page /MediaBox [0 0 50 60] >>");  // bottom
    objects.push_back("<< /Type /Page >>");                        // beside
    const fs::path path = vd::test::TestPath("deep-" + std::to_string(depth) + ".pdf");
    vd::test::WriteFile(path, MakePdfFile(objects, ""));
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk);
    ASSERT_EQ(PdfDocGetPageCount(doc.get()), 3);
    const auto& pages = doc->catalog->pages;
    EXPECT_FALSE(pages.truncated);
    const std::vector<int32_t> numbers = {pages.items[0]->ref.number, pages.items[1]->ref.number,
                                          pages.items[2]->ref.number};
    EXPECT_EQ(numbers, (std::vector<int32_t>{3, bottom, beside}));
    for (const auto& page : pages.items) EXPECT_EQ(page->resources, "<< /Font << /F1 4 0 R >> >>");
    EXPECT_EQ(pages.items[0]->rotate, 0);
    EXPECT_EQ(pages.items[1]->rotate, 90);
    EXPECT_EQ(pages.items[2]->rotate, 0);
    EXPECT_EQ(pages.items[1]->mediaBoxF, (std::array<float, 4>{0, 0, 50, 60}));
    EXPECT_EQ(pages.items[2]->mediaBoxF, (std::array<float, 4>{0, 0, 200, 100}));
  }
}

// Tells a catalog without a page tree, kPdfNoPageTree, from a tree without pages, kPdfOk with 0.
// The count starts at -1, so the 0 after the first call shows that a failure writes it too.
TEST(Document, PageCountNeedsAPageTree) {
  int32_t count = -1;
  EXPECT_EQ(PdfDocGetPageCount(nullptr, &count), kPdfNoPageTree);
  EXPECT_EQ(count, 0);
  PdfDocument empty;
  EXPECT_EQ(PdfDocGetPageCount(&empty, nullptr), kPdfBadArgument);
  EXPECT_EQ(PdfDocGetPageCount(&empty, &count), kPdfNoPageTree);

  const struct {
    const char* name;
    std::vector<std::string> objects;
    int status;
    int32_t pages;
  } cases[] = {
      {"no_pages_key", {"<< /Type /Catalog >>"}, kPdfNoPageTree, 0},
      {"empty_tree", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, kPdfOk, 0},
      {"two_pages",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"},
       kPdfOk,
       2},
  };
  for (const auto& c : cases) {
    const fs::path path = vd::test::TestPath(std::string(c.name) + ".pdf");
    vd::test::WriteFile(path, MakePdfFile(c.objects, ""));
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk) << c.name;
    EXPECT_EQ(PdfDocGetPageCount(doc.get(), &count), c.status) << c.name;
    EXPECT_EQ(count, c.pages) << c.name;
  }
}

// A damaged file opens with the pages that can be read and says that pages
// may be missing: a kid of the tree that does not load (the tree names more
// pages than it gave), or an update appended after the end that was cut
// short. A whole file, with only white space after its end, says nothing.
TEST(Document, ADamagedFileSaysPagesMayBeMissing) {
  const std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                                         "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>",
                                         "<< /Type /Page /Parent 2 0 R >>"};
  const std::string whole = MakePdfFile(objects, "");
  std::string lostKid = whole;
  const size_t fourth = lostKid.find("4 0 obj");
  ASSERT_NE(fourth, std::string::npos);
  // The replacement has the same length, so all offsets still hold: the table names object 4 at
  // the right place, but no object begins there.
  lostKid.replace(fourth, 7, "4 0 xxx");
  // The lost kid leaves 1 page, not 2: a kid the table names but that does not load ends the list,
  // whereas the one in kid_missing above, which the file does not hold, is passed over. The update
  // that was cut short adds no page and leaves the three of the whole file.
  const struct {
    const char* name;
    std::string bytes;
    int32_t pages;
    bool pagesMissing;
    bool cutShort;
  } cases[] = {
      {"whole", whole + "\r\n \n", 3, false, false},
      {"a kid that does not load", lostKid, 1, true, false},
      {"an update cut short", whole + "6 0 obj\n<< /Type /Page /Par", 3, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = vd::test::TestPath("damaged.pdf");
    vd::test::WriteFile(path, c.bytes);
    // The owner closes the file at the end of each pass, before the next case writes to the same
    // path.
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk);
    int32_t count = -1;
    EXPECT_EQ(PdfDocGetPageCount(doc.get(), &count), kPdfOk);
    EXPECT_EQ(count, c.pages);
    EXPECT_EQ(doc.get()->catalog->pages.pagesMissing, c.pagesMissing);
    EXPECT_EQ(doc.get()->file->cutShort, c.cutShort);
  }
}

TEST(Document, OpenFailures) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  // catalog_missing still opens: /Root then names a /Pages dictionary, and PdfCatalogRead skips
  // /Type without checking its value. As that dictionary has no /Pages key, no tree is read.
  const Case cases[] = {
      {"no_header", "just text\n", kPdfFileNoStructure},
      {"catalog_missing", MakePdfFile({"<< /Type /Pages /Kids [] /Count 0 >>"}, "").replace(0, 0, ""), kPdfOk},
      {"root_not_loadable", [] {
         std::string s = MakePdfFile({"<< /Type /Catalog >>"}, "");
         // Both texts are 11 characters, so the offsets stay right. Object 5 is not in the file,
         // so PdfCatalogRead returns 1 and PdfDocOpen gives kPdfOpenCatalogFailed.
         s.replace(s.find("/Root 1 0 R"), 11, "/Root 5 0 R");
         return s;
       }(), kPdfOpenCatalogFailed},
      {"encrypted", MakePdfFile({"<< /Type /Catalog >>"}, " /Encrypt << /Filter /Standard >>"), kPdfOpenPasswordFailed},
  };
  for (const Case& c : cases) {
    const fs::path path = vd::test::TestPath(std::string(c.name) + ".pdf");
    vd::test::WriteFile(path, c.bytes);
    PdfDocumentOwner doc;
    EXPECT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), c.status) << c.name;
    if (c.status != kPdfOk) {
      EXPECT_EQ(doc->file, nullptr) << c.name;  // discarded
      EXPECT_EQ(doc->catalog, nullptr) << c.name;
    }
  }
  PdfDocument doc;
  EXPECT_EQ(PdfDocOpen(&doc, vd::test::TestPath("missing.pdf").string(), "", true), -97);
  EXPECT_EQ(doc.file, nullptr);  // untouched
}

TEST(TextString, DecodesLiteralHexAndUnicode) {
  struct Case {
    const char* token;
    std::string utf8;
  };
  // Some less obvious rows: \101 and \60 are octal for A and 0, the second ending at the x; D83D
  // DE00 is a surrogate pair and becomes one four-byte character; bytes 80 and A0 are the bullet
  // and the euro sign in PDFDocEncoding; a lone hex digit 4 is filled up to 40, the @ sign; and a
  // string without its closing parenthesis comes back whole, the opening one included.
  const Case cases[] = {
      {"(a\\nb)", "a\nb"},
      {"(tab\\there\\r\\b\\f)", "tab\there\r\b\f"},
      {"(\\101\\60x)", "A0x"},
      {"(nested (paren) ok)", "nested (paren) ok"},
      {"(line\\\ncontinued)", "linecontinued"},
      {"(cr\rlf)", "cr\nlf"},
      {"<48 65 6C6C 6F>", "Hello"},
      {"<FEFF00410042D83DDE00>", "AB\xF0\x9F\x98\x80"},
      {"(\x80\xA0)", "\xE2\x80\xA2\xE2\x82\xAC"},
      {"<4>", "@"},
      {"()", ""},
      {"(unterminated \\", "unterminated \\"},
  };
  for (const Case& c : cases) EXPECT_EQ(PdfTextStringToUtf8(c.token), c.utf8) << c.token;
}

// A stand-in for the security layer: strings and streams are "decrypted" by
// upper-casing, and each call notes which object was current.
std::vector<int32_t> gStringObjects;
std::vector<int32_t> gStreamObjects;
int FakeDecryptString(PdfFile* file, std::string* token) {
  gStringObjects.push_back(file->current.number);
  for (char& c : *token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return kPdfOk;
}
int FakeDecryptStream(PdfFile* file, PdfStream* stream) {
  gStreamObjects.push_back(file->current.number);
  for (int32_t i = 0; i < stream->length; ++i) stream->data[i] = static_cast<uint8_t>(std::toupper(stream->data[i]));
  return kPdfOk;
}
// PdfInfoRead and PdfCatalogRead only compare the handler with null, so the address of a global
// will do; it must not be used as a real handler.
PdfSecHandler* FakeHandler() { return reinterpret_cast<PdfSecHandler*>(&gStringObjects); }
int FakeSecurityOpen(PdfDocument* doc, std::string_view password, bool) {
  if (password == "wrong") return -9005;
  doc->file->security = FakeHandler();
  doc->file->decryptString = FakeDecryptString;
  doc->file->decryptStream = FakeDecryptStream;
  return kPdfOk;
}

// Opens one file three ways: with no security step, with one that refuses, and with one that
// installs the hooks. Objects 4, 5 and 6 are the Info dictionary, the content stream and the
// author string.
TEST(Document, EncryptedFilesGoThroughTheSecurityStep) {
  const fs::path path = vd::test::TestPath("encrypted.pdf");
  vd::test::WriteFile(path, MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 5 0 R >>",
                            "<< /Title (secret) /Author 6 0 R >>", "<< /Length 5 >>\nstream\nhello\nendstream",
                            "(who)"},
                           " /Info 4 0 R /Encrypt << /Filter /Standard >>"));
  PdfDocument plain;
  EXPECT_EQ(PdfDocOpen(&plain, path.string(), "", true), kPdfOpenPasswordFailed);  // no security step given
  PdfDocument refused;
  EXPECT_EQ(PdfDocOpen(&refused, path.string(), "wrong", false, FakeSecurityOpen), -9005);
  EXPECT_EQ(refused.file, nullptr);

  gStringObjects.clear();
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true, FakeSecurityOpen), kPdfOk);
  EXPECT_EQ(PdfDocGetPageCount(doc.get()), 1);
  ASSERT_TRUE(doc->info);
  // /Author comes before /Title in PdfInfoRead's table and is kept in object 6, so the hook runs
  // first with 6 current and then, back in the Info object, with 4. The catalog and the page hold
  // no strings and add no calls.
  EXPECT_EQ(*doc->info->title, "(SECRET)");
  EXPECT_EQ(*doc->info->author, "(WHO)");
  // Each string was decrypted while its own object was current.
  EXPECT_EQ(gStringObjects, (std::vector<int32_t>{6, 4}));
  EXPECT_TRUE(doc->file->encrypt.empty());  // the /Encrypt text is released after the step

  gStreamObjects.clear();
  std::string dict;
  // The object has to stay current until the stream is read, because the hook notes file->current;
  // PdfObjPop then takes it off again.
  ASSERT_EQ(PdfObjLoad(doc->file.get(), 5, &dict), kPdfOk);
  PdfStream stream;
  ASSERT_EQ(PdfStreamRead(&stream, dict, doc->file.get(), true), kPdfOk);
  PdfObjPop(doc->file.get());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.data.get()), 5), "HELLO");
  EXPECT_EQ(gStreamObjects, (std::vector<int32_t>{5}));
}

}  // namespace
}  // namespace folvex
