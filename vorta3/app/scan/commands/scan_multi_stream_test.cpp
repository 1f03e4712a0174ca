// Multi-stream batches from a SimScanner: every image of a duplex sheet into
// the files of its stream, each stream with its own file type, names and
// counters.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "testing/file_size_limit.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pdf/pdf_test_support.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3::scancommands::testing {
namespace {

namespace fs = std::filesystem;

using ScanMultiStream = ScanCommandTest;

void Stream(const char* key, int value) { vd::platform::WriteProfileInt("MultiStream", key, value); }

TEST_F(ScanMultiStream, DuplexSheetsGiveFourImagesIntoPrimaryAndSecondaryFiles) {
  Feed("sheets 2 kind=grey\n");
  Load();
  Set(TAG_SCANTYPE, PIX_SCANTYPE_DUPLEX);
  Start();
  Profile("MultiStream", 1);
  Profile("MultiPage", 0);
  Stream("Use_2", 1);
  Stream("Use_4", 1);
  Stream("FileType_1", 0);  // TIFF
  Stream("FileType_2", 3);  // JPEG
  Stream("MultiPage_1", 0);
  Stream("MultiPage_2", 0);
  for (const char* key : {"ImageTypeVal_1", "ImageTypeVal_3"}) Stream(key, IMAGETYPE_BW);
  for (const char* key : {"ImageTypeVal_2", "ImageTypeVal_4"}) Stream(key, IMAGETYPE_GRAY8);
  dialogs_.path = (folder_ / "out" / "doc.tif").string();
  commands_->OnScanBatch();
  EXPECT_EQ(run_->m_nLastScanError, 0);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();
  const auto files = Files(folder_ / "out");
  std::vector<std::string> primary, secondary;
  for (const auto& f : files) {
    const std::string name = f.filename().string();
    if (name.find("Pri") != std::string::npos) {
      primary.push_back(name);
      EXPECT_EQ(f.extension(), ".tif");
      EXPECT_NE(vd::test::RunTool({"tiffinfo", f.string()}).out.find("CCITT Group 4"), std::string::npos) << name;
    } else if (name.find("Sec") != std::string::npos) {
      secondary.push_back(name);
      EXPECT_EQ(f.extension(), ".jpg");
      EXPECT_TRUE(vd::test::RunToolChecked({"djpeg", "-outfile", "/dev/null", f.string()})) << name;
    } else {
      ADD_FAILURE() << "a file of no stream: " << name;
    }
  }
  EXPECT_EQ(primary.size(), 4u);
  EXPECT_EQ(secondary.size(), 4u);
  EXPECT_EQ(Listed().size(), 8u);
  EXPECT_EQ(run_->m_nPageCounter[1], 4);
  EXPECT_EQ(run_->m_nPageCounter[2], 4);
}

// One file per image is named with its own stream's scan values: the
// resolution of the stream in the name, not the one of the image before.
TEST_F(ScanMultiStream, EachStreamsFilesAreNamedWithItsOwnResolution) {
  Feed("sheets 2 kind=grey\n");
  Load();
  Start();
  Profile("MultiStream", 1);
  Stream("Use_2", 1);
  Stream("Use_4", 0);
  Stream("FileType_1", 0);
  Stream("FileType_2", 0);
  Stream("MultiPage_1", 0);
  Stream("MultiPage_2", 0);
  Stream("ImageTypeVal_1", IMAGETYPE_BW);
  Stream("ImageTypeVal_2", IMAGETYPE_GRAY8);
  Stream("ResolutionVal_1", 200);
  Stream("ResolutionVal_2", 300);
  Stream("dwFlag_1", 0x110);  // resolution, counter
  Stream("dwFlag_2", 0x110);
  dialogs_.path = (folder_ / "out" / "doc.tif").string();
  commands_->OnScanBatch();
  EXPECT_EQ(run_->m_nLastScanError, 0);
  for (const auto& shown : boxes_.shown) ADD_FAILURE() << shown;
  std::vector<std::string> names;
  for (const auto& f : Files(folder_ / "out")) names.push_back(f.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"docPri2000001.tif", "docPri2000002.tif", "docSec3000001.tif",
                                             "docSec3000002.tif"}));
}

