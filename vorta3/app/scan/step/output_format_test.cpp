// Compression, rotation, pipeline choice and the per-page output tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/scan/step/step_test_support.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scan_test_support.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {
namespace {

using scanstep::testing::ClientMode;
using scanstep::testing::ScanStepTest;
using scanstep::testing::TagHolder;

// The TIFF rows set no compressions, so they also pin the defaults of CompressionChoice: G4 for
// 1-bit and JPEG for grey and colour. The rows expecting 0 are formats without a rule;
// ChooseCompression reports them and leaves the fallback to GetCompression.
TEST(ScanStepCompression, TableOfCases) {
  struct Case {
    const char* what;
    const char* ext;
    int spp, bps;
    bool pdfJpeg, jpegAvailable;
    int expected;
  };
  const Case cases[] = {
      {"jpg whatever the image", "jpg", 1, 1, false, false, kCompressionJpeg},
      {"JPG in capitals", "JPG", 3, 8, false, false, kCompressionJpeg},
      {"bmp", "bmp", 3, 8, false, false, kCompressionBmp},
      {"pdf colour with JPEG on and offered", "pdf", 3, 8, true, true, kCompressionJpeg},
      {"pdf grey with JPEG on and offered", "PDF", 1, 8, true, true, kCompressionJpeg},
      {"pdf 1-bit never JPEG", "pdf", 1, 1, true, true, kCompressionNone},
      {"pdf JPEG setting off", "pdf", 3, 8, false, true, kCompressionNone},
      {"pdf scanner offers no JPEG", "pdf", 3, 8, true, false, kCompressionNone},
      {"tif 1-bit", "tif", 1, 1, false, false, kCompressionG4},
      {"tif grey", "tif", 1, 8, false, false, kCompressionJpeg},
      {"tif colour", "tif", 3, 8, false, false, kCompressionJpeg},
      {"tif 4-bit grey unknown", "tif", 1, 4, false, false, 0},
      {"tif 16-bit colour unknown", "tif", 3, 16, false, false, 0},
      {"tif nothing read", "tif", 0, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    CompressionChoice choice;
    choice.extension = c.ext;
    choice.samplesPerPixel = c.spp;
    choice.bitsPerSample = c.bps;
    choice.pdfJpeg = c.pdfJpeg;
    choice.jpegAvailable = c.jpegAvailable;
    EXPECT_EQ(ChooseCompression(choice), c.expected) << c.what;
  }
}

// The expected 1 is kRotationNone. It comes out for rotate 0 whatever the type, and for types
// outside 0 to 2. The pair -5, 1 gives 2 because any non-zero rotate counts as on.
TEST(ScanStepRotation, TableOfCases) {
  struct Case {
    int rotate, type, expected;
  };
  const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 7, 1}, {1, 0, 4}, {1, 1, 2},
                        {1, 2, 3}, {1, 3, 1}, {1, -1, 1}, {-5, 1, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(MapRotationMode(c.rotate, c.type), c.expected) << c.rotate << "," << c.type;
}

TEST(ScanStepPipelineChoice, TableOfCases) {
  struct Case {
    const char* what;
    PipelineChoice choice;
    int expected;
  };
  // Fills in only the extension and the compression. Everything else stays at its default, which
  // by itself asks for no page source.
  const auto with = [](const char* ext, int compression) {
    PipelineChoice c;
    c.extension = ext;
    c.compression = compression;
    return c;
  };
  std::vector<Case> cases = {
      {"G4 TIFF, nothing else", with("tif", kCompressionG4), 0},
      {"JPEG file", with("jpg", kCompressionJpeg), 0},
      {"uncompressed TIFF", with("tif", kCompressionNone), 1},
      {"TIFF with the second JPEG variant", with("TIF", kCompressionJpegVariant), 1},
      {"temporary TIFF uncompressed", with("tmp", kCompressionNone), 1},
      {"JPEG-in-TIFF", with("tif", kCompressionJpeg), 0},
      {"bmp", with("BMP", kCompressionBmp), 1},
      {"PDF of a grey scanner", with("pdf", kCompressionNone), 0},
  };
  // This case and the next two start from a G4 TIFF, which gives 0 on its own, so the 1 can come
  // only from the single field changed.
  Case rotated{"rotation on", with("tif", kCompressionG4), 1};
  rotated.choice.rotation = 4;
  Case split{"page split", with("tif", kCompressionG4), 1};
  split.choice.splitMode = 2;
  Case separated{"separation detection", with("tif", kCompressionG4), 1};
  separated.choice.separationDetection = 3;
  // Together with the next case this shows that a 1-bit PDF needs the page source only while the
  // maker's scanner is not loaded. The grey PDF in the table gives 0 in either case.
  Case bilevelPdf{"1-bit PDF of another maker's scanner", with("pdf", kCompressionNone), 1};
  bilevelPdf.choice.binaryImage = true;
  Case makersPdf{"1-bit PDF of the maker's scanner", with("pdf", kCompressionNone), 0};
  makersPdf.choice.binaryImage = true;
  makersPdf.choice.makersScannerLoaded = true;
  cases.insert(cases.end(), {rotated, split, separated, bilevelPdf, makersPdf});
  for (const Case& c : cases) EXPECT_EQ(NeedsPageSourcePipeline(c.choice), c.expected) << c.what;
}

// The TIFF compressions come from the profile unless a stored job runs.
TEST_F(ScanStepTest, TiffCompressionFromProfileByDepth) {
  // The first three checks run before anything is written to the profile, so they show its
  // defaults.
  CScanRun run;
  EXPECT_EQ(run.GetTiffCompressionForDepth(1, 1), kCompressionG4);
  EXPECT_EQ(run.GetTiffCompressionForDepth(1, 8), kCompressionJpeg);
  EXPECT_EQ(run.GetTiffCompressionForDepth(3, 8), kCompressionJpeg);
  // Three different values, so that a mix-up between the binary, grey and colour settings would
  // show.
  vd::platform::WriteProfileInt("General", "TIFFCOMP_B", 1);
  vd::platform::WriteProfileInt("General", "TIFFCOMP_G", 5);
  vd::platform::WriteProfileInt("General", "TIFFCOMP_C", 7);
  EXPECT_EQ(run.GetTiffCompressionForDepth(1, 1), 1);
  // Samples and bits are swapped here on purpose: the product 8 selects the grey setting whichever
  // way round it arises.
  EXPECT_EQ(run.GetTiffCompressionForDepth(8, 1), 5);
  EXPECT_EQ(run.GetTiffCompressionForDepth(3, 8), 7);
  // Any other depth gives the samples back.
  EXPECT_EQ(run.GetTiffCompressionForDepth(3, 16), 3);
  EXPECT_EQ(run.GetTiffCompressionForDepth(2, 2), 2);
}

// The job holds 1, 5, 7 and the profile 4 for binary, so the result tells which source was used.
TEST_F(ScanStepTest, TiffCompressionOfAStoredJob) {
  CJobFile job((folder_ / "jobs").string() + "/", {});
  // The folder has to be there before WriteTiff stores the job in it, and the job number must be
  // set before the write as well.
  std::filesystem::create_directories(folder_ / "jobs");
  job.SetJobNo(3);
  ASSERT_EQ(job.WriteTiff({1, 5, 7}), 0);
  vd::platform::WriteProfileInt("General", "TIFFCOMP_B", 4);
  CScanRun run;
  run.SetJobFile(&job);
  EXPECT_EQ(run.GetTiffCompressionForDepth(1, 1), 4) << "no job runs: the profile's";
  // Only being non-zero matters to the choice of source; the same run and the same job file now
  // give the job's values.
  run.m_nJobRun = 440;
  EXPECT_EQ(run.GetTiffCompressionForDepth(1, 1), 1);
  EXPECT_EQ(run.GetTiffCompressionForDepth(1, 8), 5);
  EXPECT_EQ(run.GetTiffCompressionForDepth(3, 8), 7);
}

// A client's TIFF compressions decide over the stored job's and the profile's.
TEST_F(ScanStepTest, TiffCompressionOfAClient) {
  CJobFile job((folder_ / "jobs").string() + "/", {});
  std::filesystem::create_directories(folder_ / "jobs");
  job.SetJobNo(3);
  // The job's 4, 6, 6 differ from the client's 1, 5, 1 at every depth, so each check shows that
  // the client's value won even with a job running.
  ASSERT_EQ(job.WriteTiff({4, 6, 6}), 0);
  vd::platform::WriteProfileInt("General", "TIFFCOMP_C", 6);
  CScanRun run;
  run.SetJobFile(&job);
  run.m_nJobRun = 440;
  const TiffSetting client{1, 5, 1};
  // The run reads the client's values through a pointer at every call, so the setting must outlive
  // its use. Passing null takes the client out again.
  run.SetClientTiff(&client);
  EXPECT_EQ(run.GetTiffCompressionForDepth(1, 1), 1);
  EXPECT_EQ(run.GetTiffCompressionForDepth(1, 8), 5);
  EXPECT_EQ(run.GetTiffCompressionForDepth(3, 8), 1);
  run.SetClientTiff(nullptr);
  EXPECT_EQ(run.GetTiffCompressionForDepth(3, 8), 6) << "no client: the job's";
}

// An image format no output knows: the user is told, a client never is, and
// the batch goes on uncompressed.
TEST_F(ScanStepTest, UnknownImageFormatAsksOnlyOutsideClientMode) {
  CScanRun run;
  PixDrvHandle none{};
  run.SetScanner(&none);  // nothing loaded: samples and bits read as 0
  run.m_csExt = "tif";
  // With 0 samples and 0 bits no TIFF rule fits, so ChooseCompression gives 0. GetCompression then
  // shows the message and returns the uncompressed value.
  EXPECT_EQ(run.GetCompression(), kCompressionNone);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0], " What's spp and bps ?");

