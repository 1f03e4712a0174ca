// Page operations across documents: files made by the test (by hand and
// with ps2pdf, img2pdf and qpdf) have pages inserted, replaced, deleted and
// added blank; every result is saved in full and as an incremental update
// and checked with qpdf, pdfinfo, qpdf's JSON and pdftoppm.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "folvex/com/page_copy_equal.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_font_builtin.h"
#include "folvex/com/page_ops.h"
#include "folvex/com/page_outline_merge.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/resources/res_readers.h"
#include "platform/clock.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;
using vd::test::PdfStream;

std::string Content(const std::string& text) { return PdfStream("", text); }

// n pages of 200 x 200 sharing one font and one content stream, page 0
// linking to the last page, one bookmark to the last page.
std::string TargetPdf(int n) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                      Content("BT /F1 24 Tf 20 100 Td (Target) Tj ET"), ""};
  const int first = 8;
  const std::string last = std::to_string(first + n - 1) + " 0 R";
  objects[4] = "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] /Dest [" + last + " /Fit] >>";
  objects.push_back("<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>");
  objects.push_back("<< /Title (Last page) /Parent 6 0 R /Dest [" + last + " /Fit] >>");
  std::string kids;
  for (int i = 0; i < n; ++i) {
    kids += std::to_string(first + i) + " 0 R ";
    objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 3 0 R "
                                  ">> >> /Contents 4 0 R") +
                      (i == 0 ? " /Annots [5 0 R]" : "") + " >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
  return vd::test::MakePdfFile(objects);
}

// Two pages of 300 x 100 with hostile parts: a lying /Count, a form XObject
// that names itself in its resources, a widget whose field chain is a
// cycle, a bookmark whose /Next names itself and a dangling reference.
std::string HostileSourcePdf() {
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 12 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 7 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 6 0 R >> /XObject << /X1 8 0 R "
      ">> >> /Contents 7 0 R /Annots [9 0 R] /Dangling 99 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 6 0 R >> /XObject << /X1 8 0 R "
      ">> >> /Contents 7 0 R >>",
      "null",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
      Content("q 2 0 0 2 0 0 cm /X1 Do Q BT /F1 30 Tf 40 40 Td (Source) Tj ET"),
      PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /X1 8 0 R >> >>",
                "0 0 1 rg 0 0 10 10 re f"),
      "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [200 10 290 40] /Parent 10 0 R /P 3 0 R >>",
      "<< /T (a) /Parent 11 0 R /Kids [9 0 R] >>",
      "<< /T (b) /Parent 10 0 R >>",
      "<< /Type /Outlines /First 13 0 R /Last 13 0 R /Count 1 >>",
      "<< /Title (Second source page) /Parent 12 0 R /Dest [4 0 R /Fit] /Next 13 0 R >>",
  });
}

struct Opened {
  PdfDocumentOwner doc;
  int status = 0;
};

void Open(const fs::path& path, Opened* out, const std::string& password = "") {
  out->status = PdfDocOpen(out->doc.get(), path.string(), password, password.empty(), &PdfSecDocumentOpen);
  if (out->status == 0) PdfResInstallReaders(out->doc.get());
}

int32_t Pages(Opened& o) { return static_cast<int32_t>(o.doc->catalog->pages.items.size()); }

void ExpectQpdfClean(const fs::path& path, const std::string& password = "") {
  std::vector<std::string> args = {"qpdf", "--check"};
  if (!password.empty()) args.push_back("--password=" + password);
  args.push_back(path.string());
  const auto run = vd::test::RunTool(args);
  EXPECT_EQ(run.exit_code, 0) << path << "\n" << run.out << run.err;
}

int PdfinfoPages(const fs::path& path, const std::string& password = "") {
  std::vector<std::string> args = {"pdfinfo"};
  if (!password.empty()) args.insert(args.end(), {"-upw", password});
  args.push_back(path.string());
  const auto run = vd::test::RunTool(args);
  const size_t at = run.out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(run.out.substr(at + 6));
}

// One page rendered by pdftoppm as PPM bytes.
std::string Render(const fs::path& path, int page, const std::string& password = "") {
  std::vector<std::string> args = {"pdftoppm", "-r", "36", "-f", std::to_string(page), "-l", std::to_string(page)};
  if (!password.empty()) args.insert(args.end(), {"-upw", password});
  args.push_back(path.string());
  vd::test::ToolOptions options;
  const fs::path out = vd::test::TestPath("render-" + std::to_string(page) + ".ppm");
  options.stdout_file = out;
  vd::test::RunTool(args, options);
  return vd::test::ReadFile(out);
}

// The 1-based pages qpdf's JSON gives for every outline item, in order.
std::string OutlinePages(const fs::path& path) {
  const auto run = vd::test::RunTool({"qpdf", "--json", "--json-key=outlines", path.string()});
  std::string pages;
  for (size_t at = run.out.find("\"destpageposfrom1\":"); at != std::string::npos;
       at = run.out.find("\"destpageposfrom1\":", at + 1)) {
    size_t v = at + 19;
    while (v < run.out.size() && run.out[v] == ' ') ++v;
    pages += run.out.substr(v, run.out.find_first_of(",\n}", v) - v) + " ";
  }
  return pages;
}

std::vector<std::string> OutlineTitles(const fs::path& path) {
  const auto run = vd::test::RunTool({"qpdf", "--json", "--json-key=outlines", path.string()});
  std::vector<std::string> titles;
  for (size_t at = run.out.find("\"title\":"); at != std::string::npos; at = run.out.find("\"title\":", at + 1)) {
    const size_t q = run.out.find('"', at + 8);
    titles.push_back(run.out.substr(q + 1, run.out.find('"', q + 1) - q - 1));
  }
  return titles;
}

struct Files {
  fs::path target, source;
};

Files Write(const std::string& name, const std::string& target, const std::string& source) {
  const fs::path dir = vd::test::FreshFolder(name);
  Files f{dir / "target.pdf", dir / "source.pdf"};
  vd::test::WriteFile(f.target, target);
  vd::test::WriteFile(f.source, source);
  return f;
}

// ---- the merge table ---------------------------------------------------------

struct MergeRow {
  const char* what;
  int32_t after, start, count;
  int expectedPages;
};

TEST(PageOps, InsertedPagesSurviveBothSavesAndRenderLikeTheirSource) {
  const MergeRow rows[] = {
      {"before the first page", -1, 0, 2, 5},
      {"in the middle", 0, 1, 1, 4},
      {"after the last page", 2, 0, 2, 5},
  };
  for (const MergeRow& row : rows) {
    SCOPED_TRACE(row.what);
    for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
      const Files f = Write(std::string("insert-") + std::to_string(flags), TargetPdf(3), HostileSourcePdf());
      Opened target, source;
      Open(f.target, &target);
      Open(f.source, &source);
      ASSERT_EQ(target.status, 0);
      ASSERT_EQ(source.status, 0);
      ASSERT_EQ(PdfDocInsertPages(target.doc.get(), row.after, source.doc.get(), row.start, row.count, false), 0);
      EXPECT_EQ(Pages(target), row.expectedPages);
      const fs::path out = flags == kPdfSaveFull ? f.target.parent_path() / "out.pdf" : f.target;
      ASSERT_EQ(PdfDocSave(target.doc.get(), out.string(), flags), 0);
      ExpectQpdfClean(out);
      EXPECT_EQ(PdfinfoPages(out), row.expectedPages);
      for (int32_t i = 0; i < row.count; ++i) {
        EXPECT_TRUE(Render(out, row.after + 2 + i) == Render(f.source, row.start + 1 + i)) << "copy " << i;
      }
      // The target's own link and bookmark still lead to its last page.
      EXPECT_EQ(OutlinePages(out), std::to_string(row.after >= 2 ? 3 : row.expectedPages) + " ");
      // The font and form both copied pages use are copied once.
      const std::string written = vd::test::ReadFile(out);
      size_t fonts = 0;
      for (size_t at = written.find("/BaseFont /Courier"); at != std::string::npos;
           at = written.find("/BaseFont /Courier", at + 1)) {
        ++fonts;
      }
      EXPECT_EQ(fonts, 1u);
    }
  }
}

