// Every edit, undo, redo, revert and Save As over its own source run in a
// child process killed at each named step and at moments in between (see
// edit_kill_support.h), over TIFF files and over PDF files edited by the
// program's own PDF engine.
#include <gtest/gtest.h>

#include "vorta3/app/edit/edit_kill_support.h"
#include "vorta3/app/edit/pdf_edit_access.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pdf/pdf_test_support.h"

namespace vorta3::edit_testing {
namespace {

class EditKillTest : public EditTest {
 protected:
  // Both data logs are watched with the files.
  void Watch(std::vector<std::string> files) {
    files.push_back(barcode_.GetFilePath());
    files.push_back(ocr_.GetFilePath());
    run_.Watch(std::move(files));
  }
  void KillEverywhere(const std::function<void()>& body) { run_.Run(body); }
  // Two files of three pages, page 1 of each deleted; on closing, the edits
  // of the first are reverted and those of the second kept.
  void RevertOneKeepTheOther(const std::string& a, const std::string& b) {
    Open({a, b}, 0);
    Watch({a, b});
    boxes_.answers = {IDYES, IDYES, IDNO, IDYES};
    KillEverywhere([&] {
      commands_->OnDeletePage();
      Show(2);
      commands_->OnDeletePage();
      commands_->SaveOrRevertEdits();
    });
  }

