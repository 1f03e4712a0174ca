// The page edits of PDF files, through a PDF port that edits with qpdf (the
// program's port goes to its PDF engine): each edit replaces the file whole,
// a refused edit changes neither the file nor the page list, and a page
// move whose second half fails is undone from the backup.
#include <gtest/gtest.h>

#include <sstream>

#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/app/edit/edit_test_support.h"

namespace vorta3::edit_testing {
namespace {

using Strings = std::vector<std::string>;

// A PDF of pages of widths first, first + 1, ... points.
std::string MakePdf(const std::string& path, int pages, int first) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(first + i) + " 30] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  vd::test::WriteFile(path, vd::test::MakePdfFile(objects));
  return path;
}

// The widths of a PDF's pages, in order, as pdfinfo gives them.
std::vector<int> PdfWidths(const std::string& path) {
  const vd::test::ToolRun run = vd::test::RunTool({"pdfinfo", "-f", "1", "-l", "999", path});
  std::vector<int> widths;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // "Page    2 size: 102 x 30 pts"
    const std::size_t at = line.find(" size: ");
    if (line.starts_with("Page ") && at != std::string::npos && line.find_first_of("0123456789") < at)
      widths.push_back(std::atoi(line.c_str() + at + 7));
  }
  return widths;
}

class QpdfPort final : public IPdfEditPort {
 public:
  int GetCapabilities() override { return capabilities; }
  int GetPageCount(const std::string& file) override { return static_cast<int>(PdfWidths(file).size()); }
  int IsEncrypted(const std::string& file) override { return vd::test::RunTool({"qpdf", "--is-encrypted", file}).ok(); }
  bool DeletePages(const std::string& file, int first, int count) override {
    if (failDelete) return false;
    const int pages = GetPageCount(file);
    return Rewrite(file, {{file, Range(1, first - 1)}, {file, Range(first + count, pages)}});
  }
  bool InsertPages(const std::string& target, int after, const std::string& source, int firstSource,
                   int count) override {
    if (failInsert) return false;
    const int pages = GetPageCount(target);
    return Rewrite(target, {{target, Range(1, after)},
                            {source, Range(firstSource, firstSource + count - 1)},
                            {target, Range(after + 1, pages)}});
  }
  bool ReplacePages(const std::string& target, int first, const std::string& source, int firstSource,
                    int count) override {
    const int pages = GetPageCount(target);
    return Rewrite(target, {{target, Range(1, first - 1)},
                            {source, Range(firstSource, firstSource + count - 1)},
                            {target, Range(first + count, pages)}});
  }
  int CreateFromPages(const std::string&, int, const std::string&, const PDFInfo&, int, bool, int) override {
    return -1;
  }
  int CheckOwnerAuthority(const std::string&, const PDFInfo&) override { return ownerAuthority; }
  int Encrypt(const std::string& file, const PDFInfo& info) override { return Secure("Encrypt", file, info); }
  int ChangeSecurity(const std::string& file, const PDFInfo& info) override { return Secure("Change", file, info); }
  int RemoveSecurity(const std::string& file) override { return Secure("Remove", file, {}); }
  int capabilities = 0x17F;
  bool failDelete = false, failInsert = false;
  int ownerAuthority = 1, securityResult = 1;
  std::vector<std::pair<std::string, PDFInfo>> secured;

 private:
  int Secure(const std::string& what, const std::string&, const PDFInfo& info) {
    secured.emplace_back(what, info);
    return securityResult;
  }
  static std::string Range(int from, int to) {
    std::string list;
    for (int p = from; p <= to; ++p) list += (list.empty() ? "" : ",") + std::to_string(p);
    return list;
  }
  // The pieces into a new file beside the target, renamed over it.
  static bool Rewrite(const std::string& target, const std::vector<std::pair<std::string, std::string>>& pieces) {
    std::vector<std::string> args = {"qpdf", "--empty", "--pages"};
    for (const auto& [file, pages] : pieces)
      if (!pages.empty()) args.insert(args.end(), {file, pages});
    const std::string staged = target + ".new";
    args.insert(args.end(), {"--", staged});
    return vd::test::RunTool(args).ok() && ::rename(staged.c_str(), target.c_str()) == 0;
  }
};

// Shown PDF pages: a grey square each (the windows load every page shown).
class GreyPages final : public pagefiles::IPdfPageImageReader {
 public:
  bool GetPageImage(const std::string&, int, pagefiles::PdfPageImage& image) override {
    image.width = image.length = 8;
    image.samples = 1;
    image.bits = 8;
    image.resolution = 72;
    image.pixels.assign(64, 128);
    return true;
  }
};

class PdfEditTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    commands_->SetPdf(&pdf_);
    pagefiles::SetPdfPageImageReader(&images_);
  }
  void TearDown() override {
    pagefiles::SetPdfPageImageReader(nullptr);
    EditTest::TearDown();
  }
  void OpenPdf(const std::string& file, int current) {
    const int pages = pdf_.GetPageCount(file);
    for (int p = 1; p <= pages; ++p) g_PageManager.AddPath((pages == 1 ? file : file + "(" + std::to_string(p) + ")").c_str());
    app_.RefreshPageListState();
    Show(current);
  }
  QpdfPort pdf_;
  GreyPages images_;
};