TEST(PageOps, ReplacedPagesKeepTheirPlaceAndWhatPointedAtThem) {
  const Files f = Write("replace", TargetPdf(3), HostileSourcePdf());
  Opened target, source;
  Open(f.target, &target);
  Open(f.source, &source);
  PdfPageOpResult result;
  const PdfPage* old = target.doc->catalog->pages.items[2].get();
  ASSERT_EQ(PdfDocReplacePages(target.doc.get(), 2, source.doc.get(), 0, 1, false, &result), 0);
  ASSERT_EQ(result.detached.size(), 1u);
  EXPECT_EQ(result.detached[0].get(), old);
  EXPECT_EQ(Pages(target), 3);
  ASSERT_EQ(PdfDocSave(target.doc.get(), f.target.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(f.target);
  EXPECT_TRUE(Render(f.target, 3) == Render(f.source, 1));
  // The bookmark to the old last page leads to its replacement.
  EXPECT_EQ(OutlinePages(f.target), "3 ");
}

TEST(PageOps, DeletionMovesBookmarksAndDropsThoseToDeletedPages) {
  const Files f = Write("delete", TargetPdf(10), HostileSourcePdf());
  Opened target;
  Open(f.target, &target);
  PdfPageOpResult result;
  ASSERT_EQ(PdfDocDeletePages(target.doc.get(), 3, 5, &result), 0);
  EXPECT_EQ(result.detached.size(), 3u);
  EXPECT_EQ(Pages(target), 7);
  const fs::path out = f.target.parent_path() / "out.pdf";
  ASSERT_EQ(PdfDocSave(target.doc.get(), out.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(out);
  EXPECT_EQ(PdfinfoPages(out), 7);
  EXPECT_EQ(OutlinePages(out), "7 ");  // was page 10
  ASSERT_EQ(PdfDocDeletePages(target.doc.get(), 6, 6, &result), 0);
  ASSERT_EQ(PdfDocSave(target.doc.get(), out.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(out);
  EXPECT_EQ(PdfinfoPages(out), 6);
  EXPECT_EQ(OutlinePages(out), "null ");
}

struct StatusRow {
  const char* what;
  int32_t a, b;
  int status;
};

TEST(PageOps, RangeChecksRefuseBeforeAnythingChanges) {
  const Files f = Write("ranges", TargetPdf(3), HostileSourcePdf());
  Opened target, source;
  Open(f.target, &target);
  Open(f.source, &source);
  const StatusRow deletes[] = {{"every page", 0, 2, kPdfDeleteEveryPage}, {"past the end", 1, 3, kPdfDeleteBadIndex},
                               {"negative", -1, 1, kPdfDeleteBadIndex},   {"backwards", 2, 1, kPdfDeleteBadOrder}};
  for (const StatusRow& row : deletes) {
    PdfPageOpResult result;
    EXPECT_EQ(PdfDocDeletePages(target.doc.get(), row.a, row.b, &result), row.status) << row.what;
  }
  const StatusRow inserts[] = {{"after below -1", -2, 0, kPdfInsertBadNumbers},
                               {"after the count", 3, 0, kPdfInsertPastEnd},
                               {"source run past its end", 0, 1, kPdfInsertSourceRange}};
  for (const StatusRow& row : inserts) {
    EXPECT_EQ(PdfDocInsertPages(target.doc.get(), row.a, source.doc.get(), row.b, 2, false), row.status) << row.what;
  }
  const StatusRow blanks[] = {{"before -1", -2, 100, kPdfInsertBadNumbers},
                              {"zero width", 0, 0, kPdfBlankBadSize},
                              {"past the end", 3, 100, kPdfInsertPastEnd}};
  for (const StatusRow& row : blanks) {
    EXPECT_EQ(PdfDocInsertWhitePage(target.doc.get(), row.a, row.b, 100), row.status) << row.what;
  }
  PdfPageOpResult result;
  EXPECT_EQ(PdfDocReplacePages(target.doc.get(), 2, source.doc.get(), 0, 2, false, &result), kPdfReplacePastEnd);
  EXPECT_EQ(PdfDocReplacePages(target.doc.get(), 0, source.doc.get(), 1, 2, false, &result), kPdfReplaceSourceRange);
  EXPECT_EQ(PdfDocReplacePages(target.doc.get(), 0, source.doc.get(), 0, 0, false, &result), kPdfReplaceBadCount);
  EXPECT_EQ(Pages(target), 3);
}

TEST(PageOps, BlankPagesGoFirstOrLastWithTheirSize) {
  const Files f = Write("blank", TargetPdf(2), HostileSourcePdf());
  Opened target;
  Open(f.target, &target);
  ASSERT_EQ(PdfDocInsertWhitePage(target.doc.get(), -1, 612, 792), 0);
  ASSERT_EQ(PdfDocInsertWhitePage(target.doc.get(), 2, 100, 50), 0);
  ASSERT_EQ(PdfDocSave(target.doc.get(), f.target.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(f.target);
  const auto info = vd::test::RunTool({"pdfinfo", "-f", "1", "-l", "4", f.target.string()}).out;
  EXPECT_NE(info.find("Page    1 size:  612 x 792"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    4 size:  100 x 50"), std::string::npos) << info;
}

// A failure anywhere in the copy leaves the target as it was: its next
// save is byte for byte the save of the untouched document.
TEST(PageOps, AFailureMidCopyLeavesTheTargetsNextSaveUnchanged) {
  vd::platform::LocalTime at;
  at.year = 2026;
  at.month = 3;
  at.day = 4;
  const vd::platform::FixedClock clock(at);
  auto saveOf = [&](const std::string& name, int64_t failAt, int* status, bool overlay = false) {
    const Files f = Write(name, TargetPdf(3), HostileSourcePdf());
    Opened target, source;
    Open(f.target, &target);
    Open(f.source, &source);
    target.doc->clock = &clock;
    if (failAt >= 0) {
      PdfCopyFaults faults;
      faults.failAtObject = failAt;
      *status = overlay ? PdfDocOverlayPages(target.doc.get(), 0, 2, source.doc.get(), 0, 1, faults)
                        : PdfDocInsertPages(target.doc.get(), 0, source.doc.get(), 0, 2, true, faults);
    }
    const fs::path out = f.target.parent_path() / "out.pdf";
    EXPECT_EQ(PdfDocSave(target.doc.get(), f.target.string(), kPdfSaveIncremental), 0);
    EXPECT_EQ(PdfDocSave(target.doc.get(), out.string(), kPdfSaveFull), 0);
    return vd::test::ReadFile(f.target) + vd::test::ReadFile(out);
  };
  int ignored = 0;
  const std::string untouched = saveOf("untouched", -1, &ignored);
  for (const int64_t failAt : {1, 2, 3, 5, 8}) {
    int status = 0;
    EXPECT_EQ(saveOf("failed-" + std::to_string(failAt), failAt, &status), untouched) << failAt;
    EXPECT_EQ(status, kPdfNoMemory) << failAt;
  }
  for (const int64_t failAt : {1, 2, 4}) {
    int status = 0;
    EXPECT_EQ(saveOf("overlay-failed-" + std::to_string(failAt), failAt, &status, true), untouched) << failAt;
    EXPECT_EQ(status, kPdfNoMemory) << failAt;
  }
}

TEST(PageOps, BookmarksComeAlongUnderTheSourceFileName) {
  const Files f = Write("bookmarks", TargetPdf(3), HostileSourcePdf());
  Opened target, source;
  Open(f.target, &target);
  Open(f.source, &source);
  ASSERT_EQ(PdfDocInsertPages(target.doc.get(), 2, source.doc.get(), 0, 2, true), 0);
  const fs::path out = f.target.parent_path() / "out.pdf";
  ASSERT_EQ(PdfDocSave(target.doc.get(), out.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(out);
  // qpdf's JSON names an item's kids before its title.
  const std::vector<std::string> expected = {"Last page", "Second source page", "source.pdf"};
  EXPECT_EQ(OutlineTitles(out), expected);
  // The target's bookmark, the new item (no destination) and the copied one
  // leading to the copy of source page 2.
  EXPECT_EQ(OutlinePages(out), "3 null 5 ");
  ASSERT_EQ(PdfDocInsertPages(target.doc.get(), -1, source.doc.get(), 1, 1, true), 0);
  ASSERT_EQ(PdfDocSave(target.doc.get(), out.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(out);
  const std::vector<std::string> twice = {"Last page", "Second source page", "source.pdf", "Second source page",
                                          "source.pdf"};
  EXPECT_EQ(OutlineTitles(out), twice);
  EXPECT_EQ(OutlinePages(out), "4 null 6 null 1 ");
}

TEST(PageOps, TheNewBookmarkTitleIsEscapedAndTakesTheFileName) {
  const struct {
    const char* path;
    const char* title;
  } rows[] = {{"/scans/new.pdf", "(new.pdf)"}, {"plain.pdf", "(plain.pdf)"}, {"/a/b(1).pdf", "(b\\(1\\).pdf)"},
              {"/x/back\\slash).pdf", "(back\\\\slash\\).pdf)"}};
  for (const auto& row : rows) EXPECT_EQ(PdfOutlineMergeTitle(row.path), row.title) << row.path;
}

TEST(PageOps, EncryptedSourcesAreRefusedAndTargetsFollowTheirPermissions) {
  const Files f = Write("encrypted", TargetPdf(3), HostileSourcePdf());
  const fs::path locked = f.target.parent_path() / "locked.pdf";
  const fs::path lockedSource = f.target.parent_path() / "locked-source.pdf";
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--modify=none", "--assemble=n",
                                        "--", f.target.string(), locked.string()}));
  ASSERT_TRUE(vd::test::RunToolChecked(
      {"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--", f.source.string(), lockedSource.string()}));
  Opened source, encryptedSource;
  Open(f.source, &source);
  Open(lockedSource, &encryptedSource);
  ASSERT_EQ(encryptedSource.status, 0);
  {
    Opened target;
    Open(f.target, &target);
    EXPECT_EQ(PdfDocInsertPages(target.doc.get(), 0, encryptedSource.doc.get(), 0, 1, false), kPdfNotPermitted);
  }
  {
    Opened asUser;
    Open(locked, &asUser, "user");
    ASSERT_EQ(asUser.status, 0);
    EXPECT_EQ(PdfDocInsertPages(asUser.doc.get(), 0, source.doc.get(), 0, 1, false), kPdfNotPermitted);
    PdfPageOpResult result;
    EXPECT_EQ(PdfDocDeletePages(asUser.doc.get(), 0, 0, &result), kPdfNotPermitted);
  }
  Opened asOwner;
  Open(locked, &asOwner, "owner");
  ASSERT_EQ(asOwner.status, 0);
  ASSERT_EQ(PdfDocInsertPages(asOwner.doc.get(), 0, source.doc.get(), 0, 2, false), 0);
  ASSERT_EQ(PdfDocSave(asOwner.doc.get(), locked.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(locked, "owner");
  EXPECT_EQ(PdfinfoPages(locked, "user"), 5);
  EXPECT_TRUE(Render(locked, 2, "user") == Render(f.source, 1));
}

}  // namespace
}  // namespace folvex
namespace folvex {
namespace {
// After a full save the document reads its new file: what its catalog kept
// as read must name the objects there, or the next save loses them.
TEST(PageOps, ASecondFullSaveKeepsTheCatalogsOutline) {
  const Files f = Write("probe", TargetPdf(3), HostileSourcePdf());
  Opened target;
  Open(f.target, &target);
  const fs::path out = f.target.parent_path() / "out.pdf";
  const fs::path out2 = f.target.parent_path() / "out2.pdf";
  ASSERT_EQ(PdfDocSave(target.doc.get(), out.string(), kPdfSaveFull), 0);
  ASSERT_EQ(PdfDocSave(target.doc.get(), out2.string(), kPdfSaveFull), 0);
  EXPECT_EQ(OutlinePages(out), "3 ");
  EXPECT_EQ(OutlinePages(out2), "3 ");
  ExpectQpdfClean(out2);
}
}
}

namespace folvex {
namespace {

// Three pages from ps2pdf with bookmarks to each page, a link on page 1 to
// page 3, a named destination on page 2 and a second link on page 1 to it.
fs::path Ps2PdfFile(const fs::path& dir) {
  const fs::path ps = dir / "marks.ps";
  vd::test::WriteFile(ps,
                      "%!PS\n/Helvetica findfont 40 scalefont setfont\n"
                      "[/Title (One) /Page 1 /View [/Fit] /OUT pdfmark\n"
                      "[/Title (Two) /Page 2 /View [/Fit] /OUT pdfmark\n"
                      "[/Title (Three) /Page 3 /View [/Fit] /OUT pdfmark\n"
                      "[/Dest /There /Page 2 /View [/Fit] /DEST pdfmark\n"
                      "[/Rect [50 50 300 300] /Page 3 /View [/Fit] /Subtype /Link /ANN pdfmark\n"
                      "[/Rect [50 350 300 400] /Dest /There /Subtype /Link /ANN pdfmark\n"
                      "72 500 moveto (Page one) show showpage\n"
                      "72 500 moveto (Page two) show showpage\n"
                      "72 500 moveto (Page three) show showpage\n");
  const fs::path pdf = dir / "marks.pdf";
  vd::test::RunToolChecked({"ps2pdf", ps.string(), pdf.string()});
  return pdf;
}

fs::path Img2PdfFile(const fs::path& dir) {
  const fs::path png = dir / "scan.png";
  vd::test::RunToolChecked({"convert", "-size", "96x64", "gradient:red-blue", png.string()});
  const fs::path pdf = dir / "scan.pdf";
  vd::test::RunToolChecked({"img2pdf", png.string(), "-o", pdf.string()});
  return pdf;
}

fs::path QpdfRewrite(const fs::path& in, const std::string& option, const std::string& name) {
  const fs::path out = in.parent_path() / name;
  vd::test::RunToolChecked({"qpdf", option, in.string(), out.string()});
  return out;
}

// Lays the source's first page over the target's pages 1 to lastDest + 1,
// saves (in place when incremental, else to out.pdf beside it), checks the
// result with qpdf and gives its path.
fs::path OverlayFirstSourcePageAndSave(const Files& f, int32_t lastDest, int32_t flags) {
  Opened target, source;
  Open(f.target, &target);
  Open(f.source, &source);
  EXPECT_EQ(PdfDocOverlayPages(target.doc.get(), 0, lastDest, source.doc.get(), 0, 0), 0);
  const fs::path out = flags == kPdfSaveFull ? f.target.parent_path() / "out.pdf" : f.target;
  EXPECT_EQ(PdfDocSave(target.doc.get(), out.string(), flags), 0);
  ExpectQpdfClean(out);
  return out;
}

// Lays the source's first page over pages 1 to 3 of a three-page target,
// saved once in full and once as an incremental update; the saved files.
std::vector<fs::path> OverlayOverThreePages(const std::string& name, const std::string& source) {
  std::vector<fs::path> saved;
  for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
    const Files f = Write(name + "-" + std::to_string(flags), TargetPdf(3), source);
    saved.push_back(OverlayFirstSourcePageAndSave(f, 2, flags));
  }
  return saved;
}

// What a few lines of Python print about the file, given qpdf's JSON of it:
// d is the whole JSON, o its objects, val(r) resolves a reference, root is
// the catalog and page(n) the n-th page's dictionary (1-based).
std::string QpdfQuery(const fs::path& path, const std::string& lines, const std::string& arg = "0") {
  const fs::path file = path.parent_path() / (path.stem().string() + "-query.json");
  vd::test::WriteFile(file, vd::test::RunTool({"qpdf", "--json", path.string()}).out);
  const std::string prologue =
      "import json,sys\n"
      "d=json.load(open(sys.argv[1]))\n"
      "o=d['qpdf'][1]\n"
      "val=lambda r: o['obj:'+r]['value'] if isinstance(r,str) and ('obj:'+r) in o else r\n"
      "root=val(o['trailer']['value']['/Root'])\n"
      "pages=[p['object'] for p in d['pages']]\n"
      "page=lambda n: val(pages[n-1])\n"
      "arg=int(sys.argv[2])\n";
  return vd::test::RunTool({"python3", "-c", prologue + lines, file.string(), arg}).out;
}

// The 1-based page a page's first link leads to, through qpdf's JSON of
// every object.
int LinkTarget(const fs::path& path, int page) {
  const std::string out = QpdfQuery(path,
                                    "v=val(val(page(arg)['/Annots'])[0])\n"
                                    "act=val(v.get('/A')) or {}\n"
                                    "dest=val(v.get('/Dest') or act.get('/D'))\n"
                                    "print(pages.index(dest[0])+1 if dest and dest[0] in pages else 0)\n",
                                    std::to_string(page));
  return out.empty() ? -1 : std::stoi(out);
}

// The 1-based page the link on a page that names a destination leads to,
// through the /Dests name tree (0: none), and whether the tree's keys are
// in order and unique.
std::string NamedLinkTarget(const fs::path& path, int page) {
  return QpdfQuery(path,
                   "def entries(n):\n"
                   "  n=val(n); out=list(n.get('/Names',[]))\n"
                   "  for k in n.get('/Kids',[]): out+=entries(k)\n"
                   "  return out\n"
                   "e=entries(val(root.get('/Names',{})).get('/Dests',{}))\n"
                   "keys=e[0::2]; m=dict(zip(keys,e[1::2]))\n"
                   "named=[val(a) for a in val(page(arg).get('/Annots',[])) if isinstance(val(a).get('/Dest'),str)]\n"
                   "d=val(m.get(named[0]['/Dest'])) if named else None\n"
                   "d=val(d['/D']) if isinstance(d,dict) else d\n"
                   "print(pages.index(d[0])+1 if d and d[0] in pages else 0, keys==sorted(set(keys)))\n",
                   std::to_string(page));
}

TEST(PageOps, FilesFromOtherToolsMergeWithTheirLinksAndBookmarks) {
  const fs::path dir = vd::test::FreshFolder("tools");
  const fs::path marks = Ps2PdfFile(dir);
  const fs::path scan = Img2PdfFile(dir);
  const fs::path objstm = QpdfRewrite(marks, "--object-streams=generate", "objstm.pdf");
  const fs::path linear = QpdfRewrite(marks, "--linearize", "linear.pdf");
  const struct {
    const char* what;
    fs::path source;
    int pages;
    int linkPage;
  } rows[] = {{"ps2pdf pdfmark", marks, 3, 1},
              {"img2pdf scan", scan, 1, 0},
              {"qpdf object streams", objstm, 3, 1},
              {"qpdf linearized", linear, 3, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const fs::path& targetFile : {marks, objstm}) {
      for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
        const fs::path work = vd::test::FreshFolder("tools-run");
        const fs::path target = work / "target.pdf";
        fs::copy_file(targetFile, target);
        Opened t, s;
        Open(target, &t);
        Open(row.source, &s);
        ASSERT_EQ(t.status, 0);
        ASSERT_EQ(s.status, 0);
        ASSERT_EQ(PdfDocInsertPages(t.doc.get(), 0, s.doc.get(), 0, row.pages, true), 0);
        const fs::path out = flags == kPdfSaveFull ? work / "out.pdf" : target;
        ASSERT_EQ(PdfDocSave(t.doc.get(), out.string(), flags), 0);
        ExpectQpdfClean(out);
        EXPECT_EQ(PdfinfoPages(out), 3 + row.pages);
        for (int i = 1; i <= row.pages; ++i) {
          EXPECT_TRUE(Render(out, 1 + i) == Render(row.source, i)) << i;
        }
        // The target's own link still leads to its page 3 (now 3 + pages);
        // the copied link to the copy of the source's page 3.
        EXPECT_EQ(LinkTarget(out, 1), 3 + row.pages);
        if (row.linkPage > 0) {
          EXPECT_EQ(LinkTarget(out, 1 + row.linkPage), 4);
          // Both files name a destination "There": the target's still
          // leads to its own page 2, the copied link to the copy of the
          // source's page 2.
          EXPECT_EQ(NamedLinkTarget(out, 1), std::to_string(2 + row.pages) + " True\n");
          EXPECT_EQ(NamedLinkTarget(out, 2), "3 True\n");
        }
        const std::vector<std::string> titles = OutlineTitles(out);
        // A source without bookmarks brings no bookmark item.
        EXPECT_EQ(titles.size(), row.linkPage > 0 ? 7u : 3u);
      }
    }
  }
  // A target without named destinations gets the source's.
  const fs::path plain = dir / "plain.pdf";
  vd::test::WriteFile(plain, TargetPdf(3));
  Opened t, s;
  Open(plain, &t);
  Open(marks, &s);
  ASSERT_EQ(PdfDocInsertPages(t.doc.get(), 0, s.doc.get(), 0, 3, true), 0);
  ASSERT_EQ(PdfDocSave(t.doc.get(), plain.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(plain);
  EXPECT_EQ(NamedLinkTarget(plain, 2), "3 True\n");
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// A one-page file with a form: a text field (a widget of its own) named
// name with value, and a check box "Box" whose widget hangs under a parent field.
std::string FormPdf(const std::string& name, const std::string& value,
                    const std::string& dr = "<< /Font << /Helv 7 0 R >> >>", const std::string& box = "",
                    const std::string& form = " /DA (/Helv 0 Tf 0 g)") {
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R]" + form + " /DR " + dr + " >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /V (" + value +
          ") /Rect [10 10 200 40] /P 3 0 R >>",
      "<< /FT /Btn /T (Box) /Kids [6 0 R]" + box + " >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [10 50 30 70] /P 3 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
  });
}

// Fully qualified names of the fields qpdf's JSON lists, in order.
std::vector<std::string> FieldNames(const fs::path& path) {
  const auto run = vd::test::RunTool({"qpdf", "--json", "--json-key=acroform", path.string()});
  std::vector<std::string> names;
  for (size_t at = run.out.find("\"fullname\":"); at != std::string::npos; at = run.out.find("\"fullname\":", at + 1)) {
    const size_t q = run.out.find('"', at + 11);
    names.push_back(run.out.substr(q + 1, run.out.find('"', q + 1) - q - 1));
  }
  return names;
}

// The partial names of the form's top-level fields, through qpdf's JSON.
std::string TopFields(const fs::path& path) {
  return QpdfQuery(path, "print(' '.join(val(f).get('/T','-') for f in val(val(root['/AcroForm'])['/Fields'])))\n");
}

// The source's first page goes in after the target's first; the target is
// saved (in place when incremental, else to out.pdf beside it) and checked
// with qpdf. The saved file.
fs::path InsertFirstPageAndSave(const Files& f, int32_t flags = kPdfSaveIncremental) {
  Opened target, source;
  Open(f.target, &target);
  Open(f.source, &source);
  EXPECT_EQ(PdfDocInsertPages(target.doc.get(), 0, source.doc.get(), 0, 1, false), 0);
  const fs::path out = flags == kPdfSaveFull ? f.target.parent_path() / "out.pdf" : f.target;
  EXPECT_EQ(PdfDocSave(target.doc.get(), out.string(), flags), 0);
  ExpectQpdfClean(out);
  return out;
}

// The font names a form's /DR defines, through qpdf's JSON.
std::string FormFonts(const fs::path& path) {
  return QpdfQuery(path,
                   "dr=val(val(val(root['/AcroForm']).get('/DR',{})).get('/Font',{}))\n"
                   "print(' '.join(sorted(k+'='+val(v).get('/BaseFont','?') for k,v in dr.items())))\n");
}

TEST(PageOps, CopiedFieldsBringTheFontsTheirAppearancesName) {
  std::string source = FormPdf("Other", "Source");
  // The source's form calls Courier /Cour and Helvetica /Helv as the target does.
  const std::string from = "/DR << /Font << /Helv 7 0 R >> >>";
  source.replace(source.find(from), from.size(), "/DR << /Font << /Helv 7 0 R /Cour 8 0 R >> >>");
  const Files f = Write("form-fonts", FormPdf("Name", "Target"), source);
  {
    // Offsets changed: let qpdf write the source again.
    const fs::path fixed = f.source.parent_path() / "fixed.pdf";
    vd::test::RunTool({"qpdf", f.source.string(), fixed.string()});
    fs::rename(fixed, f.source);
  }
  InsertFirstPageAndSave(f);
  EXPECT_EQ(FormFonts(f.target), "/Cour=/Courier /Helv=/Helvetica\n");
}

// The names a form's /DR defines, kind by kind, through qpdf's JSON.
std::string FormResources(const fs::path& path) {
  return QpdfQuery(path,
                   "dr=val(val(root['/AcroForm']).get('/DR',{}))\n"
                   "print(' '.join(k+':'+','.join(sorted(val(v).keys())) for k,v in sorted(dr.items())))\n");
}

// The other tables of the source's /DR come along too, each name the target
// lacks; the target keeps what its own names stand for, and a font equal
// to the target's (Helvetica, which the source calls /Hv) is not copied again.
TEST(PageOps, CopiedFieldsBringTheFormsOtherDefaultResources) {
  const Files f = Write("form-resources",
                        FormPdf("Name", "Target", "<< /Font << /Helv 7 0 R >> /ColorSpace << /CS0 /DeviceGray >> >>"),
                        FormPdf("Other", "Source",
                                "<< /Font << /Hv 7 0 R /Cour 8 0 R >> /ColorSpace << /CS0 /DeviceCMYK /CS1 "
                                "/DeviceRGB >> /ExtGState << /GS1 << /CA 0.5 >> >> >>"));
  Opened t, src;
  Open(f.target, &t);
  Open(f.source, &src);
  ASSERT_EQ(PdfDocInsertPages(t.doc.get(), 0, src.doc.get(), 0, 1, false), 0);
  const fs::path out = f.target.parent_path() / "out.pdf";
  ASSERT_EQ(PdfDocSave(t.doc.get(), out.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(out);
  EXPECT_EQ(FormResources(out), "/ColorSpace:/CS0,/CS1 /ExtGState:/GS1 /Font:/Cour,/Helv,/Hv\n");
  EXPECT_EQ(QpdfQuery(out, "print(val(val(val(root['/AcroForm'])['/DR'])['/ColorSpace'])['/CS0'])\n"), "/DeviceGray\n");
  const std::string written = vd::test::ReadFile(out);
  size_t helvetica = 0;
  for (size_t at = written.find("/Helvetica"); at != std::string::npos; at = written.find("/Helvetica", at + 1)) {
    ++helvetica;
  }
  EXPECT_EQ(helvetica, 1u);
}

TEST(PageOps, CopiedFieldsJoinTheTargetsForm) {
  const Files f = Write("forms", FormPdf("Name", "Target"), FormPdf("Other", "Source"));
  const fs::path plain = f.target.parent_path() / "plain.pdf";
  vd::test::WriteFile(plain, TargetPdf(2));
  for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
    const fs::path out = InsertFirstPageAndSave(f, flags);
    // One entry per widget; "Box" is the same field on both sides: one
    // top-level field holds both widgets.
    const std::vector<std::string> expected = {"Name", "Box", "Other", "Box"};
    EXPECT_EQ(FieldNames(out), expected);
    EXPECT_EQ(TopFields(out), "u:Name u:Box u:Other\n");
  }
  // A target without a form gets one, from the source's.
  Opened target, source;
  Open(plain, &target);
  Open(f.source, &source);
  ASSERT_EQ(PdfDocInsertPages(target.doc.get(), 1, source.doc.get(), 0, 1, false), 0);
  ASSERT_EQ(PdfDocSave(target.doc.get(), plain.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(plain);
  const std::vector<std::string> expected = {"Other", "Box"};
  EXPECT_EQ(FieldNames(plain), expected);
}

// The copied "Box" joins the target's when it is the same field in every
// property (the numbers of its appearance characteristics to within
// 0.0001); one that differs in its alignment or appearance becomes,
// with the target's, a kid of a new "Box" instead.
TEST(PageOps, FieldsJoinOnlyWhenEveryPropertyIsTheSame) {
  const struct {
    const char* what;
    std::string target, source;
    const char* kids;
  } rows[] = {
      {"the same field", "", "", "widgets\n"},
      {"another alignment", " /Q 0", " /Q 1", "fields\n"},
      {"another appearance text", " /DA (/Helv 10 Tf 0 g)", " /DA (/Helv 12 Tf 0 g)", "fields\n"},
      {"appearance colours alike to 0.0001", " /MK << /BG [1 1 1] >>", " /MK << /BG [1 1 0.99995] >>", "widgets\n"},
      {"other appearance colours", " /MK << /BG [1 1 1] >>", " /MK << /BG [1 1 0.999] >>", "fields\n"},
      {"border widths alike to 0.0001", " /BS << /W 1 >>", " /BS << /W 1.00004 >>", "widgets\n"},
      {"other border widths", " /BS << /W 1 >>", " /BS << /W 2 >>", "fields\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string dr = "<< /Font << /Helv 7 0 R >> >>";
    const Files f = Write("join", FormPdf("Name", "Target", dr, row.target), FormPdf("Other", "Source", dr, row.source));
    InsertFirstPageAndSave(f);
    EXPECT_EQ(QpdfQuery(f.target,
                        "box=[val(x) for x in val(val(root['/AcroForm'])['/Fields']) if val(x).get('/T')=='u:Box'][0]\n"
                        "print('fields' if all('/Kids' in val(k) for k in val(box['/Kids'])) else 'widgets')\n"),
              row.kids);
  }
}

// Copied fields that took their appearance text from the source's form
// keep it as their own; the target's form and fields keep theirs, and the
// target is asked to make appearances when the source was.
TEST(PageOps, CopiedFieldsKeepTheAppearanceTextOfTheirForm) {
  const std::string dr = "<< /Font << /Helv 7 0 R >> >>";
  const Files f = Write("form-da", FormPdf("Name", "Target"),
                        FormPdf("Other", "Source", dr, "", " /DA (/Cour 9 Tf 1 0 0 rg) /NeedAppearances true"));
  for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
    const fs::path out = InsertFirstPageAndSave(f, flags);
    EXPECT_EQ(QpdfQuery(out,
                        "form=val(root['/AcroForm'])\n"
                        "fs={val(x).get('/T'):val(x) for x in val(form['/Fields'])}\n"
                        "print(form.get('/DA'), form.get('/NeedAppearances'), fs['u:Other'].get('/DA'), "
                        "fs['u:Name'].get('/DA'))\n"),
              "u:/Helv 0 Tf 0 g True u:/Cour 9 Tf 1 0 0 rg None\n")
        << flags;
  }
}

// Two text fields of one name but other values become kids of one new
// field of that name; each widget loses its own name.
TEST(PageOps, SameNamedFieldsBecomeKidsOfOneField) {
  const Files f = Write("same-named", FormPdf("Name", "Target"), FormPdf("Name", "Source"));
  InsertFirstPageAndSave(f);
  const std::vector<std::string> expected = {"Name", "Box", "Name", "Box"};
  EXPECT_EQ(FieldNames(f.target), expected);
  EXPECT_EQ(TopFields(f.target), "u:Name u:Box\n");
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

std::string OnePage(const std::string& font, const std::string& content, const std::string& extra = "") {
  return vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 "
                                "R >> >> /Contents 5 0 R" + extra + " >>",
                                "<< /Type /Font /Subtype /Type1 /BaseFont /" + font + " >>", Content(content)});
}

TEST(PageOps, OverlaidPagesDrawTheSourceOverTheirOwnContent) {
  const std::string mine = "BT /F1 30 Tf 10 150 Td (Under) Tj ET 1 0 0 rg 0 0 40 40 re f";
  const std::string theirs = "BT /F1 30 Tf 10 60 Td (Over) Tj ET 0 0 1 rg 100 100 50 50 re f";
  const Files f = Write("overlay", OnePage("Helvetica", mine), OnePage("Courier", theirs));
  // What the page must look like: both contents, each with its own font
  // (both files call theirs /F1).
  const fs::path expected = f.target.parent_path() / "expected.pdf";
  vd::test::WriteFile(
      expected, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 "
                                       "4 0 R /F2 6 0 R >> >> /Contents 5 0 R >>",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                       Content("q " + mine + " Q 0 0 0 rg 0 0 0 RG " +
                                               "BT /F2 30 Tf 10 60 Td (Over) Tj ET 0 0 1 rg 100 100 50 50 re f"),
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}));
  for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
    vd::test::WriteFile(f.target, OnePage("Helvetica", mine));
    const fs::path out = OverlayFirstSourcePageAndSave(f, 0, flags);
    EXPECT_TRUE(Render(out, 1) == Render(expected, 1)) << flags;
  }
}

TEST(PageOps, OverlaySourcesCycleOverTheDestinationRun) {
  const Files f = Write("overlay-cycle", TargetPdf(5), HostileSourcePdf());
  Opened target, source;
  Open(f.target, &target);
  Open(f.source, &source);
  const StatusRow refused[] = {{"negative", -1, 0, kPdfOverlayNegative},
                               {"past the destination", 0, 5, kPdfOverlayDestPastEnd},
                               {"backwards", 3, 2, kPdfOverlayBackwards}};
  for (const StatusRow& row : refused) {
    EXPECT_EQ(PdfDocOverlayPages(target.doc.get(), row.a, row.b, source.doc.get(), 0, 1), row.status) << row.what;
  }
  EXPECT_EQ(PdfDocOverlayPages(target.doc.get(), 0, 1, source.doc.get(), 0, 2), kPdfOverlaySourcePastEnd);
  ASSERT_EQ(PdfDocOverlayPages(target.doc.get(), 0, 4, source.doc.get(), 0, 1), 0);
  ASSERT_EQ(PdfDocSave(target.doc.get(), f.target.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(f.target);
  EXPECT_EQ(PdfinfoPages(f.target), 5);
  // Pages 1, 3 and 5 got source page 1, pages 2 and 4 source page 2 (the
  // same drawing): all five look alike, and unlike the page before.
  const std::string first = Render(f.target, 1);
  for (int page = 2; page <= 5; ++page) EXPECT_TRUE(Render(f.target, page) == first) << page;
  // The source's widget is on every page source page 1 went over, each a
  // widget of its own that the one field (whose parents form a cycle)
  // lists as a kid.
  EXPECT_EQ(FieldNames(f.target).size(), 3u);
  EXPECT_EQ(QpdfQuery(f.target,
                      "w=[[a for a in val(page(n).get('/Annots',[])) if val(a).get('/Subtype')=='/Widget'] "
                      "for n in range(1,len(pages)+1)]\n"
                      "print([len(x) for x in w])\n"
                      "mine=[a for x in w for a in x]\n"
                      "print(len(set(val(a)['/Parent'] for a in mine)), sorted(val(val(mine[0])['/Parent'])['/Kids'])==sorted(mine))\n"),
            "[1, 0, 1, 0, 1]\n1 True\n");
}

// One source page laid over three: each page gets annotations of its own
// (a link, a note and the note's pop-up), whose /P names that page and
// whose pop-up and note point at each other on the same page.
TEST(PageOps, OverlaidAnnotationsAreCopiedForEveryPage) {
  const std::string source = vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R 6 0 R 7 0 R] >>",
      Content("0 0 1 rg 10 10 50 20 re f"),
      "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 0] /P 3 0 R "
      "/A << /S /URI /URI (http://example.com/) >> >>",
      "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /Contents (Note) /P 3 0 R /Popup 7 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [120 100 190 150] /Parent 6 0 R /P 3 0 R >>",
  });
  const std::string query =
      "seen=set()\n"
      "for n in range(1,len(pages)+1):\n"
      "  own=val(page(n).get('/Annots',[]))\n"
      "  out=[]\n"
      "  for r in own:\n"
      "    a=val(r)\n"
      "    if r in seen: print('shared',r)\n"
      "    seen.add(r)\n"
      "    p=a.get('/P')\n"
      "    tag=a['/Subtype'][1:]+str(pages.index(p)+1 if p in pages else 0)\n"
      "    for k in ('/Popup','/Parent'):\n"
      "      if k in a: tag+=k[1]+('same' if a[k] in own else 'other')\n"
      "    out.append(tag)\n"
      "  print(n,' '.join(sorted(out)))\n";
  const std::string expected =
      "1 Link0 Link1 Popup1Psame Text1Psame\n"
      "2 Link2 Popup2Psame Text2Psame\n"
      "3 Link3 Popup3Psame Text3Psame\n";
  for (const fs::path& out : OverlayOverThreePages("overlay-annots", source)) EXPECT_EQ(QpdfQuery(out, query), expected) << out;
}

TEST(PageOps, OverlayPlacementFollowsTheTurnBetweenThePages) {
  auto page = [](float w, float h, int32_t rotate, std::array<float, 4> crop = {}) {
    PdfPage p;
    p.mediaBoxF = {0, 0, w, h};
    p.rotate = rotate;
    if (crop[2] > 0) {
      p.hasCropBox = true;
      p.cropBoxF = crop;
    } else {
      p.cropBoxF = p.mediaBoxF;
    }
    return p;
  };
  const struct {
    const char* what;
    PdfPage dest, source;
    std::string placement;
  } rows[] = {
      {"same turn", page(612, 792, 0), page(612, 792, 0), "1 0 0 1 0 0 cm\n1 0 0 1 0 0 cm\n"},
      {"destination turned 90", page(612.5, 792, 90), page(612, 792, 0), "1 0 0 1 0 0 cm\n0 1 -1 0 612.5 0 cm\n"},
      {"half a turn", page(600, 800, 180), page(600, 800, 0), "1 0 0 1 0 0 cm\n-1 0 0 -1 600 800 cm\n"},
      {"source turned 90", page(600, 800, 0), page(300, 400, 90), "1 0 0 1 0 0 cm\n0 -1 1 0 0 300 cm\n"},
      {"a crop box clips", page(200, 200, 0), page(200, 200, 0, {10, 20, 110, 220}),
       "1 0 0 1 0 0 cm\n1 0 0 1 0 0 cm\n10 20 100 180 re W n\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(PdfOverlayPlacement(row.dest, row.source), row.placement) << row.what;
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// The subtypes of a page's annotations, through qpdf's JSON.
std::string AnnotSubtypes(const fs::path& path, int page) {
  return QpdfQuery(path, "print(' '.join(val(a).get('/Subtype','-') for a in val(page(arg).get('/Annots',[]))))\n",
                   std::to_string(page));
}

TEST(PageOps, AReplacementKeepsTheTextNotesOfThePageItReplacesWhenAsked) {
  const Files f = Write("notes", vd::test::MakePdfFile({
                                     "<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R] >>",
                                     "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (keep me) /P 3 0 R >>",
                                     "<< /Type /Annot /Subtype /Link /Rect [50 50 80 80] /Dest [3 0 R /Fit] >>",
                                 }),
                         HostileSourcePdf());
  for (const bool merge : {true, false}) {
    const fs::path target = f.target.parent_path() / (merge ? "merged.pdf" : "plain.pdf");
    fs::copy_file(f.target, target, fs::copy_options::overwrite_existing);
    Opened t, s;
    Open(target, &t);
    Open(f.source, &s);
    PdfPageOpResult result;
    ASSERT_EQ(PdfDocReplacePages(t.doc.get(), 0, s.doc.get(), 0, 1, merge, &result), 0);
    ASSERT_EQ(PdfDocSave(t.doc.get(), target.string(), kPdfSaveIncremental), 0);
    ExpectQpdfClean(target);
    // The source page's widget comes along; the old page's Text note stays
    // only when asked, its link never.
    EXPECT_EQ(AnnotSubtypes(target, 1), merge ? "/Widget /Text\n" : "/Widget\n") << merge;
  }
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// A node holding a page and another node: rebuilding its kids from the page
// list would drop the inner node with its pages. The incremental save
// refuses and leaves the file as it was; the full save writes every page.
TEST(PageOps, ANodeOfPagesAndNodesIsNeverRebuiltWithoutItsNodes) {
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
  const std::string mixed = vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
      page,
      "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 100 100] >>",
  });
  const fs::path dir = vd::test::FreshFolder("mixed");
  const fs::path path = dir / "mixed.pdf";
  vd::test::WriteFile(path, mixed);
  Opened doc;
  Open(path, &doc);
  ASSERT_EQ(PdfDocInsertWhitePage(doc.doc.get(), -1, 50, 50), 0);
  EXPECT_NE(PdfDocSave(doc.doc.get(), path.string(), kPdfSaveIncremental), 0);
  EXPECT_EQ(vd::test::ReadFile(path), mixed);
  const fs::path out = dir / "out.pdf";
  ASSERT_EQ(PdfDocSave(doc.doc.get(), out.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(out);
  EXPECT_EQ(PdfinfoPages(out), 4);
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// Four pages; the last one is named by a bookmark (through an action
// object), a link on page 1, a named destination, the open action and a
// chained action on page 2's link, and the second bead of a thread whose
// first bead is on page 1, page 1's own events (in place and by reference)
// and the events of its link (a dictionary of its own naming page 4 in
// place and by reference, and page 1). Page 1 is named by a second named
// destination; its separation group with page 4 breaks.
std::string HoldersPdf() {
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R /Names << /Dests 9 0 R >> /OpenAction [6 0 R /Fit] /Threads "
      "[15 0 R] >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R] "
      "/AA << /O << /S /GoTo /D [6 0 R /Fit] >> /C 18 0 R >> /SeparationInfo << /Pages [3 0 R 6 0 R] "
      "/DeviceColorant /Cyan >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [11 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /SeparationInfo << /Pages [3 0 R 6 0 R] "
      "/DeviceColorant /Magenta >> >>",
      "<< /Type /Outlines /First 8 0 R /Last 8 0 R /Count 1 >>",
      "<< /Title (Last) /Parent 7 0 R /A 12 0 R >>",
      "<< /Names [(end) [6 0 R /Fit] (start) 13 0 R] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest [6 0 R /XYZ 0 200 0] /AA 19 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /GoTo /D [3 0 R /Fit] /Next 14 0 R >> >>",
      "<< /S /GoTo /D [6 0 R /Fit] >>",
      "[3 0 R /Fit]",
      "<< /S /GoTo /D [6 0 R /FitH 10] >>",
      "<< /F 16 0 R >>",
      "<< /T 15 0 R /N 17 0 R /V 17 0 R /P 3 0 R /R [0 0 10 10] >>",
      "<< /T 15 0 R /N 16 0 R /V 16 0 R /P 6 0 R /R [0 0 10 10] >>",
      "<< /S /GoTo /D [6 0 R /Fit] >>",
      "<< /E 20 0 R /X << /S /GoTo /D [6 0 R /Fit] >> /D << /S /GoTo /D [3 0 R /Fit] >> >>",
      "<< /S /GoTo /D [6 0 R /FitB] >>",
  });
}

// Deleted pages are named by nothing afterwards, also after an incremental
// save (which keeps the old page objects in the file): every destination
// that led to one leads to no page; the others are untouched.
TEST(PageOps, DestinationsToDeletedPagesBecomeNullInBothSaves) {
  for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
    SCOPED_TRACE(flags);
    const fs::path dir = vd::test::FreshFolder("holders");
    const fs::path in = dir / "in.pdf";
    vd::test::WriteFile(in, HoldersPdf());
    Opened doc;
    Open(in, &doc);
    ASSERT_EQ(doc.status, 0);
    PdfPageOpResult result;
    ASSERT_EQ(PdfDocDeletePages(doc.doc.get(), 3, 3, &result), 0);
    const fs::path out = flags == kPdfSaveFull ? dir / "out.pdf" : in;
    ASSERT_EQ(PdfDocSave(doc.doc.get(), out.string(), flags), 0);
    ExpectQpdfClean(out);
    EXPECT_EQ(PdfinfoPages(out), 3);
    const std::string seen = QpdfQuery(
        out,
        "first=lambda d: 'page%d' % (pages.index(val(d)[0])+1) if val(d)[0] in pages else str(val(d)[0])\n"
        "item=val(val(root['/Outlines'])['/First'])\n"
        "print('bookmark', first(val(item['/A'])['/D']))\n"
        "print('link', first(val(val(page(1)['/Annots'])[0])['/Dest']))\n"
        "a=val(val(val(page(2)['/Annots'])[0])['/A'])\n"
        "print('action', first(a['/D']), 'next', first(val(a['/Next'])['/D']))\n"
        "n=val(val(root['/Names'])['/Dests'])['/Names']\n"
        "print('named', ' '.join(n[i] + '=' + first(n[i+1]) for i in range(0, len(n), 2)))\n"
        "print('open', first(root['/OpenAction']))\n"
        "b=val(val(val(root['/Threads'])[0])['/F'])\n"
        "print('beads', first([b.get('/P')]), first([val(b['/N']).get('/P')]))\n"
        "pa=page(1)['/AA']\n"
        "print('page events', first(val(pa['/O'])['/D']), first(val(pa['/C'])['/D']), '/SeparationInfo' in page(1))\n"
        "aa=val(val(val(page(1)['/Annots'])[0])['/AA'])\n"
        "print('link events', first(val(aa['/E'])['/D']), first(val(aa['/X'])['/D']), first(val(aa['/D'])['/D']))\n");
    EXPECT_EQ(seen,
              "bookmark None\nlink None\naction page1 next None\nnamed u:end=None u:start=page1\nopen None\n"
              "beads page1 None\npage events None None False\nlink events None None page1\n");
  }
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// One page naming object 4 as its font /F1 and [/ICCBased 5 0 R] as its
// colour space /CS0; extra are objects 4, 5, ... in order.
std::string ResourcePdf(const std::vector<std::string>& extra, const std::string& pageExtra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> /ColorSpace << /CS0 "
      "[/ICCBased 5 0 R] >> >>" + pageExtra + " >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return vd::test::MakePdfFile(objects);
}

std::string Cid(const std::string& widths) {
  return "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Mincho /CIDSystemInfo << /Registry (Adobe) /Ordering "
         "(Japan1) /Supplement 2 >> " + widths + " >>";
}

TEST(PageOps, EqualityComparesEveryPartOfAFontAndColourSpace) {
  const std::string courier = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>";
  const std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /Identity-H /DescendantFonts [6 0 R] >>";
  const std::string descriptor = "<< /Type /FontDescriptor /FontName /Courier /Flags 32 /FontFile 7 0 R >>";
  const std::string type3 =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] /FirstChar 65 /LastChar 65 "
      "/Widths [10] /Encoding << /Differences [65 /a] >> /CharProcs << /a 6 0 R >> /Resources << /Font << /T 4 0 R >> "
      "/ExtGState << /G 7 0 R >> >> >>";
  const std::string glyph = PdfStream("", "10 0 0 0 10 10 d1 0 0 10 10 re f");
  const std::string icc = PdfStream("/N 1", "profile");
  const auto embedded = [&](const std::string& program) {
    return std::vector<std::string>{"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FontDescriptor 6 0 R >>", icc,
                                    descriptor, PdfStream("", program)};
  };
  const struct {
    const char* what;
    std::vector<std::string> a, b;
    bool equal;
  } rows[] = {
      {"the same font", {courier, icc}, {courier, icc}, true},
      {"entries in another order", {courier, icc}, {"<< /BaseFont /Courier /Type /Font /Subtype /Type1 >>", icc}, true},
      {"another font name", {courier, icc}, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", icc}, false},
      {"a number written otherwise", {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 >>", icc},
       {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32.0 >>", icc}, false},
      {"CIDFonts with the same widths", {type0, icc, Cid("/W [1 [500 600]]")}, {type0, icc, Cid("/W [1 [500 600]]")},
       true},
      {"CIDFonts that differ only in /W", {type0, icc, Cid("/W [1 [500 600]]")},
       {type0, icc, Cid("/W [1 [500 650]]")}, false},
      {"CIDFonts that differ only in /W2", {type0, icc, Cid("/W2 [1 [-1000 250 880]]")},
       {type0, icc, Cid("/W2 [1 [-1000 250 900]]")}, false},
      {"the same embedded program", embedded("program"), embedded("program"), true},
      {"another embedded program", embedded("program"), embedded("programme"), false},
      {"Type 3 fonts naming themselves", {type3, icc, glyph, "<< /LW 1 >>"}, {type3, icc, glyph, "<< /LW 1 >>"}, true},
      {"Type 3 fonts that differ only in their resources", {type3, icc, glyph, "<< /LW 1 >>"},
       {type3, icc, glyph, "<< /LW 2 >>"}, false},
      {"a font that names a page", {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /P 3 0 R >>", icc},
       {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /P 3 0 R >>", icc}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Files f = Write("equality", ResourcePdf(row.a), ResourcePdf(row.b));
    Opened a, b;
    Open(f.target, &a);
    Open(f.source, &b);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    PdfCopyEquality equality(a.doc.get(), b.doc.get());
    EXPECT_EQ(equality.Values("4 0 R", "4 0 R"), row.equal);
  }
  // Colour spaces: the same profile, or another.
  const Files f = Write("equality-cs", ResourcePdf({courier, icc}), ResourcePdf({courier, PdfStream("/N 1", "other")}));
  Opened a, b;
  Open(f.target, &a);
  Open(f.source, &b);
  EXPECT_TRUE(PdfCopyEquality(a.doc.get(), a.doc.get()).Values("[/ICCBased 5 0 R]", "[/ICCBased 5 0 R]"));
  EXPECT_FALSE(PdfCopyEquality(a.doc.get(), b.doc.get()).Values("[/ICCBased 5 0 R]", "[/ICCBased 5 0 R]"));
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A page drawing text in font and a grey square through an ICC profile.
std::string SameLookPdf(const std::string& font) {
  const std::string content = "BT /F1 24 Tf 20 100 Td (Same) Tj ET /CS0 cs 0.5 sc 10 10 50 50 re f";
  return ResourcePdf({font, PdfStream("/N 1 /Alternate /DeviceGray", "gray profile"), Content(content)},
                     " /Contents 6 0 R");
}

// Pages inserted twice from one file, or from two files that hold the same
// font and profile, leave one font and one profile in the target; a font
// that differs in its widths alone is a font of its own.
TEST(PageOps, FontsAndColourSpacesEqualToTheTargetsAreNotCopiedAgain) {
  const auto drawn = SameLookPdf;
  const std::string courier = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>";
  for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
    SCOPED_TRACE(flags);
    const fs::path dir = vd::test::FreshFolder("equal-fonts");
    const fs::path target = dir / "target.pdf", one = dir / "one.pdf", other = dir / "other.pdf";
    vd::test::WriteFile(target, drawn(courier));
    vd::test::WriteFile(one, drawn("<< /BaseFont /Courier /Subtype /Type1 /Type /Font >>"));
    vd::test::WriteFile(other, drawn(courier));
    Opened t, s1, s2;
    Open(target, &t);
    Open(one, &s1);
    Open(other, &s2);
    ASSERT_EQ(PdfDocInsertPages(t.doc.get(), 0, s1.doc.get(), 0, 1, false), 0);
    ASSERT_EQ(PdfDocInsertPages(t.doc.get(), 1, s1.doc.get(), 0, 1, false), 0);
    ASSERT_EQ(PdfDocInsertPages(t.doc.get(), 2, s2.doc.get(), 0, 1, false), 0);
    const fs::path out = flags == kPdfSaveFull ? dir / "out.pdf" : target;
    ASSERT_EQ(PdfDocSave(t.doc.get(), out.string(), flags), 0);
    ExpectQpdfClean(out);
    EXPECT_EQ(PdfinfoPages(out), 4);
    const std::string written = vd::test::ReadFile(out);
    EXPECT_EQ(Occurrences(written, "/Courier"), 1u);
    EXPECT_EQ(Occurrences(written, "gray profile"), 1u);
    for (int i = 2; i <= 4; ++i) EXPECT_TRUE(Render(out, i) == Render(target, 1)) << i;
  }
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// Pages drawing with the fonts named (each a Type 1 font object of its
// own, named once however many pages use it).
std::string FontPagesPdf(const std::vector<std::vector<std::string>>& pages) {
  std::vector<std::string> fonts;
  for (const auto& names : pages) {
    for (const std::string& name : names) {
      if (std::find(fonts.begin(), fonts.end(), name) == fonts.end()) fonts.push_back(name);
    }
  }
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  const size_t firstFont = 3 + pages.size();
  std::string kids;
  for (size_t p = 0; p < pages.size(); ++p) {
    std::string table;
    for (const std::string& name : pages[p]) {
      const size_t at = std::find(fonts.begin(), fonts.end(), name) - fonts.begin();
      table += " /" + name + " " + std::to_string(firstFont + at) + " 0 R";
    }
    kids += std::to_string(3 + p) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font <<" + table +
                      " >> >> >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  for (const std::string& name : fonts) objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /" + name + " >>");
  return vd::test::MakePdfFile(objects);
}

// The uses the loaded pages hold of a font; -1 when the document holds no
// record of it.
int32_t FontUses(PdfPageCache& cache, const std::string& name) {
  const PdfSharedResource* font = PdfFontFindByName(&cache.store(), "/" + name, kPdfFontType1);
  return font == nullptr ? -1 : font->useCount;
}

// An encrypted target's font and profile are compared as they read once
// decrypted: equal ones are the target's, and the saved file stays whole.
// (The source is the target decrypted, so that the profile is stored in
// the same encoding: data is compared as stored.)
TEST(PageOps, AnEncryptedTargetsEqualResourcesAreFoundToo) {
  const std::string courier = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>";
  const Files f = Write("equal-encrypted", SameLookPdf(courier), "");
  const fs::path locked = f.target.parent_path() / "locked.pdf";
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--",
                                        f.target.string(), locked.string()}));
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--password=owner", "--decrypt", locked.string(), f.source.string()}));
  Opened target, source;
  Open(locked, &target, "owner");
  Open(f.source, &source);
  ASSERT_EQ(target.status, 0);
  ASSERT_EQ(PdfDocInsertPages(target.doc.get(), 0, source.doc.get(), 0, 1, false), 0);
  ASSERT_EQ(PdfDocSave(target.doc.get(), locked.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(locked, "owner");
  const std::string written =
      vd::test::RunTool({"qpdf", "--password=owner", "--qdf", "--object-streams=disable", locked.string(), "-"}).out;
  EXPECT_EQ(Occurrences(written, "/Courier"), 1u);
  EXPECT_EQ(Occurrences(written, "gray profile"), 1u);
  EXPECT_TRUE(Render(locked, 2, "user") == Render(f.target, 1));
}

// Every page that uses a resource holds one use of it; a page taken out
// gives its uses back, and a resource nobody uses any more is freed.
TEST(PageOps, ResourceUsesFollowThePagesThatHoldThem) {
  const Files f = Write("uses", FontPagesPdf({{"Helvetica"}, {"Helvetica", "Courier"}, {"Symbol"}}),
                        FontPagesPdf({{"Times-Roman"}, {"Times-Roman", "Courier"}}));
  Opened target, source;
  Open(f.target, &target);
  Open(f.source, &source);
  PdfPageCache cache(target.doc.get());
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(cache.Acquire(i, nullptr), 0);
  EXPECT_EQ(FontUses(cache, "Helvetica"), 2);
  EXPECT_EQ(FontUses(cache, "Courier"), 1);

  // Two copied pages sharing one font: one copy, counted twice; the
  // Courier both files hold is the target's, counted once more.
  ASSERT_EQ(PdfDocInsertPages(target.doc.get(), 2, source.doc.get(), 0, 2, false), 0);
  cache.Inserted(3, 2);
  ASSERT_EQ(cache.Acquire(3, nullptr), 0);
  ASSERT_EQ(cache.Acquire(4, nullptr), 0);
  EXPECT_EQ(FontUses(cache, "Times-Roman"), 2);
  EXPECT_EQ(FontUses(cache, "Courier"), 2);

  // Replacing the only page that uses Symbol frees it; Courier, still used
  // by a copied page, keeps a use after its first page goes.
  PdfPageOpResult result;
  ASSERT_EQ(PdfDocReplacePages(target.doc.get(), 1, source.doc.get(), 0, 1, false, &result), 0);
  cache.Replaced(1);
  ASSERT_EQ(PdfDocReplacePages(target.doc.get(), 2, source.doc.get(), 0, 1, false, &result), 0);
  cache.Replaced(2);
  EXPECT_EQ(FontUses(cache, "Courier"), 1);
  EXPECT_EQ(FontUses(cache, "Symbol"), -1);
  EXPECT_EQ(FontUses(cache, "Helvetica"), 1);
  // Deleting the last pages that use a font frees it.
  ASSERT_EQ(PdfDocDeletePages(target.doc.get(), 3, 4, &result), 0);
  cache.Removed(3, 2);
  EXPECT_EQ(FontUses(cache, "Courier"), -1);
  EXPECT_EQ(FontUses(cache, "Times-Roman"), -1);
  EXPECT_EQ(FontUses(cache, "Helvetica"), 1);
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// Pages 1 and 2 of three are one separation group.
std::string SeparationPdf() {
  const std::string info = " /SeparationInfo << /Pages [3 0 R 4 0 R] /DeviceColorant /Cyan >>";
  return vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100]" + info + " >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100]" + info + " >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
}

// A separation group comes along whole or not at all: a run that holds
// only part of one is refused and the target stays as it was.
TEST(PageOps, SeparationGroupsAreCopiedWholeOrRefused) {
  const struct {
    const char* what;
    bool replace;
    int32_t start, count;
    int status;
  } rows[] = {
      {"the first page of the group alone", false, 0, 1, kPdfBadArgument},
      {"the second page of the group and the page after it", false, 1, 2, kPdfBadArgument},
      {"the whole group", false, 0, 2, 0},
      {"the whole group and the page after it", false, 0, 3, 0},
      {"a replacement by part of the group", true, 1, 1, kPdfBadArgument},
      {"a replacement by the whole group", true, 0, 2, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Files f = Write("separation", TargetPdf(3), SeparationPdf());
    // What the next save writes of a target nothing was done to.
    const fs::path untouched = f.target.parent_path() / "untouched.pdf";
    fs::copy_file(f.target, untouched);
    {
      Opened plain;
      Open(untouched, &plain);
      ASSERT_EQ(PdfDocSave(plain.doc.get(), untouched.string(), kPdfSaveIncremental), 0);
    }
    Opened target, source;
    Open(f.target, &target);
    Open(f.source, &source);
    PdfPageOpResult result;
    const int status = row.replace ? PdfDocReplacePages(target.doc.get(), 0, source.doc.get(), row.start, row.count,
                                                        false, &result)
                                   : PdfDocInsertPages(target.doc.get(), 0, source.doc.get(), row.start, row.count,
                                                       false);
    EXPECT_EQ(status, row.status);
    ASSERT_EQ(PdfDocSave(target.doc.get(), f.target.string(), kPdfSaveIncremental), 0);
    if (status != 0) {
      EXPECT_TRUE(vd::test::ReadFile(f.target) == vd::test::ReadFile(untouched));
      continue;
    }
    ExpectQpdfClean(f.target);
    // The copies' group lists the copies.
    const int first = row.replace ? 1 : 2;
    EXPECT_EQ(QpdfQuery(f.target,
                        "g=val(val(page(arg)['/SeparationInfo'])['/Pages'])\n"
                        "print(' '.join(str(pages.index(p)+1) for p in g))\n",
                        std::to_string(first)),
              std::to_string(first) + " " + std::to_string(first + 1) + "\n");
  }
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// Source page 1 holds a note (with what ties it to the source: a structure
// place, a turn, a layer, a /P naming page 2) replying to a note of page 2,
// its pop-up, a pop-up whose square stays on page 2, a highlight listed
// after its pop-up, and three fields: a
// signed signature, a push button with a value, a text field with a list's
// first shown item. Page 1 alone is copied.
std::string AnnotatedSourcePdf() {
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [9 0 R 10 0 R 11 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [17 0 R 16 0 R 5 0 R 6 0 R 9 0 R 10 0 R 11 0 R 13 0 R] "
      ">>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [7 0 R 8 0 R 15 0 R] >>",
      "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (Note) /NM (n1) /P 4 0 R /StructParent 3 "
      "/Rotate 90 /OC 12 0 R /CreationDate (D:20010101000000Z) /IRT 7 0 R /Popup 6 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [30 10 90 60] /Parent 5 0 R /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (Reply target) /P 4 0 R /Popup 8 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [30 10 90 60] /Parent 7 0 R /P 4 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sig) /V 14 0 R /Rect [10 100 90 120] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (Push) /V /Off /DV /Off /Rect [100 100 140 120] "
      "/P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Text) /V (abc) /TI 2 /MaxLen 5 /Rect [10 150 90 170] /P 3 0 R >>",
      "<< /Type /OCG /Name (Layer) >>",
      "<< /Type /Annot /Subtype /Popup /Rect [100 10 190 60] /Parent 15 0 R /P 3 0 R >>",
      "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 10 20 30] /Contents <00> >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 10 120 30] /P 4 0 R /Popup 13 0 R >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [10 60 90 80] /QuadPoints [10 80 90 80 10 60 90 60] /C [1 1 0] "
      "/P 3 0 R /Popup 17 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [100 60 190 100] /Parent 16 0 R /P 3 0 R >>",
  });
}

// The copy of an annotation keeps what it says and drops what ties it to
// the source: its structure place, turn and layer go, /P names the page it
// is on, its reply target comes along (off any page) without that note's
// own pop-up, a pop-up whose annotation stayed behind loses its /Parent
// (one listed before its annotation keeps it),
// and each field keeps only the values of its kind (no signature, no push
// button value, no first shown item on a text field).
TEST(PageOps, CopiedAnnotationsLeaveWhatTiesThemToTheSourceBehind) {
  const std::string query =
      "refs=val(page(2).get('/Annots',[]))\n"
      "ann={r:val(r) for r in refs}\n"
      "of=lambda st: [r for r in refs if ann[r].get('/Subtype')==st]\n"
      "tr=of('/Text')[0]; t=ann[tr]\n"
      "print('dropped', ' '.join(k for k in ('/StructParent','/Rotate','/OC') if k in t) or 'none')\n"
      "print('kept', t.get('/CreationDate'), t.get('/NM'))\n"
      "print('page', pages.index(t['/P'])+1 if t.get('/P') in pages else 0)\n"
      "r=val(t['/IRT'])\n"
      "print('reply', r.get('/Contents'), r.get('/P'), '/Popup' in r, t['/IRT'] in refs)\n"
      "pr=t['/Popup']\n"
      "print('popup', pr in refs, ann[pr].get('/Parent')==tr)\n"
      "print('lone', ['/Parent' in ann[p] for p in of('/Popup') if p!=pr])\n"
      "hr=of('/Highlight')[0]; hp=ann[hr]['/Popup']\n"
      "print('highlight', hp in refs, ann[hp]['/Parent']==hr)\n"
      "f={ann[w].get('/T'):ann[w] for w in of('/Widget')}\n"
      "print('sig', [k for k in ('/V','/DV') if k in f['u:Sig']], 'push', [k for k in ('/V','/DV') if k in f['u:Push']])\n"
      "x=f['u:Text']; print('text', x.get('/V'), x.get('/MaxLen'), '/TI' in x)\n"
      "d=[v['value'] for v in o.values() if isinstance(v.get('value'),dict)]\n"
      "print('squares', sum(x.get('/Subtype')=='/Square' for x in d), 'signed', sum('/ByteRange' in x for x in d))\n";
  const std::string expected =
      "dropped none\n"
      "kept u:D:20010101000000Z u:n1\n"
      "page 2\n"
      "reply u:Reply target None False False\n"
      "popup True True\n"
      "lone [True, False]\n"
      "highlight True True\n"
      "sig [] push []\n"
      "text u:abc 5 False\n"
      "squares 0 signed 0\n";
  for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
    const Files f = Write("typed-annots-" + std::to_string(flags), TargetPdf(2), AnnotatedSourcePdf());
    const fs::path out = InsertFirstPageAndSave(f, flags);
    EXPECT_EQ(QpdfQuery(out, query), expected) << flags;
    EXPECT_FALSE(Render(out, 2).empty());
  }
}

// Rendition actions come along with the links and screens that hold them:
// the screen they play is copied once (also off the run's pages), the form
// a clip shows is the one the page draws, a clip's file has its own copy
// with its data, and choice lists, offsets, repeat counts and section
// texts stay as they were.
TEST(PageOps, RenditionActionsComeAlongWithWhatTheyPlay) {
  const std::string source = vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Fm 12 0 R >> >> "
      "/Contents 21 0 R /Annots [5 0 R 22 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [6 0 R] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /P 3 0 R /A 7 0 R >>",
      "<< /Type /Annot /Subtype /Screen /Rect [0 0 90 90] /P 4 0 R /StructParent 1 /A 9 0 R >>",
      "<< /S /Rendition /OP 0 /AN 6 0 R /R 8 0 R >>",
      "<< /Type /Rendition /S /MR /N (clip) /C 10 0 R /P 11 0 R >>",
      "<< /S /Rendition /OP 0 /AN 6 0 R /R 13 0 R >>",
      "<< /Type /MediaClip /S /MCD /D 12 0 R /CT (video/mp4) >>",
      "<< /Type /MediaPlayParams /BE << /RC 3 >> >>",
      PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 1 rg 0 0 20 20 re f"),
      "<< /Type /Rendition /S /SR /R [8 0 R 14 0 R 15 0 R] >>",
      "<< /Type /Rendition /S /MR /N (section) /C 16 0 R >>",
      "<< /Type /Rendition /S /MR /N (file) /C 18 0 R >>",
      "<< /Type /MediaClip /S /MCS /D 10 0 R /Alt [(en) (Alt)] /MH << /B << /Type /MediaOffset /S /F /F 25 >> >> "
      "/BE 17 0 R >>",
      "<< /E << /Type /MediaOffset /S /T /T << /Type /Timespan /S /S /V 4 >> >> >>",
      "<< /Type /MediaClip /S /MCD /D 19 0 R >>",
      "<< /Type /Filespec /F (a.mp4) /UF (a.mp4) /EF << /F 20 0 R >> >>",
      PdfStream("/Type /EmbeddedFile", "movie bytes"),
      Content("q /Fm Do Q"),
      "<< /Type /Annot /Subtype /Link /Rect [60 0 90 50] /P 3 0 R /A << /S /Rendition /OP 1 /AN 6 0 R >> >>",
  });
  const std::string query =
      "refs=val(page(2).get('/Annots',[]))\n"
      "a=[val(val(r)['/A']) for r in refs]\n"
      "print('screens', a[0]['/AN']==a[1]['/AN'], '/R' in a[1])\n"
      "s=val(a[0]['/AN'])\n"
      "print('screen', s.get('/P'), '/StructParent' in s, val(s['/A'])['/AN']==a[0]['/AN'])\n"
      "r=val(a[0]['/R']); clip=val(r['/C'])\n"
      "print('form', clip['/D']==val(val(page(2)['/Resources'])['/XObject'])['/Fm'], val(val(r['/P'])['/BE'])['/RC'])\n"
      "choice=[val(x) for x in val(val(s['/A'])['/R'])['/R']]\n"
      "print('choice', [x['/N'] for x in choice], choice[0]==r)\n"
      "sec=val(choice[1]['/C'])\n"
      "print('section', sec['/Alt'], sec['/MH']['/B']['/F'], val(sec['/BE'])['/E']['/T']['/V'], sec['/D']==r['/C'])\n"
      "fs=val(val(choice[2]['/C'])['/D']); ef=val(fs['/EF'])['/F']\n"
      "print('file', fs['/UF'], o['obj:'+ef]['stream']['dict']['/Type'])\n"
      "print(ef.split()[0])\n";
  const std::string expected =
      "screens True False\n"
      "screen None False True\n"
      "form True 3\n"
      "choice ['u:clip', 'u:section', 'u:file'] True\n"
      "section ['u:en', 'u:Alt'] 25 4 True\n"
      "file u:a.mp4 /EmbeddedFile\n";
  for (const int32_t flags : {kPdfSaveFull, kPdfSaveIncremental}) {
    const Files f = Write("renditions-" + std::to_string(flags), TargetPdf(2), source);
    const fs::path out = InsertFirstPageAndSave(f, flags);
    const std::string shown = QpdfQuery(out, query);
    const size_t last = shown.rfind('\n', shown.size() - 2) + 1;
    EXPECT_EQ(shown.substr(0, last), expected) << flags;
    // The embedded file keeps its bytes.
    const std::string ref = shown.substr(last, shown.size() - last - 1);
    EXPECT_EQ(vd::test::RunTool({"qpdf", "--show-object=" + ref, "--filtered-stream-data", out.string()}).out,
              "movie bytes");
  }
}

// One source page laid over three: its widgets are on every page, each a
// widget of the field its first copy belongs to (a widget that was its own
// field becomes one widget of a field holding its name, value and field
// events, and takes its place in the calculation order); a screen's
// rendition plays the screen on the same page, and a link's movie action
// the movie annotation of the same page.
TEST(PageOps, OverlaidWidgetsAndPlayedAnnotationsFollowEachPage) {
  const std::string source = vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] /CO [4 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R 7 0 R 9 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (v) /Rect [10 10 90 30] /P 3 0 R "
      "/AA << /K << /S /JavaScript /JS (1) >> /E << /S /JavaScript /JS (2) >> >> >>",
      "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /AS /Off /Rect [10 40 30 60] /P 3 0 R >>",
      "<< /FT /Btn /T (Box) /Kids [5 0 R] >>",
      "<< /Type /Annot /Subtype /Screen /Rect [100 100 190 190] /P 3 0 R /A 8 0 R >>",
      "<< /S /Rendition /OP 0 /AN 7 0 R /R << /S /MR /N (x) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [100 10 150 30] /P 3 0 R /A << /S /Movie /Annot 10 0 R /T (m) >> >>",
      "<< /Type /Annot /Subtype /Movie /Rect [150 10 190 50] /P 3 0 R /Movie << /F (m.mpg) >> >>",
  });
  const std::string query =
      "for n in range(1,len(pages)+1):\n"
      "  refs=val(page(n).get('/Annots',[]))\n"
      "  ann={r:val(r) for r in refs}\n"
      "  w=[r for r in refs if ann[r].get('/Subtype')=='/Widget']\n"
      "  kids=[r in val(val(ann[r]['/Parent'])['/Kids']) for r in w]\n"
      "  named=sorted(val(ann[r]['/Parent']).get('/T') for r in w)\n"
      "  s=[r for r in refs if ann[r].get('/Subtype')=='/Screen'][0]\n"
      "  link=[ann[r] for r in refs if ann[r].get('/Subtype')=='/Link' and '/A' in ann[r]][-1]\n"
      "  m=val(val(link['/A'])['/Annot'])\n"
      "  print(n, len(w), all(kids), named, '/T' in ann[w[0]] or '/T' in ann[w[1]], val(ann[s]['/A'])['/AN']==s, "
      "m.get('/P')==pages[n-1])\n"
      "form=val(root['/AcroForm']); fs=[val(f) for f in form['/Fields']]\n"
      "nr=[f for f in form['/Fields'] if val(f).get('/T')=='u:Name'][0]; name=val(nr)\n"
      "print([f.get('/T') for f in fs], name.get('/V'), sorted(name['/AA']), len(name['/Kids']), "
      "[sorted(val(k).get('/AA',{})) for k in name['/Kids']], form['/CO']==[nr])\n";
  const std::string expected =
      "1 2 True ['u:Box', 'u:Name'] False True True\n"
      "2 2 True ['u:Box', 'u:Name'] False True True\n"
      "3 2 True ['u:Box', 'u:Name'] False True True\n"
      "['u:Name', 'u:Box'] u:v ['/K'] 3 [['/E'], ['/E'], ['/E']] True\n";
  for (const fs::path& out : OverlayOverThreePages("overlay-widgets", source)) {
    EXPECT_EQ(QpdfQuery(out, query), expected) << out;
    EXPECT_EQ(FieldNames(out).size(), 6u);
  }
}

}  // namespace
}  // namespace folvex