// A stored job scans with the streams it keeps, not with the profile's.
TEST_F(ScanMultiStream, AStoredJobScansWithItsOwnStreams) {
  CJobFile jobs((folder_ / "data").string() + "/", {});
  ScanFileSetting job;
  job.FileName = (folder_ / "out" / "job.tif").string();
  job.FileFormatIndex = 0;
  job.MultiPage = 0;
  job.Jpeg.Quality = 80;
  job.Tiff = {4, 6, 6};
  job.MultiStream.Enable = 1;
  job.MultiStream.Use = {1, 1, 0, 0};
  job.MultiStream.FType = {0, 3};  // TIFF, JPEG
  job.MultiStream.Mode = {IMAGETYPE_BW, IMAGETYPE_GRAY8, IMAGETYPE_BW, IMAGETYPE_GRAY8};
  job.MultiStream.Dpi = {200, 200, 200, 200};
  job.MultiStream.Schema1 = job.MultiStream.Schema2 = {1, 256, 4, 1, 1, 1};
  jobs.SetJobNo(3);
  ASSERT_GE(jobs.WriteSettingFile(job), 0);
  // The profile asks for something else: TIFF secondary files, no second stream.
  Stream("Use_2", 0);
  Stream("FileType_2", 0);
  Feed("sheets 2 kind=grey\n");
  Load();
  Start();
  commands_->SetJobFile(&jobs);
  app_->m_nJobNo = 3;
  run_->m_nJobRun = kJobScanToFolder;
  commands_->OnScanBatch();
  EXPECT_EQ(run_->m_nLastScanError, 0);
  for (const auto& shown : boxes_.shown) ADD_FAILURE() << shown;
  int primary = 0, secondary = 0;
  for (const auto& f : Files(folder_ / "out")) {
    const std::string name = f.filename().string();
    if (name.find("Pri") != std::string::npos) {
      ++primary;
      EXPECT_EQ(f.extension(), ".tif") << name;
    } else if (name.find("Sec") != std::string::npos) {
      ++secondary;
      EXPECT_EQ(f.extension(), ".jpg") << name;
    } else {
      ADD_FAILURE() << "a file of no stream: " << name;
    }
  }
  EXPECT_EQ(primary, 2);
  EXPECT_EQ(secondary, 2);
}

// How each stream writes its files.
struct StreamFiles {
  int fileType1, multi1, perFile1;
  int fileType2, multi2, perFile2;
};

class ScanMultiStreamFiles : public ScanWithPdfEngineTest<CComPdfEngine> {
 protected:
  void SetUp() override {
    ScanWithPdfEngineTest::SetUp();
    // The stream's PDF pages go into their target through Folvex.
    ASSERT_TRUE(pdftest::RegisterFolvex(folder_ / "home"));
  }
  // Black-and-white primary and grey secondary images of `sheets` sheets
  // into `out`.
  void Prepare(const fs::path& out, int sheets, bool duplex, const StreamFiles& files) {
    Feed("sheets " + std::to_string(sheets) + " kind=grey\n");
    Load();
    if (duplex) Set(TAG_SCANTYPE, PIX_SCANTYPE_DUPLEX);
    Start();
    Profile("MultiStream", 1);
    Stream("Use_2", 1);
    Stream("Use_4", duplex ? 1 : 0);
    Stream("FileType_1", files.fileType1);
    Stream("FileType_2", files.fileType2);
    Stream("MultiPage_1", files.multi1);
    Stream("MultiPage_2", files.multi2);
    Stream("PagesPerFile_1", files.perFile1);
    Stream("PagesPerFile_2", files.perFile2);
    for (const char* key : {"ImageTypeVal_1", "ImageTypeVal_3"}) Stream(key, IMAGETYPE_BW);
    for (const char* key : {"ImageTypeVal_2", "ImageTypeVal_4"}) Stream(key, IMAGETYPE_GRAY8);
    boxes_.shown.clear();
    fs::create_directories(out);
    dialogs_.path = (out / "doc.tif").string();
  }
  // Every listed page "file(n)" (or "file" of a one-page file) is page n of
  // a whole file that holds exactly the pages listed for it, in order: ""
  // when so, else what is not.
  static std::string ListedPagesHeld(const std::vector<std::string>& listed) {
    std::map<std::string, int> pages;
    for (const std::string& entry : listed) {
      const auto open = entry.rfind('(');
      const std::string file = open == std::string::npos ? entry : entry.substr(0, open);
      const int page = open == std::string::npos ? 1 : std::atoi(entry.c_str() + open + 1);
      if (page != ++pages[file]) return "out of order: " + entry;
    }
    for (const auto& [file, count] : pages) {
      const bool pdf = fs::path(file).extension() == ".pdf";
      if (pdf ? !pdftest::QpdfCheck(file) : !vd::test::RunTool({"tiffinfo", "-D", file}).ok())
        return "not whole: " + file;
      if (PageCount(file) != count) return file + " holds " + std::to_string(PageCount(file)) + " pages";
    }
    return "";
  }
};