TEST_F(PdfEditTest, DeletePageAndItsUndo) {
  const std::string a = MakePdf(Path("a.pdf"), 3, 101);
  OpenPdf(a, 1);
  const std::string before = vd::test::ReadFile(a);
  ASSERT_TRUE(commands_->IsCommandEnabled(ID_PAGE_DELETE));
  commands_->OnDeletePage();
  EXPECT_EQ(PdfWidths(a), (std::vector<int>{101, 103}));
  EXPECT_EQ(List(), (Strings{a + "(1)", a + "(2)"}));
  EXPECT_TRUE(vd::test::RunTool({"qpdf", "--check", a}).ok());
  commands_->OnUndo();
  EXPECT_EQ(vd::test::ReadFile(a), before);
  EXPECT_EQ(List(), (Strings{a + "(1)", a + "(2)", a + "(3)"}));
}

// The engine refuses the deletion: text 780, and the list still matches the
// file, which is unchanged.
TEST_F(PdfEditTest, ARefusedDeletionLeavesTheListMatchingTheFile) {
  const std::string a = MakePdf(Path("a.pdf"), 3, 101);
  OpenPdf(a, 1);
  const std::string before = vd::test::ReadFile(a);
  pdf_.failDelete = true;
  commands_->OnDeletePage();
  EXPECT_EQ(boxes_.shown.back(), GetLocalize().GetMessageText(780));
  EXPECT_EQ(vd::test::ReadFile(a), before);
  EXPECT_EQ(List(), (Strings{a + "(1)", a + "(2)", a + "(3)"}));
  EXPECT_EQ(app_.m_nPageCount, 3);
}

// A one-page PDF goes into a PDF through the engine; a refused insert is a
// failure (-8001) that adds no page to the list.
TEST_F(PdfEditTest, InsertingAOnePagePdf) {
  const std::string a = MakePdf(Path("a.pdf"), 3, 101), b = MakePdf(Path("b.pdf"), 1, 201);
  OpenPdf(a, 0);
  dialogs_.files = {b};
  dialogs_.pages = {1, 0, 0, {}};  // after page 1
  ASSERT_TRUE(commands_->IsCommandEnabled(ID_INSERT_FILE));
  commands_->OnCommand(ID_INSERT_FILE);
  EXPECT_EQ(dialogs_.offered, Strings{b});
  EXPECT_EQ(PdfWidths(a), (std::vector<int>{101, 201, 102, 103}));
  EXPECT_EQ(List(), (Strings{a + "(1)", a + "(2)", a + "(3)", a + "(4)"}));

  EXPECT_EQ(commands_->InsertPageFromFile(b, a, 1), 0);
  pdf_.failInsert = true;
  const std::string before = vd::test::ReadFile(a);
  EXPECT_EQ(commands_->InsertPageFromFile(b, a, 1), kErrEditFailed);
  EXPECT_EQ(vd::test::ReadFile(a), before);
  EXPECT_EQ(g_PageManager.GetCount(), 5) << "no entry for a page that is not there";

  pdf_.capabilities = 0x17F & ~kPdfCanInsert;
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_INSERT_FILE));
}

// Page 3 of four dropped in front of page 1: a copy goes in front, then the
// dragged page (now page 4) goes. When the second half fails the file comes
// back from its backup and nothing counts as moved.
TEST_F(PdfEditTest, MovingAPage) {
  const std::string a = MakePdf(Path("a.pdf"), 4, 101);
  OpenPdf(a, 0);
  EXPECT_EQ(commands_->OnThumbnailDrop(2, 0, 1), 1);
  EXPECT_EQ(PdfWidths(a), (std::vector<int>{103, 101, 102, 104}));

  const std::string before = vd::test::ReadFile(a);
  pdf_.failDelete = true;
  boxes_.shown.clear();
  EXPECT_EQ(commands_->OnThumbnailDrop(0, 3, 0), 0);
  EXPECT_EQ(vd::test::ReadFile(a), before);
  EXPECT_EQ(boxes_.shown, Strings{GetLocalize().GetMessageText(41)});
  EXPECT_EQ(List(), (Strings{a + "(1)", a + "(2)", a + "(3)", a + "(4)"}));

  PDFInfo locked;
  locked.bEncryption = 1;
  g_PageManager.SetPDFinfoByFile(a.c_str(), locked);
  EXPECT_EQ(commands_->OnThumbnailDrop(0, 3, 0), 0);
  EXPECT_EQ(boxes_.shown.back(), GetLocalize().GetMessageText(749));
}

