// Multi-stream batches from a SimScanner: every image of a duplex sheet into
// the files of its stream, each stream with its own file type, names and
// counters.
#include <gtest/gtest.h>

#include "vorta3/app/scan/commands/scan_test_support.h"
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

// Multi-page files and PDF files within a stream are refused before
// anything is scanned, with the kit's "not supported" text.
TEST_F(ScanMultiStream, MultiPageAndPdfStreamsAreRefused) {
  struct Row {
    const char* what;
    int multiPage1;
    int fileType2;
  };
  for (const Row row : {Row{"multi-page primary", 2, 0}, Row{"PDF secondary", 0, 2}}) {
    SCOPED_TRACE(row.what);
    Feed("sheets 2 kind=bw\n");
    Load();
    Start();
    Profile("MultiStream", 1);
    Stream("Use_2", 1);
    Stream("FileType_1", 0);
    Stream("FileType_2", row.fileType2);
    Stream("MultiPage_1", row.multiPage1);
    Stream("MultiPage_2", 0);
    boxes_.shown.clear();
    const fs::path out = folder_ / (std::string("out-") + std::to_string(row.fileType2));
    fs::create_directories(out);
    dialogs_.path = (out / "doc.tif").string();
    commands_->OnScanBatch();
    EXPECT_EQ(run_->m_nLastScanError, PIX_ERR_UNSUPPORTED);
    EXPECT_FALSE(boxes_.shown.empty());
    EXPECT_TRUE(Files(out).empty());
    EXPECT_TRUE(Listed().empty());
  }
}

}  // namespace
}  // namespace vorta3::scancommands::testing