  port_.shown.clear();
  // Client mode holds while this object lives. The result stays the same and only the message is
  // held back.
  ClientMode client;
  EXPECT_EQ(run.GetCompression(), kCompressionNone);
  EXPECT_TRUE(port_.shown.empty());
  // A jpg is decided by its extension alone, so the unreadable image format no longer matters.
  run.m_csExt = "jpg";
  EXPECT_EQ(run.GetCompression(), kCompressionJpeg);
}

// The page number is index - base + 2: 4 - 2 + 2 = 4 for the append row and 5 - 5 + 2 = 2 for the
// replace row. The other rows must leave the tag unset. The replace row has a multi-page setting
// and a counter of 3, yet its mode is 3, so the scan state goes first.
TEST_F(ScanStepTest, ScanBatchTagsTableOfCases) {
  struct Case {
    const char* what;
    int scanState, multiPage, pageCounter, current, insertBase;
    int insertMode;
    int pageNumber;  // -1: not set
  };
  const Case cases[] = {
      {"append by scanning at index 4 of a file from index 2", kScanAppendPages, 0, 0, 4, 2, 2, 4},
      {"replace by scanning", kScanReplacePages, 1, 3, 5, 5, 3, 2},
      {"second page of a multi-page file", kScanBatchToFiles, 1, 1, 0, 0, 1, -1},
      {"first page of a multi-page file", kScanBatchToFiles, 2, 0, 0, 0, 0, -1},
      {"one file per page", kScanBatchToFiles, 0, 5, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    TagHolder output;
    CScanRun run;
    run.m_nScanState = c.scanState;
    run.m_nMultiPage = c.multiPage;
    run.m_nCurrentPage = c.current;
    run.m_nInsertBase = c.insertBase;
    // A leftover value that the call must reset to 0; without it, a tag that was never written
    // could not be told from one that was cleared.
    ASSERT_EQ(output.Set(TAG_APPEND, 9), PIX_OK);
    ASSERT_EQ(run.SetScanBatchTags(&output.handle, c.pageCounter), 0) << c.what;
    EXPECT_EQ(output.Get(TAG_APPEND), 0) << c.what;
    EXPECT_EQ(output.Get(TAG_INSERTMODE), c.insertMode) << c.what;
    EXPECT_EQ(output.Get(TAG_PAGENUMBER), c.pageNumber) << c.what;
  }
  // A handle without a driver entry is refused just like a null pointer.
  PixDrvHandle none{};
  CScanRun run;
  EXPECT_EQ(run.SetScanBatchTags(&none, 1), -1);
  EXPECT_EQ(run.SetScanBatchTags(nullptr, 1), -1);
}

// The compression follows the image format the loaded scanner is set to.
class ScanStepScannerCompression : public services::testing::ScannerFixture {};

// No scanner is set on the run, and the results follow the tags written to g_ScannerDriver, so
// that is the handle a new run reads. The jpg and bmp rows show that the extension still outranks
// the scanner's format.
TEST_F(ScanStepScannerCompression, ReadsTheScannersImageFormat) {
  Load(services::testing::kSimDriver);
  struct Case {
    int samples, bits;
    const char* ext;
    int expected;
  };
  const Case cases[] = {{1, 1, "tif", kCompressionG4}, {1, 8, "tif", kCompressionJpeg}, {3, 8, "TIF", kCompressionJpeg},
                        {1, 1, "pdf", kCompressionNone}, {1, 1, "jpg", kCompressionJpeg}, {3, 8, "bmp", kCompressionBmp}};
  for (const Case& c : cases) {
    // Both tags are written for every case, so no row depends on the format left by the one
    // before.
    ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, c.samples), 0);
    ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, c.bits), 0);
    CScanRun run;
    run.m_csExt = c.ext;
    EXPECT_EQ(run.GetCompression(), c.expected) << c.samples << "x" << c.bits << " " << c.ext;
  }
}

}  // namespace
}  // namespace vorta3