// Delete Page on an encrypted PDF opened without owner authority follows the
// list's permission to edit; otherwise the engine's ability to delete.
TEST_F(PdfEditTest, TheDeleteRule) {
  const std::string a = MakePdf(Path("a.pdf"), 2, 101);
  OpenPdf(a, 0);
  EXPECT_TRUE(commands_->IsCommandEnabled(ID_PAGE_DELETE));
  pdf_.capabilities = 0x17F & ~kPdfCanDelete;
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_PAGE_DELETE));
  PDFInfo locked;
  locked.bEncryption = 1;
  g_PageManager.SetPDFinfoByFile(a.c_str(), locked);
  app_.m_nCanEditPages = 1;
  EXPECT_TRUE(commands_->IsCommandEnabled(ID_PAGE_DELETE));
  app_.m_nCanEditPages = 0;
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_PAGE_DELETE));
}

// The security command's record: permission codes by key length and
// boxes, the authority that follows the passwords typed, 128 bits unless 40
// is chosen and confirmed after the warning; a refused change changes
// nothing.
TEST_F(PdfEditTest, PdfSecurityTable) {
  struct Case {
    const char* name;
    PdfSecurityChoice choice;
    std::deque<int> answers;  // to the 40-bit warning
    int result;               // of the engine
    bool secured;
    short level, authority;
    long flags;
  } const cases[] = {
      {"128 bits, both boxes, both passwords", {true, MakeSecret("u"), true, MakeSecret("o"), 128, true, true}, {}, 1,
       true, 128, 1, 0x2100},
      {"only a password to open", {true, MakeSecret("u"), false, nullptr, 128, false, false}, {}, 1, true, 128, 0, 0x20},
      {"a ticked box without its password", {false, nullptr, true, MakeSecret(""), 128, true, false}, {}, 1, true, 128,
       0, 0x2000},
      {"40 bits confirmed", {false, nullptr, false, nullptr, 40, false, false}, {IDYES}, 1, true, 40, 0, 1},
      {"40 bits, editing forbidden", {false, nullptr, false, nullptr, 40, false, true}, {IDYES}, 1, true, 40, 0, 4},
      {"40 bits declined", {false, nullptr, false, nullptr, 40, true, true}, {IDNO}, 1, false, 0, 0, 0},
      {"the engine refuses", {true, MakeSecret("u"), true, MakeSecret("o"), 128, false, false}, {}, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string a = MakePdf(Path("a.pdf"), 2, 101);
    OpenPdf(a, 0);
    ASSERT_TRUE(commands_->IsCommandEnabled(ID_PDF_SECURITY));
    ASSERT_FALSE(commands_->IsCommandEnabled(ID_PDF_REMOVE_SECURITY));
    pdf_.secured.clear();
    dialogs_.security = c.choice;
    boxes_.answers = c.answers;
    pdf_.securityResult = c.result;
    commands_->OnCommand(ID_PDF_SECURITY);
    const PDFInfo listed = g_PageManager.GetPDFinfo(1);
    EXPECT_EQ(listed.bEncryption, c.secured ? 1 : 0);
    if (c.secured) {
      ASSERT_EQ(pdf_.secured.size(), 1u);
      EXPECT_EQ(pdf_.secured[0].first, "Encrypt");
      EXPECT_EQ(listed.Level, c.level);
      EXPECT_EQ(listed.Authority, c.authority);
      EXPECT_EQ(listed.lFlag, c.flags);
      EXPECT_EQ(boxes_.shown.back(), GetLocalize().GetMessageText(733));
      EXPECT_TRUE(commands_->IsCommandEnabled(ID_PDF_REMOVE_SECURITY));
    } else {
      EXPECT_TRUE(boxes_.shown.empty() || boxes_.shown.back() == GetLocalize().GetMessageText(834));
    }
  }
}

TEST_F(PdfEditTest, RemovePdfSecurity) {
  const std::string a = MakePdf(Path("a.pdf"), 2, 101);
  OpenPdf(a, 0);
  PDFInfo locked;
  locked.bEncryption = 1;
  g_PageManager.SetPDFinfoByFile(a.c_str(), locked);
  boxes_.answers = {IDCANCEL};
  commands_->OnCommand(ID_PDF_REMOVE_SECURITY);
  EXPECT_TRUE(pdf_.secured.empty());
  pdf_.securityResult = 0;
  boxes_.answers = {IDOK};
  commands_->OnCommand(ID_PDF_REMOVE_SECURITY);
  EXPECT_EQ(boxes_.shown.back(), GetLocalize().GetMessageText(712));
  EXPECT_EQ(g_PageManager.GetPDFinfo(0).bEncryption, 1);
  pdf_.securityResult = 1;
  boxes_.answers = {IDOK};
  commands_->OnCommand(ID_PDF_REMOVE_SECURITY);
  EXPECT_EQ(boxes_.shown.back(), GetLocalize().GetMessageText(713));
  EXPECT_EQ(g_PageManager.GetPDFinfo(0).bEncryption, 0);
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_PDF_REMOVE_SECURITY));
}

}  // namespace
}  // namespace vorta3::edit_testing
