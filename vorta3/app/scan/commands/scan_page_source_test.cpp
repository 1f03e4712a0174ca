// Batches through the page source: pages turned by the rotation setting,
// sheets split into two pages, and multi-page PDF files written from
// memory, checked against the same sheets scanned unturned.
#include <gtest/gtest.h>

#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/pdf/pagelift_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"

namespace vorta3::scancommands::testing {
namespace {

namespace fs = std::filesystem;

// Differing pixels between two pictures after `op` (ImageMagick arguments)
// is applied to the second; -1 when they cannot be compared.
long Differ(const fs::path& picture, const fs::path& reference, const std::vector<std::string>& op,
            const fs::path& scratch) {
  // The name comes only from the reference's stem, so a later comparison against the same page
  // overwrites this PNG. That does no harm because it is compared before the function returns.
  const fs::path made = scratch / (reference.stem().string() + "-ref.png");
  std::vector<std::string> args{"convert", reference.string()};
  args.insert(args.end(), op.begin(), op.end());
  args.push_back(made.string());
  // A failed conversion must not look like a match: the tests expect exactly 0, so -1 fails them.
  if (!vd::test::RunTool(args).ok()) return -1;
  return DifferentPixels(picture, made);
}

class ScanPageSource : public ScanWithPdfEngineTest<CPageliftPdfEngine> {
 protected:
  void SetUp() override {
    ScanWithPdfEngineTest::SetUp();
    // Both settings start switched off so that a test's first batch gives the plain pages it
    // compares against. A test switches on what it needs after that.
    Profile("Rotate", 0);
    Profile("Bunkatsu", 0);
  }
  // The script's sheets into `dir` as one TIFF per page.
  std::vector<fs::path> Batch(const std::string& script, const fs::path& path, int multiPage = 0, int perFile = 1) {
    Feed(script);
    Load();
    Start();
    Profile("MultiPage", multiPage);
    Profile("PagesPerFile", perFile);
    fs::create_directories(path.parent_path());
    dialogs_.path = path.string();
    // The filter follows the extension: "doc.pdf" picks 3, "p.tif" picks 1.
    dialogs_.filterIndex = path.extension() == ".pdf" ? 3 : 1;
    commands_->OnScanBatch();
    EXPECT_EQ(run_->m_nLastScanError, 0);
    // The streamed front() is evaluated only when the expectation fails, so it is not called on an
    // empty list.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();
    // Returns whatever the folder holds, so every batch in a test needs a folder of its own;
    // otherwise earlier files would be counted and paired too.
    return Files(path.parent_path());
  }
  static constexpr const char* kScript = "sheets 3 kind=bw\n";
};

TEST_F(ScanPageSource, TurnedPagesAreTheScannedPagesTurned) {
  // Scanned before Rotate is switched on below, as the unturned reference for all three rows.
  const auto plain = Batch(kScript, folder_ / "plain" / "p.tif");
  ASSERT_EQ(plain.size(), 3u);
  struct Row {
    int type;      // KAITEN_TYPE
    const char* degrees;
  };
  for (const Row row : {Row{1, "90"}, Row{2, "180"}, Row{0, "270"}}) {
    SCOPED_TRACE(row.degrees);
    Profile("Rotate", 1);
    Profile("KAITEN_TYPE", row.type);
    const auto turned = Batch(kScript, folder_ / (std::string("r") + row.degrees) / "p.tif");
    ASSERT_EQ(turned.size(), 3u);
    for (std::size_t i = 0; i < turned.size(); ++i) {
      const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", turned[i].string()});
      // Turning must keep the black-and-white compression, which the pixel comparison alone would
      // not show.
      EXPECT_NE(info.out.find("CCITT Group 4"), std::string::npos) << info.out;
      EXPECT_EQ(Differ(turned[i], plain[i], {"-rotate", row.degrees}, folder_), 0) << turned[i];
    }
  }
}

TEST_F(ScanPageSource, SplitSheetsGiveTwoFilesFirstHalfFirst) {
  const auto plain = Batch("sheets 2 kind=bw\n", folder_ / "plain" / "p.tif");
  ASSERT_EQ(plain.size(), 2u);
  const vd::test::ToolRun size = vd::test::RunTool({"identify", "-format", "%w %h", plain[0].string()});
  int w = 0, h = 0;
  // Without both numbers the crop areas below would be built from zeros.
  ASSERT_EQ(std::sscanf(size.out.c_str(), "%d %d", &w, &h), 2);
  struct Row {
    int tate;  // BUNKATSU_TATE: 1 left and right, 2 top and bottom
    std::string first, second;
  };
  // Crop areas are width x height + left + top. With w = 1000 and h = 1400, row 1 gives
  // 500x1400+0+0 and 500x1400+500+0, row 2 gives 1000x700+0+0 and 1000x700+0+700.
  const Row rows[] = {
      {1, std::to_string(w / 2) + "x" + std::to_string(h) + "+0+0",
       std::to_string(w / 2) + "x" + std::to_string(h) + "+" + std::to_string(w / 2) + "+0"},
      {2, std::to_string(w) + "x" + std::to_string(h / 2) + "+0+0",
       std::to_string(w) + "x" + std::to_string(h / 2) + "+0+" + std::to_string(h / 2)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tate);
    Profile("Bunkatsu", 1);
    Profile("BUNKATSU_TATE", row.tate);
    const auto halves = Batch("sheets 2 kind=bw\n", folder_ / ("split" + std::to_string(row.tate)) / "p.tif");
    ASSERT_EQ(halves.size(), 4u);
    EXPECT_EQ(Listed().size(), 4u);
    for (std::size_t sheet = 0; sheet < 2; ++sheet) {
      // Sheet n gives files 2n and 2n + 1, so sheet 1 is checked against halves 2 and 3. The
      // +repage drops the offset that the crop leaves in the picture's canvas.
      EXPECT_EQ(Differ(halves[2 * sheet], plain[sheet], {"-crop", row.first, "+repage"}, folder_), 0);
      EXPECT_EQ(Differ(halves[2 * sheet + 1], plain[sheet], {"-crop", row.second, "+repage"}, folder_), 0);
    }
  }
}

TEST_F(ScanPageSource, MultiPagePdfFilesFromMemory) {
  Profile("Rotate", 1);
  Profile("KAITEN_TYPE", 2);
  const auto files = Batch("sheets 5 kind=bw\n", folder_ / "out" / "doc.pdf", 2, 2);
  ASSERT_EQ(files.size(), 3u);
  std::vector<int> pages;
  for (const auto& f : files) {
    EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", f.string()}));
    pages.push_back(PageCount(f));
  }
  // Two pages per file over five sheets: two full files, then the remaining page in the last.
  EXPECT_EQ(pages, (std::vector<int>{2, 2, 1}));
  // The page list counts pages, not files: five entries for three PDFs.
  EXPECT_EQ(Listed().size(), 5u);
}

TEST_F(ScanPageSource, MultiPageTiffFiles) {
  Profile("Rotate", 1);
  Profile("KAITEN_TYPE", 2);
  const auto files = Batch(kScript, folder_ / "out" / "doc.tif", 2, 2);
  std::vector<int> pages;
  for (const auto& f : files) pages.push_back(PageCount(f));
  // Comparing the whole vector checks the number of files as well: three sheets at two per file
  // give 2 and 1.
  EXPECT_EQ(pages, (std::vector<int>{2, 1}));
  EXPECT_EQ(Listed().size(), 3u);
}

TEST_F(ScanPageSource, OnePdfPerPage) {
  Profile("Rotate", 1);
  Profile("KAITEN_TYPE", 1);
  // Batch's defaults apply here, MultiPage 0 and PagesPerFile 1, so two sheets give two files.
  const auto files = Batch("sheets 2 kind=bw\n", folder_ / "out" / "page.pdf");
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) {
    EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", f.string()}));
    EXPECT_EQ(PageCount(f), 1);
  }
}

}  // namespace
}  // namespace vorta3::scancommands::testing