// Multi-page files and PDF files within a stream: each stream keeps its own
// writer, so the pages of both streams go into their own files whole, each
// stream's files numbered on their own.
TEST_F(ScanMultiStreamFiles, MultiPageTiffAndPdfStreamsKeepEveryPage) {
  struct Row {
    const char* what;
    bool duplex;
    StreamFiles files;
    std::vector<std::string> primary, secondary;  // file names
    std::vector<int> primaryPages, secondaryPages;
  };
  const Row rows[] = {
      {"TIFF file and PDF file", false, {0, 1, 2, 2, 1, 2}, {"docPri.tif"}, {"docSec.pdf"}, {3}, {3}},
      {"PDF file and TIFF file, duplex", true, {2, 1, 2, 0, 1, 2}, {"docPri.pdf"}, {"docSec.tif"}, {6}, {6}},
      {"TIFF files of two and PDF files of four, duplex",
       true,
       {0, 2, 2, 2, 2, 4},
       {"docPri0001.tif", "docPri0002.tif", "docPri0003.tif"},
       {"docSec0001.pdf", "docSec0002.pdf"},
       {2, 2, 2},
       {4, 2}},
      {"TIFF files of two and one-page TIFF files", false, {0, 2, 2, 0, 0, 2}, {"docPri0001.tif", "docPri0002.tif"},
       {"docSec0001.tif", "docSec0002.tif", "docSec0003.tif"}, {2, 1}, {1, 1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path out = folder_ / row.what;
    Prepare(out, 3, row.duplex, row.files);
    commands_->OnScanBatch();
    EXPECT_EQ(run_->m_nLastScanError, 0);
    for (const auto& shown : boxes_.shown) ADD_FAILURE() << shown;
    std::vector<std::string> primary, secondary;
    std::vector<int> primaryPages, secondaryPages;
    for (const auto& f : Files(out)) {
      const std::string name = f.filename().string();
      const bool isPrimary = name.find("Pri") != std::string::npos;
      if (!isPrimary && name.find("Sec") == std::string::npos) {
        ADD_FAILURE() << "a file of no stream: " << name;
        continue;
      }
      EXPECT_EQ(f.parent_path(), out) << name;
      (isPrimary ? primary : secondary).push_back(name);
      (isPrimary ? primaryPages : secondaryPages).push_back(PageCount(f));
    }
    EXPECT_EQ(primary, row.primary);
    EXPECT_EQ(secondary, row.secondary);
    EXPECT_EQ(primaryPages, row.primaryPages);
    EXPECT_EQ(secondaryPages, row.secondaryPages);
    EXPECT_EQ(ListedPagesHeld(Listed()), "");
    EXPECT_EQ(Listed().size(), static_cast<std::size_t>(row.duplex ? 12 : 6));
  }
}

// The disk fills up while the secondary stream's PDF file takes its fourth
// page: the failure is shown and ends the batch, and every page listed as
// saved -- of both streams -- stays in a whole file.
TEST_F(ScanMultiStreamFiles, AFullDiskLosesNoPageListedAsSaved) {
  const StreamFiles files{0, 1, 2, 2, 1, 2};
  // The sizes of the secondary file after three and four sheets.
  std::vector<std::uintmax_t> sizes;
  for (int sheets : {3, 4}) {
    const fs::path out = folder_ / ("size" + std::to_string(sheets));
    Prepare(out, sheets, false, files);
    commands_->OnScanBatch();
    ASSERT_EQ(run_->m_nLastScanError, 0);
    sizes.push_back(fs::file_size(out / "docSec.pdf"));
  }
  ASSERT_LT(sizes[0], sizes[1]);
  const fs::path out = folder_ / "out";
  Prepare(out, 4, false, files);
  SetAppLogLevel(0);  // the debug log would reach the limit first
  const int child = vd::test::RunWithFileSizeLimit((sizes[0] + sizes[1]) / 2, [&] {
    commands_->OnScanBatch();
    if (run_->m_nLastScanError >= 0) return 1;
    if (boxes_.shown.empty()) return 2;
    std::string listed;
    for (const std::string& entry : Listed()) listed += entry + "\n";
    vd::test::WriteFile(folder_ / "listed.txt", listed);
    return 0;
  });
  ASSERT_EQ(child, 0);
  std::vector<std::string> listed;
  std::istringstream lines(vd::test::ReadFile(folder_ / "listed.txt"));
  for (std::string line; std::getline(lines, line);) listed.push_back(line);
  // All four primary pages (each sheet's first image) and three secondary.
  EXPECT_EQ(listed.size(), 7u);
  EXPECT_EQ(ListedPagesHeld(listed), "");
  EXPECT_EQ(PageCount(out / "docPri.tif"), 4);
  EXPECT_EQ(PageCount(out / "docSec.pdf"), 3);
}

// A child running a two-stream batch (a multi-page TIFF file and a PDF
// file) is killed at moments spread over the batch. Every page the log shows
// listed as saved is in a whole file: the PDF target, or the staged copy of
// the TIFF target, which the batch names only at its end.
TEST_F(ScanMultiStreamFiles, AKillMidBatchLosesNoPageListedAsSaved) {
  const StreamFiles files{0, 1, 2, 2, 1, 2};
  const fs::path out = folder_ / "out";
  const fs::path log = folder_ / "Vorta3App.log";
  const auto child = [&](std::chrono::microseconds killAfter) {
    fs::remove_all(out);
    fs::remove(log);
    Prepare(out, 4, false, files);
    vd::test::RunInChild(
        [&] {
          commands_->OnScanBatch();
          return 0;
        },
        killAfter);
  };
  // The pages the log shows put into the page list, per file.
  const auto listed = [&] {
    std::map<std::string, int> pages;
    std::istringstream lines(vd::test::ReadFile(log));
    const std::string key = "PageManager:InitPageInfo Start File=";
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find(key);
      if (at == std::string::npos) continue;
      const std::string entry = line.substr(at + key.size(), line.find(", BarText=") - at - key.size());
      ++pages[entry.substr(0, entry.rfind('('))];
    }
    return pages;
  };
  const auto start = std::chrono::steady_clock::now();
  child(std::chrono::microseconds(-1));
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(PageCount(out / "docPri.tif"), 4);
  ASSERT_EQ(PageCount(out / "docSec.pdf"), 4);
  ASSERT_EQ(listed(), (std::map<std::string, int>{{(out / "docPri.tif").string(), 4}, {(out / "docSec.pdf").string(), 4}}));
  // The pages are written in the later part of the batch, after the modules
  // are loaded: the moments lie closer together there.
  constexpr int kMoments = 24;
  for (int m = 4; m < kMoments * 3 / 4; ++m) {
    SCOPED_TRACE(m);
    child(took * m / kMoments);
    for (const auto& [file, count] : listed()) {
      SCOPED_TRACE(file);
      if (fs::path(file).extension() == ".pdf") {
        EXPECT_TRUE(pdftest::QpdfCheck(file));
        EXPECT_GE(PageCount(file), count);
        continue;
      }
      // The TIFF target, or while the batch ran its staged copy.
      int held = fs::exists(file) && vd::test::RunTool({"tiffinfo", "-D", file}).ok() ? PageCount(file) : 0;
      for (const auto& f : Files(out)) {
        const std::string name = f.filename().string();
        if (name.starts_with("~~$") && f.extension() == ".tmp" && vd::test::RunTool({"tiffinfo", "-D", f.string()}).ok())
          held = std::max(held, PageCount(f));
      }
      EXPECT_GE(held, count);
    }
  }
}

}  // namespace
}  // namespace vorta3::scancommands::testing
