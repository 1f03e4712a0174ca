// Automatic colour: a mixed batch of colour, grey and black-and-white sheets
// written with the compression of each page's depth, with the writer in the
// scanner's chain and through the page source.
#include <gtest/gtest.h>

#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::scancommands::testing {
namespace {

namespace fs = std::filesystem;

class ScanAutoColour : public ScanCommandTest {
 protected:
  // Runs one batch of a colour, a grey and a black-and-white sheet, in that order, and returns
  // what the target folder then holds. It sets neither rotation, KAITEN_TYPE nor compression, so a
  // test writes those to the profile beforehand. Each call needs a folder of its own, because
  // files left by an earlier batch would be returned too. The checks inside don't stop the test,
  // so callers assert the file count before indexing.
  std::vector<fs::path> Batch(const fs::path& path, int filterIndex, int multiPage = 0) {
    Feed("sheet kind=colour\nsheet kind=grey\nsheet kind=bw\n");
    Load();
    Set(TAG_AUTOPAGETYPE, 1);
    Start();
    Profile("MultiPage", multiPage);
    Profile("PagesPerFile", 2);
    fs::create_directories(path.parent_path());
    dialogs_.path = path.string();
    dialogs_.filterIndex = filterIndex;
    commands_->OnScanBatch();
    EXPECT_EQ(run_->m_nLastScanError, 0);
    // The message is only evaluated when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();
    return Files(path.parent_path());
  }
};

// What `file` holds: "JPEG", "G4" or its tiffinfo compression line.
std::string Kind(const fs::path& file) {
  // For a JPEG file the output reads like "JPEG sRGB 8": format, colour space and bit depth.
  // substr(5) cuts off "JPEG " and the prefix is put back.
  const vd::test::ToolRun id = vd::test::RunTool({"identify", "-format", "%m %[colorspace] %z", file.string()});
  if (id.out.rfind("JPEG", 0) == 0) return "JPEG " + id.out.substr(5);
  const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", file.string()});
  if (info.out.find("CCITT Group 4") != std::string::npos) return "G4";
  return info.out;
}

TEST_F(ScanAutoColour, JpegOutputKeepsBlackAndWhitePagesAsGroup4Tiff) {
  struct Row {
    const char* what;
    int rotate;
  };
  for (const Row row : {Row{"writer in the chain", 0}, Row{"through the page source", 1}}) {
    SCOPED_TRACE(row.what);
    Profile("Rotate", row.rotate);
    Profile("KAITEN_TYPE", 2);
    const fs::path dir = folder_ / ("out" + std::to_string(row.rotate));
    const auto files = Batch(dir / "mixed.jpg", 4);
    ASSERT_EQ(files.size(), 3u);
    std::vector<std::string> kinds;
    for (const auto& f : files) kinds.push_back(f.extension().string() + " " + Kind(f));
    EXPECT_EQ(kinds, (std::vector<std::string>{".jpg JPEG sRGB 8", ".jpg JPEG Gray 8", ".tif G4"}));
    const auto listed = Listed();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(fs::path(listed[2]).extension(), ".tif");
    // The black-and-white page's .tif is that page's exception; the run's own extension stays the
    // one chosen for the batch.
    EXPECT_EQ(run_->m_csExt, "jpg");
  }
}

TEST_F(ScanAutoColour, TiffOutputGivesEachDepthItsCompression) {
  Profile("TIFFCOMP_C", 6);
  Profile("TIFFCOMP_G", 1);
  Profile("TIFFCOMP_B", 4);
  Profile("Rotate", 1);
  Profile("KAITEN_TYPE", 1);
  const auto files = Batch(folder_ / "out" / "mixed.tif", 1);
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) EXPECT_TRUE(vd::test::RunToolChecked({"tiffinfo", f.string()})) << f;
  // Finds "Old-style JPEG" as well as plain "JPEG", so the test holds for either JPEG form.
  EXPECT_NE(vd::test::RunTool({"tiffinfo", files[0].string()}).out.find("JPEG"), std::string::npos);
  EXPECT_EQ(Kind(files[2]), "G4");
}

TEST_F(ScanAutoColour, MultiPageTiffKeepsEveryPage) {
  for (int rotate : {0, 1}) {
    SCOPED_TRACE(rotate);
    Profile("Rotate", rotate);
    Profile("KAITEN_TYPE", 2);
    // Mode 2 splits at PagesPerFile, which Batch sets to 2: three sheets give one file of two
    // pages and one of a single page. The page list still has an entry per page, so three for the
    // two files.
    const auto files = Batch(folder_ / ("multi" + std::to_string(rotate)) / "mixed.tif", 1, 2);
    std::vector<int> pages;
    for (const auto& f : files) pages.push_back(PageCount(f));
    EXPECT_EQ(pages, (std::vector<int>{2, 1}));
    EXPECT_EQ(Listed().size(), 3u);
  }
}

// BMP files, whose rows run bottom-up, show every page the right way up:
// each equals, pixel for pixel, the uncompressed TIFF file of the same sheet
// (whose top rows differ from its bottom rows), unturned and turned.
TEST_F(ScanAutoColour, BmpFilesShowThePagesAsTheTiffFilesDo) {
  // All three depths go uncompressed, since JPEG loss in the reference files would show up as
  // differing pixels.
  Profile("TIFFCOMP_C", 1);
  Profile("TIFFCOMP_G", 1);
  Profile("TIFFCOMP_B", 1);
  Profile("KAITEN_TYPE", 2);
  for (int rotate : {0, 1}) {
    SCOPED_TRACE(rotate);
    Profile("Rotate", rotate);
    const std::string n = std::to_string(rotate);
    const auto tiffs = Batch(folder_ / ("tif" + n) / "p.tif", 1);
    const auto bmps = Batch(folder_ / ("bmp" + n) / "p.bmp", 2);
    ASSERT_EQ(tiffs.size(), 3u);
    ASSERT_EQ(bmps.size(), 3u);
    for (std::size_t i = 0; i < bmps.size(); ++i) {
      SCOPED_TRACE(bmps[i]);
      EXPECT_EQ(DifferentPixels(bmps[i], tiffs[i]), 0);
      const fs::path flipped = folder_ / ("flipped" + n + "-" + std::to_string(i) + ".tif");
      // Proves the comparison above can fail: with a sheet that is symmetric top to bottom, a BMP
      // written upside down would also show no difference.
      ASSERT_TRUE(vd::test::RunToolChecked({"convert", tiffs[i].string(), "-flip", flipped.string()}));
      EXPECT_GT(DifferentPixels(flipped, tiffs[i]), 0) << "the sheet reads the same upside down";
    }
  }
}

}  // namespace
}  // namespace vorta3::scancommands::testing