  KillEverywhereRun run_;
};

TEST_F(EditKillTest, DeletePage) {
  const std::string a = MakeTiff("a.tif", 5);
  Open({a}, 1);
  Watch({a});
  KillEverywhere([&] { commands_->OnDeletePage(); });
}

TEST_F(EditKillTest, InsertFile) {
  const std::string a = MakeTiff("a.tif", 5), b = MakeTiff("b.tif", 2, 61);
  Open({a}, 2);
  LogPages(b);
  dialogs_.files = {b};
  dialogs_.pages = {1, 0, 0, {}};
  Watch({a, b});
  KillEverywhere([&] { commands_->OnInsertFile(); });
}

TEST_F(EditKillTest, ReplaceFile) {
  const std::string a = MakeTiff("a.tif", 5), b = MakeTiff("b.tif", 3, 61);
  Open({a}, 3);
  LogPages(b);
  dialogs_.files = {b};
  Watch({a, b});
  KillEverywhere([&] { commands_->OnReplaceFile(); });
}

TEST_F(EditKillTest, MovePage) {
  const std::string a = MakeTiff("a.tif", 4);
  Open({a}, 0);
  Watch({a});
  KillEverywhere([&] { commands_->OnThumbnailDrop(0, 2, 0); });
}

TEST_F(EditKillTest, UndoAndRedo) {
  const std::string a = MakeTiff("a.tif", 5);
  Open({a}, 1);
  Watch({a});
  KillEverywhere([&] {
    commands_->OnDeletePage();
    commands_->OnUndo();
    commands_->OnRedo();
  });
}

TEST_F(EditKillTest, RevertOnClose) {
  RevertOneKeepTheOther(MakeTiff("a.tif", 3), MakeTiff("b.tif", 3, 61));
}

TEST_F(EditKillTest, SaveAsOverItsOwnSource) {
  const std::string a = MakeTiff("a.tif", 4);
  Open({a}, 0);
  Watch({a});
  dialogs_.saveAs = {a, 0, 1, 0, {}};
  KillEverywhere([&] { EXPECT_EQ(commands_->FileSaveAs(), 0); });
}

// The same kills over PDF files, edited through the program's PDF engine.
class PdfKillTest : public EditKillTest {
 protected:
  void SetUp() override {
    EditKillTest::SetUp();
    ASSERT_TRUE(pdftest::RegisterFolvex(folder_ / "home"));
    g_PdfAccess.SetEngine(std::make_unique<CComPdfEngine>());
    g_PdfAccess.Register();
    app_.SetPdfAccess(&g_PdfAccess);
    ASSERT_EQ(g_PdfAccess.GetCapabilities() & (kPdfCanDelete | kPdfCanInsert), kPdfCanDelete | kPdfCanInsert)
        << "Folvex edits pages";
    port_ = std::make_unique<CPdfEditAccess>(g_PdfAccess);
    commands_->SetPdf(port_.get());
  }
  void TearDown() override {
    commands_->SetPdf(nullptr);
    app_.SetPdfAccess(nullptr);
    pagefiles::SetPdfPageAccess(nullptr);
    pagefiles::SetPdfPageImageReader(nullptr);
    g_PdfAccess.SetEngine(nullptr);
    EditKillTest::TearDown();
  }
  // A PDF of `pages` pages, each with a row in both logs (pages scanned
  // earlier), so the logs' rewrites are watched too.
  std::string MakePdf(const std::string& name, int pages, std::int32_t width) {
    const fs::path pdf = folder_ / name;
    EXPECT_TRUE(pdftest::MakeOwnPdf(pdf, pages, width, 300, 100));
    for (int page = 1; page <= pages; ++page) {
      const std::string ref = PageRef(pdf.string(), page);
      EXPECT_EQ(barcode_.WriteLine(ref, "bar " + name + std::to_string(page)), 0);
      EXPECT_EQ(ocr_.WriteLine(ref, "ocr " + name + std::to_string(page)), 0);
    }
    return pdf.string();
  }
  std::unique_ptr<CPdfEditAccess> port_;
};

TEST_F(PdfKillTest, DeletePage) {
  const std::string a = MakePdf("a.pdf", 4, 400);
  Open({a}, 1);
  Watch({a});
  KillEverywhere([&] { commands_->OnDeletePage(); });
}

TEST_F(PdfKillTest, InsertAndReplaceFromAPdf) {
  const std::string a = MakePdf("a.pdf", 3, 400), b = MakePdf("b.pdf", 2, 500);
  Open({a}, 1);
  dialogs_.files = {b};
  dialogs_.pages = {1, 0, 0, {}};
  Watch({a, b});
  KillEverywhere([&] {
    commands_->OnInsertFile();
    commands_->OnReplaceFile();
  });
}

TEST_F(PdfKillTest, MovePageThenUndoAndRedo) {
  const std::string a = MakePdf("a.pdf", 4, 400);
  Open({a}, 0);
  Watch({a});
  KillEverywhere([&] {
    commands_->OnThumbnailDrop(0, 2, 0);
    commands_->OnUndo();
    commands_->OnRedo();
  });
}

TEST_F(PdfKillTest, RevertOnClose) { RevertOneKeepTheOther(MakePdf("a.pdf", 3, 400), MakePdf("b.pdf", 3, 500)); }

// All pages saved as one PDF over the file they come from: the engine
// writes them under a temporary name beside it, renamed over it at the end.
TEST_F(PdfKillTest, SaveAsOverItsOwnSource) {
  const std::string a = MakePdf("a.pdf", 3, 400);
  Open({a}, 0);
  Watch({a});
  dialogs_.saveAs = {a, 2, 1, 0, {}};
  KillEverywhere([&] { EXPECT_EQ(commands_->FileSaveAs(), 0); });
}

// Save As writes a PDF page turned as it is shown: saved over its own file,
// the pages are listed anew, upright, so that none is shown turned twice.
using PdfSaveAsTest = PdfKillTest;

TEST_F(PdfSaveAsTest, ATurnedPageSavedOverItsFileIsListedUpright) {
  const std::string a = MakePdf("a.pdf", 2, 400);
  Open({a}, 0);
  g_PageManager.SetInt(0, kTagOrientation, 2);  // shown turned by 90 degrees
  dialogs_.saveAs = {a, 2, 1, 0, {}};
  ASSERT_EQ(commands_->FileSaveAs(), 0);
  EXPECT_TRUE(pdftest::QpdfCheck(a));
  EXPECT_EQ(List(), (std::vector<std::string>{a + "(1)", a + "(2)"}));
  EXPECT_EQ(g_PageManager.GetInt(0, kTagOrientation), 1);
  // The turn is in the file: its first page lies on its side now.
  const vd::test::ToolRun info = vd::test::RunTool({"pdfinfo", "-f", "1", "-l", "2", a});
  const auto rot = info.out.find("rot:");
  ASSERT_NE(rot, std::string::npos) << info.out;
  EXPECT_EQ(std::atoi(info.out.c_str() + rot + 4), 90) << info.out;
}

}  // namespace
}  // namespace vorta3::edit_testing
