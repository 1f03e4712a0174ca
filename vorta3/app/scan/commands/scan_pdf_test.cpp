// Batches into multi-page PDF files from a SimScanner script: files of the
// pages-per-file size merged as they complete, the last one merged by the
// command after the pass, pixels equal to the scanned pages, and a merge
// that fails keeping the scanned pages where the user is told.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testing/small_disk.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/app/scan/pipeline/pdf_merge.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/output_folder.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pagelift_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pdf/pdf_test_support.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::scancommands::testing {
namespace {

namespace fs = std::filesystem;

// The pixels of every image of a PDF as PBM/PGM/PPM files, in page order.
std::vector<fs::path> PdfImages(const fs::path& pdf, const fs::path& dir) {
  fs::create_directories(dir);
  vd::test::RunToolChecked({"pdfimages", "-png", pdf.string(), (dir / "img").string()});
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

class ScanBatchPdf : public ScanWithPdfEngineTest<CPageliftPdfEngine> {
 protected:
  void Batch(const fs::path& path, int multiPage, int perFile) {
    Start();
    Profile("MultiPage", multiPage);
    Profile("PagesPerFile", perFile);
    std::filesystem::create_directories(path.parent_path());
    dialogs_.path = path.string();
    dialogs_.filterIndex = path.extension() == ".pdf" ? 3 : 1;
    commands_->OnScanBatch();
  }
};

TEST_F(ScanBatchPdf, FilesOfTwoPagesAndTheLastMergedByTheCommand) {
  const std::string script = "sheets 5 kind=bw\n";
  Feed(script);
  Load();
  Batch(folder_ / "tif" / "page.tif", 0, 1);
  ASSERT_EQ(run_->m_nLastScanError, 0);
  const auto scanned = Files(folder_ / "tif");
  ASSERT_EQ(scanned.size(), 5u);

  Feed(script);
  Load();
  Batch(folder_ / "out" / "doc.pdf", 2, 2);
  EXPECT_EQ(run_->m_nLastScanError, 0);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 3u);
  std::vector<int> pages;
  int page = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    EXPECT_EQ(f.extension(), ".pdf");
    EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", f.string()}));
    pages.push_back(PageCount(f));
    const auto images = PdfImages(f, folder_ / ("img-" + f.stem().string()));
    for (const auto& image : images) {
      ASSERT_LT(page, 5);
      EXPECT_EQ(DifferentPixels(image, scanned[static_cast<std::size_t>(page)]), 0) << image;
      ++page;
    }
  }
  EXPECT_EQ(pages, (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(page, 5);
  const auto listed = Listed();
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[0], files[0].string() + "(1)");
  EXPECT_EQ(listed[4], files[2].string() + "(1)");
  // No pages file is left behind.
  for (const auto& f : Files(folder_ / "out")) EXPECT_EQ(f.filename().string().rfind("~~$", 0), std::string::npos);
}

TEST_F(ScanBatchPdf, OneMultiPageFile) {
  Feed("sheets 3 kind=bw\n");
  Load();
  Batch(folder_ / "out" / "all.pdf", 1, 2);
  EXPECT_EQ(run_->m_nLastScanError, 0);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(PageCount(files[0]), 3);
  EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", files[0].string()}));
}

TEST_F(ScanBatchPdf, AFailedMergeKeepsThePagesAndNamesThem) {
  const fs::path out = folder_ / "out";
  const fs::path pages = out / "~~$kept.pdf";
  vd::test::WriteFile(pages, "%PDF-1.4 pages");
  // The target exists but cannot be read by the engine: the pages cannot go in.
  vd::test::WriteFile(out / "target.pdf", "not a pdf");
  AddTempFile(pages.string());
  Start();
  EXPECT_LT(MergePdfPages((out / "target.pdf").string(), pages.string()), 0);
  EXPECT_TRUE(fs::exists(pages));
  DeleteTempFiles();
  EXPECT_TRUE(fs::exists(pages)) << "the kept pages are no temporary file";
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].find(pages.string()), std::string::npos);
  EXPECT_EQ(vd::test::ReadFile(out / "target.pdf"), "not a pdf");
}

// The disk fills up part-way through a multi-page PDF: the pages that
// fitted stay in the file the user named, whole, and are the pages listed;
// the user is told once, naming the file; no working or staging file is left
// in the folder.
TEST_F(ScanBatchPdf, AFullDiskKeepsThePagesThatFittedAndSaysSoOnce) {
  constexpr const char* kSheets = "sheets 8 kind=grey\n";
  // The size of a file of one page.
  Feed("sheet kind=grey\n");
  Load();
  Set(TAG_BITSPERSAMPLE, 8);
  Batch(folder_ / "one" / "one.pdf", 1, 2);
  ASSERT_EQ(run_->m_nLastScanError, 0);
  const std::uintmax_t page = fs::file_size(folder_ / "one" / "one.pdf");
  g_PageManager.RemoveAll();

  const fs::path disk = folder_ / "disk";
  const fs::path target = disk / "scan_full.pdf";
  const fs::path report = folder_ / "report.txt";
  const int result = vd::test::RunOnSmallDisk(disk, (page * 7 / 2 + 4095) / 4096 * 4096, [&] {
    std::string problems;
    const auto problem = [&](const std::string& what) { problems += what + "\n"; };
    Feed(kSheets);
    Load();
    Set(TAG_BITSPERSAMPLE, 8);
    boxes_.shown.clear();
    Batch(target, 1, 2);
    const auto listed = Listed();
    if (run_->m_nLastScanError >= 0) problem("the batch ended well");
    if (listed.empty() || listed.size() >= 8) problem("pages listed: " + std::to_string(listed.size()));
    if (!fs::exists(target)) {
      problem("no " + target.string());
    } else {
      if (!vd::test::RunTool({"qpdf", "--check", target.string()}).ok()) problem("qpdf --check fails");
      if (PageCount(target) != static_cast<int>(listed.size()))
        problem("pages in the file: " + std::to_string(PageCount(target)));
    }
    for (const auto& f : Files(disk))
      if (f != target) problem("left behind: " + f.string());
    // One box: the disk is full, naming the file.
    if (boxes_.shown.size() != 1 || boxes_.shown[0] != FolderTroubleMessage(FolderTrouble::kFull, target.string())) {
      problem("boxes: " + std::to_string(boxes_.shown.size()));
      for (const auto& box : boxes_.shown) problem("box: " + box);
    }
    vd::test::WriteFile(report, problems);
    return 0;
  });
  if (result == vd::test::kNoSmallDisk) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_EQ(result, 0);
  EXPECT_EQ(vd::test::ReadFile(report), "");
}

// The files a batch makes for the user get the mode the umask gives a new
// file, whatever their type and however many pages they hold; the program's
// private state stays the user's alone.
TEST_F(ScanBatchPdf, OutputFilesTakeTheModeOfTheUmask) {
  const struct {
    const char* name;
    int multiPage;
  } cases[] = {{"single.tif", 0}, {"multi.tif", 1}, {"single.pdf", 0}, {"multi.pdf", 1}};
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{002}}) {
    const mode_t before = ::umask(mask);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " under umask " + std::to_string(mask));
      Feed("sheets 2 kind=bw\n");
      Load();
      const fs::path dir = folder_ / ("umask" + std::to_string(mask)) / c.name;
      Batch(dir / c.name, c.multiPage, 2);
      EXPECT_EQ(run_->m_nLastScanError, 0);
      const auto files = Files(dir);
      EXPECT_FALSE(files.empty());
      for (const auto& f : files) {
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << f;
      }
    }
    ::umask(before);
  }
  for (const auto& f : Files(folder_ / "home")) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << f;
  }
  struct stat log {};
  ASSERT_EQ(::stat((folder_ / "Vorta3App.log").c_str(), &log), 0);
  EXPECT_EQ(log.st_mode & 077, 0u);
}

// Scanned one-page PDFs go into a multi-page target through Folvex: copied
// for the first page, appended after, replacing pages while the replace
// span lasts and inserted after it.
TEST_F(ScanBatchPdf, ScannedPagesGoIntoTheTargetByScanState) {
  ASSERT_TRUE(pdftest::RegisterFolvex(folder_ / "home"));
  g_PdfAccess.SetEngine(std::make_unique<CComPdfEngine>());
  const fs::path out = folder_ / "out";
  ASSERT_TRUE(pdftest::MakeOwnPdf(out / "one.pdf", 1, 400, 300, 100));
  const fs::path target = out / "target.pdf";
  Start();
  run_->m_nMultiPage = 1;
  PageSaveRecord record;
  record.nFileType = kFileTypePdf;
  std::snprintf(record.szFileName, sizeof record.szFileName, "%s", (out / "one.pdf").c_str());
  std::snprintf(record.szPdfTarget, sizeof record.szPdfTarget, "%s", target.c_str());
  run_->m_nScanState = kScanBatchToFiles;
  ASSERT_EQ(InsertScannedPdfPage(*run_, record, 0), 0);
  EXPECT_EQ(PageCount(target), 1);
  const int appended = InsertScannedPdfPage(*run_, record, 1);
  EXPECT_EQ(appended, 0);
  EXPECT_EQ(PageCount(target), 2);
  // Replacing from page 1 with a span of one page: the first page is
  // replaced, the next one inserted.
  run_->m_nScanState = kScanReplacePages;
  run_->m_nInsertBase = 0;
  run_->m_nReplaceSpan = 1;
  run_->m_nCurrentPage = -1;
  EXPECT_EQ(InsertScannedPdfPage(*run_, record, 0), 0);
  EXPECT_EQ(PageCount(target), 2);
  run_->m_nCurrentPage = 1;
  EXPECT_EQ(InsertScannedPdfPage(*run_, record, 0), 0);
  EXPECT_EQ(PageCount(target), 3);
  EXPECT_TRUE(pdftest::QpdfCheck(target));
  // Pages merged into an existing target are added at its end.
  ASSERT_TRUE(pdftest::MakeOwnPdf(out / "pages.pdf", 2, 400, 300, 100));
  EXPECT_EQ(MergePdfPages(target.string(), (out / "pages.pdf").string()), 0);
  EXPECT_EQ(PageCount(target), 5);
  EXPECT_FALSE(fs::exists(out / "pages.pdf"));
  // Another producer's file is not written into.
  const std::string before = vd::test::ReadFile(target);
  pdftest::MakeInfoPdf(out / "foreign.pdf", "", "Another Maker");
  std::snprintf(record.szFileName, sizeof record.szFileName, "%s", (out / "foreign.pdf").c_str());
  run_->m_nScanState = kScanBatchToFiles;
  EXPECT_EQ(InsertScannedPdfPage(*run_, record, 5), kErrPdfEdit);
  EXPECT_EQ(vd::test::ReadFile(target), before);
}

}  // namespace
}  // namespace vorta3::scancommands::testing
