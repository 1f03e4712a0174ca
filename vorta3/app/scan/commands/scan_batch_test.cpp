// Batches into files from beginning to end: sheets from a SimScanner script
// through the batch command, the pipeline and the page step into named
// files, the page list and the data logs; failures that end a batch keep
// every page before them.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include "imagingkit/scanner/sim_scanner.h"
#include "platform/paths.h"
#include "testing/file_size_limit.h"
#include "testing/small_disk.h"
#include "testing/tool_run.h"
#include "vorta3/services/ocr/textlift_library.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/output_folder.h"
#include "vorta3/services/pages/tiff_page_count.h"

namespace vorta3::scancommands::testing {
namespace {

class ScanBatchTiff : public ScanCommandTest {
 protected:
  // A batch of one file per page into the named folder that ends well.
  void BatchOfOneFilePerPage(const char* folder) {
    std::filesystem::create_directories(folder_ / folder);
    Profile("MultiPage", 0);
    dialogs_.path = (folder_ / folder / "scan.tif").string();
    commands_->OnScanBatch();
    EXPECT_EQ(run_->m_nLastScanError, 0);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();
  }
};

TEST_F(ScanBatchTiff, OneFilePerPageNamesEveryPageAndListsIt) {
  Feed("sheets 6 kind=bw\n");
  Load();
  Start();
  BatchOfOneFilePerPage("out");
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 6u);
  const auto listed = Listed();
  ASSERT_EQ(listed.size(), 6u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(listed[i], files[i].string());
    EXPECT_EQ(files[i].filename().string().rfind("~~$", 0), std::string::npos) << files[i];
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", files[i].string()});
    EXPECT_NE(info.out.find("CCITT Group 4"), std::string::npos) << info.out;
  }
  EXPECT_EQ(app_->m_nScanState, 0);
}

// Grey and colour pages of a TIFF batch take the JPEG form the user chose:
// the older one (6) or the JPEG page form (7), as tiffinfo reads them.
TEST_F(ScanBatchTiff, JpegPagesTakeTheFormTheUserChose) {
  struct Case {
    const char* kind;
    int samples;
    const char* key;
    int value;
    const char* scheme;
  } const cases[] = {
      {"grey", 1, "TIFFCOMP_G", 6, "Old-style JPEG"},
      {"grey", 1, "TIFFCOMP_G", 7, "JPEG"},
      {"colour", 3, "TIFFCOMP_C", 7, "JPEG"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.key + "=" + std::to_string(c.value));
    Profile(c.key, c.value);
    Feed(std::string("sheets 2 kind=") + c.kind + "\n");
    Load();
    Set(TAG_SAMPLESPERPIXEL, c.samples);
    Set(TAG_BITSPERSAMPLE, 8);
    Start();
    const std::string folder = "jpeg" + std::to_string(++n);
    BatchOfOneFilePerPage(folder.c_str());
    const auto files = Files(folder_ / folder);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {
      const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", f.string()});
      EXPECT_NE(info.out.find(std::string("Compression Scheme: ") + c.scheme + "\n"), std::string::npos) << info.out;
      EXPECT_TRUE(vd::test::RunTool({"convert", f.string(), "info:"}).ok()) << f;
    }
  }
}

// A run killed during a batch left its staging files in the output folder;
// the next batch into that folder removes them and leaves the user's files.
TEST_F(ScanBatchTiff, ABatchRemovesWhatAKilledRunLeftInItsFolder) {
  const std::filesystem::path out = folder_ / "out";
  std::filesystem::create_directories(out);
  std::ofstream(out / "~~$userAB.tmp.tif") << "the user's own";
  const std::string standin = (std::filesystem::path(VD_BINARY_DIR) / "bin" / "staging_standin").string();
  const vd::test::ToolRun killed = vd::test::RunTool({standin, out.string(), "die"});
  ASSERT_EQ(killed.exit_code, 128 + SIGKILL);
  std::filesystem::remove(out / "die.ready");
  ASSERT_EQ(Files(out).size(), 4u);
  Feed("sheets 2 kind=bw\n");
  Load();
  Start();
  Profile("MultiPage", 1);
  dialogs_.path = (out / "scan.tif").string();
  commands_->OnScanBatch();
  EXPECT_EQ(run_->m_nLastScanError, 0);
  std::vector<std::string> names;
  for (const auto& f : Files(out)) names.push_back(f.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"scan.tif", "~~$userAB.tmp.tif"}));
}

// Every file of the folder with its page count, by name.
std::vector<std::pair<std::string, int>> PagesPerFile(const std::vector<std::filesystem::path>& files) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& f : files) out.emplace_back(f.filename().string(), PageCount(f));
  return out;
}

TEST_F(ScanBatchTiff, MultiPageFilesOfSevenPages) {
  Feed("sheets 17 kind=bw\n");
  Load();
  Start();
  Profile("MultiPage", 2);
  Profile("PagesPerFile", 7);
  dialogs_.path = (folder_ / "out" / "doc.tif").string();
  commands_->OnScanBatch();
  EXPECT_EQ(run_->m_nLastScanError, 0);
  EXPECT_TRUE(boxes_.shown.empty());
  const auto files = Files(folder_ / "out");
  const auto pages = PagesPerFile(files);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].second, 7);
  EXPECT_EQ(pages[1].second, 7);
  EXPECT_EQ(pages[2].second, 3);
  const auto listed = Listed();
  ASSERT_EQ(listed.size(), 17u);
  EXPECT_EQ(listed[0], files[0].string() + "(1)");
  EXPECT_EQ(listed[7], files[1].string() + "(1)");
  EXPECT_EQ(listed[16], files[2].string() + "(3)");
}

// A jam part-way through a sheet: every page before it is whole in its
// file and listed once, the jammed sheet is nowhere, the jam is shown once,
// and no working file is left.
TEST_F(ScanBatchTiff, AJamKeepsEveryPageBeforeIt) {
  for (int multiPage : {0, 1}) {
    SCOPED_TRACE(multiPage);
    Feed("sheets 16 kind=bw\nsheet kind=bw jam\nsheets 13 kind=bw\n");
    Load();
    Start();
    Profile("MultiPage", multiPage);
    const auto out = folder_ / ("out" + std::to_string(multiPage));
    std::filesystem::create_directories(out);
    dialogs_.path = (out / "doc.tif").string();
    boxes_.shown.clear();
    commands_->OnScanBatch();
    EXPECT_LT(run_->m_nLastScanError, 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].find("jam"), std::string::npos) << boxes_.shown[0];
    const auto files = Files(out);
    EXPECT_EQ(Listed().size(), 16u);
    if (multiPage == 0) {
      EXPECT_EQ(files.size(), 16u);
    } else {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(PageCount(files[0]), 16);
    }
    for (const auto& f : files) EXPECT_EQ(f.filename().string().find("~~$"), std::string::npos) << f;
    ScanMaybeUnload();
  }
}

// A failure a person cannot act on by a folder's state is told in the
// program's words: what could not be done, the file it concerns, and the
// cause where the kit has words for it; never the status code.
TEST_F(ScanBatchTiff, AFailureIsToldInWordsWithoutItsCode) {
  // The program's own texts, as it shows them.
  ASSERT_EQ(GetLocalize().LoadLanguageFile(vd::platform::ProgramFolder() / "Vortaus.txt"), 0);
  EXPECT_EQ(std::string(GetLocalize().GetMessageText(kTextScanNotCompleted)), "The scan could not be completed.");
  const auto& text = [](int id) { return std::string(GetLocalize().GetMessageText(id)); };
  // A jam stops the zone: the scanner's own words for it.
  Feed("sheets 2 kind=bw\nsheet kind=bw jam\n");
  Load();
  Start();
  Profile("MultiPage", 1);
  std::filesystem::create_directories(folder_ / "jam");
  dialogs_.path = (folder_ / "jam" / "doc.tif").string();
  commands_->OnScanBatch();
  EXPECT_EQ(boxes_.shown, std::vector<std::string>{text(kTextScanNotCompleted) +
                                                   "\nThe scanner reported a fault: paper jam in the document feeder"});
  ScanMaybeUnload();

  // A file that may grow no further (the folder has room, so nothing of it
  // explains the failure): the file the pages were for, and the kit's word.
  Feed("sheets 4 kind=grey\n");
  Load();
  Set(TAG_BITSPERSAMPLE, 8);
  Start();
  const auto target = folder_ / "limited" / "doc.tif";
  std::filesystem::create_directories(target.parent_path());
  dialogs_.path = target.string();
  boxes_.shown.clear();
  SetAppLogLevel(0);  // the debug log would hit the limit first
  const auto report = folder_ / "report.txt";
  const int child = vd::test::RunWithFileSizeLimit(64 * 1024, [&] {
    commands_->OnScanBatch();
    std::string shown;
    for (const auto& box : boxes_.shown) shown += box + "|";
    vd::test::WriteFile(report, shown);
    return 0;
  });
  ASSERT_EQ(child, 0);
  EXPECT_EQ(vd::test::ReadFile(report), target.string() + "\n" + text(kTextPagesNotWritten) + "\nWrite error|");

  // The same with a disk that is full: that is what the user reads, with the file.
  const auto disk = folder_ / "disk";
  const auto onDisk = disk / "doc.tif";
  Feed("sheets 40 kind=grey\n");
  Load();
  Set(TAG_BITSPERSAMPLE, 8);
  Start();
  dialogs_.path = onDisk.string();
  boxes_.shown.clear();
  const int full = vd::test::RunOnSmallDisk(disk, 256 * 1024, [&] {
    commands_->OnScanBatch();
    std::string shown;
    for (const auto& box : boxes_.shown) shown += box + "|";
    vd::test::WriteFile(report, shown);
    return 0;
  });
  if (full == vd::test::kNoSmallDisk) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_EQ(full, 0);
  EXPECT_EQ(vd::test::ReadFile(report), FolderTroubleMessage(FolderTrouble::kFull, onDisk.string()) + "|");
}

// The disk fills up while page 6 of a multi-page file is written: the
// writer's failure is shown with the kit's text and ends the batch; pages 1
// to 5 stay whole in the file, the page list and both data logs.
TEST_F(ScanBatchTiff, AWriteFailingAtPageSixKeepsPagesOneToFive) {
  std::string sheets;
  for (int i = 1; i <= 10; ++i) sheets += "sheet kind=bw barcode=6:\"P-" + std::to_string(i) + "\"@40,40\n";
  Feed(sheets);
  Load();
  Set(vd::scanner::kTagBarcode, 1);
  ASSERT_TRUE(OcrLibrary().Load(vd::platform::LibraryFolder() / "textlift_standin"));
  Profile("MultiPage", 2);
  Profile("OCREnable", 1);
  Profile("OCRLogFileEnable", 1);
  Profile("BarcodeLogFileEnable", 1);
  // The sizes of a 5-page and a 6-page file, from batches that succeed.
  std::vector<std::uintmax_t> sizes;
  for (int pages : {5, 6}) {
    Start();
    Profile("PagesPerFile", pages);
    const auto out = folder_ / ("size" + std::to_string(pages));
    std::filesystem::create_directories(out);
    dialogs_.path = (out / "doc.tif").string();
    Feed(sheets);
    Load();
    Set(vd::scanner::kTagBarcode, 1);
    commands_->OnScanBatch();
    ASSERT_EQ(run_->m_nLastScanError, 0);
    sizes.push_back(std::filesystem::file_size(Files(out).front()));
  }
  ASSERT_LT(sizes[0], sizes[1]);
  std::filesystem::remove(vd::platform::GetProfileString("General", "OCRLogFilePath", ""));
  std::filesystem::remove(vd::platform::GetProfileString("General", "BarcodeLogFilePath", ""));

  Profile("MultiPage", 1);
  Start();
  Feed(sheets);
  Load();
  Set(vd::scanner::kTagBarcode, 1);
  dialogs_.path = (folder_ / "out" / "doc.tif").string();
  SetAppLogLevel(0);  // the debug log would hit the limit first
  const int child = vd::test::RunWithFileSizeLimit((sizes[0] + sizes[1]) / 2, [&] {
    commands_->OnScanBatch();
    if (run_->m_nLastScanError >= 0) return 1;
    if (boxes_.shown.size() != 1) return 2;
    if (Listed().size() != 5) return 3;
    return 0;
  });
  EXPECT_EQ(child, 0);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(PageCount(files[0]), 5);
  EXPECT_TRUE(vd::test::RunTool({"tiffinfo", "-D", files[0].string()}).ok());
  const std::string ocrLog = vd::platform::GetProfileString("General", "OCRLogFilePath", "");
  const std::string barcodeLog = vd::platform::GetProfileString("General", "BarcodeLogFilePath", "");
  // Both logs start in the user's own data folder, under the program's home.
  EXPECT_EQ(std::filesystem::path(ocrLog).parent_path(), folder_ / "home" / "data");
  EXPECT_EQ(Occurrences(vd::test::ReadFile(ocrLog), files[0].string()), 5);
  EXPECT_EQ(Occurrences(vd::test::ReadFile(barcodeLog), files[0].string()), 5);
  EXPECT_NE(vd::test::ReadFile(barcodeLog).find("P-5"), std::string::npos);
  EXPECT_EQ(vd::test::ReadFile(barcodeLog).find("P-6"), std::string::npos);
  OcrLibrary().Unload();
}

// A monitored output folder reaches its limit during the batch and the user
// answers Cancel: the batch ends after that page, which stays named and
// listed, and nothing else is asked or reported.
TEST_F(ScanBatchTiff, AFolderReachingItsLimitStopsTheBatchWhenTheUserSaysSo) {
  Feed("sheets 30 kind=grey\n");
  Load();
  Set(TAG_BITSPERSAMPLE, 8);
  Profile("MultiPage", 0);
  Profile("MaxFolderCheck0", 1);
  Profile("MaxFolderSize0", 1);  // megabytes
  vd::platform::WriteProfileString("General", "MaxFolderPath0", (folder_ / "out").string());
  Start();
  dialogs_.path = (folder_ / "out" / "doc.jpg").string();
  dialogs_.filterIndex = 4;
  boxes_.answer = IDCANCEL;
  commands_->OnScanBatch();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  const auto files = Files(folder_ / "out");
  EXPECT_LT(files.size(), 30u);
  EXPECT_GT(files.size(), 0u);
  EXPECT_EQ(Listed().size(), files.size());
  std::uintmax_t total = 0;
  for (const auto& f : files) total += std::filesystem::file_size(f);
  EXPECT_GE(total, 1048576u);
  EXPECT_TRUE(session_->StopRequested());
  EXPECT_EQ(run_->m_nLastScanError, PIX_ERR_CANCEL);  // the cancelled zone, which shows nothing
  EXPECT_EQ(app_->m_nScanState, 0);
}

// The limit counts the pages written so far, wherever they are while the
// batch runs: one multi-page file (its pages wait in a staging file until
// the end) stops at the same page as one file per page.
TEST_F(ScanBatchTiff, AFolderLimitStopsMultiPageOutputAtTheSamePage) {
  for (const int multiPage : {1, 0}) {
    SCOPED_TRACE(multiPage);
    const std::filesystem::path out = folder_ / ("out" + std::to_string(multiPage));
    std::filesystem::create_directories(out);
    Feed("sheets 30 kind=grey\n");
    Load();
    Set(TAG_BITSPERSAMPLE, 8);
    Set(TAG_XRESOLUTION, 100);  // about 480 kB a page: the third page reaches 1 MB
    Profile("TIFFCOMP_G", 1);
    Profile("MultiPage", multiPage);
    Profile("MaxFolderCheck0", 1);
    Profile("MaxFolderSize0", 1);  // megabytes
    vd::platform::WriteProfileString("General", "MaxFolderPath0", out.string());
    Start();
    dialogs_.path = (out / "doc.tif").string();
    dialogs_.filterIndex = 1;
    boxes_.shown.clear();
    boxes_.answer = IDCANCEL;
    commands_->OnScanBatch();
    ASSERT_EQ(boxes_.shown.size(), 1u) << "the limit is reached";
    EXPECT_TRUE(session_->StopRequested());
    int pages = 0;
    for (const auto& f : Files(out)) pages += PageCount(f);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(app_->m_nScanState, 0);
    g_PageManager.RemoveAll();
  }
}

// Both sides of every sheet come with the settings the scanner shows when
// the batch starts: a resolution changed after a duplex batch is the next
// batch's on the fronts and on the backs.
TEST_F(ScanBatchTiff, BothSidesScanWithTheSettingsOfTheirBatch) {
  Feed("sheets 6 kind=colour\n");
  Load();
  Set(vd::scanner::kTagPageLimit, 6);  // each batch takes three sheets
  Set(TAG_SCANTYPE, PIX_SCANTYPE_DUPLEX);
  Set(TAG_SAMPLESPERPIXEL, 3);
  Set(TAG_BITSPERSAMPLE, 8);
  Set(TAG_XRESOLUTION, 200);
  Start();
  Profile("MultiPage", 1);
  for (const int dpi : {200, 150}) {
    SCOPED_TRACE(dpi);
    Set(TAG_XRESOLUTION, dpi);
    const std::filesystem::path file = folder_ / ("out" + std::to_string(dpi)) / "duplex.tif";
    std::filesystem::create_directories(file.parent_path());
    dialogs_.path = file.string();
    commands_->OnScanBatch();
    EXPECT_EQ(run_->m_nLastScanError, 0);
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", file.string()});
    std::vector<std::string> resolutions;
    const std::string key = "Resolution: ";
    for (auto at = info.out.find(key); at != std::string::npos; at = info.out.find(key, at + 1))
      resolutions.push_back(info.out.substr(at + key.size(), info.out.find(',', at) - at - key.size()));
    EXPECT_EQ(resolutions, std::vector<std::string>(6, std::to_string(dpi))) << info.out;
    g_PageManager.RemoveAll();
  }
}

// Output that cannot be had: an existing multi-page file the user will not
// have overwritten, and page names too long to make. Nothing is written over,
// no page is listed, no working file stays.
TEST_F(ScanBatchTiff, OutputThatCannotBeHadLeavesNothingBehind) {
  Feed("sheets 3 kind=bw\n");
  Load();
  Profile("MultiPage", 1);
  Start();
  const auto existing = folder_ / "out" / "doc.tif";
  vd::test::WriteFile(existing, "keep me");
  dialogs_.path = existing.string();
  dialogs_.existsAnswer = FileExistsAnswer::kCancel;
  commands_->OnScanBatch();
  EXPECT_EQ(dialogs_.existing.size(), 1u);
  EXPECT_EQ(run_->m_nLastScanError, kErrOverwriteCancelled);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(vd::test::ReadFile(existing), "keep me");
  EXPECT_EQ(Files(folder_ / "out").size(), 1u);
  EXPECT_TRUE(Listed().empty());

  // A folder so deep that no working name fits in it: the writer is given
  // no name and refuses the page; the user is told once, nothing is
  // written anywhere else.
  Feed("sheets 3 kind=bw\n");
  Load();
  Profile("MultiPage", 0);
  Start();
  std::filesystem::path deep = folder_ / "deep";
  while (deep.string().size() < 250) deep /= "folder";
  std::filesystem::create_directories(deep);
  dialogs_.path = (deep / "doc.tif").string();
  boxes_.shown.clear();
  commands_->OnScanBatch();
  EXPECT_LT(run_->m_nLastScanError, 0);
  EXPECT_EQ(boxes_.shown.size(), 1u);
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(Files(deep).empty());
  EXPECT_EQ(app_->m_nScanState, 0);
}

// A target folder that is missing, or on a disk mounted read-only, is told
// before the first sheet is fed, with the program's text naming the folder:
// no sheet is lost, the next batch gets every one.
TEST_F(ScanBatchTiff, AFolderThatCannotTakeTheFilesIsToldBeforeASheetIsFed) {
  const std::filesystem::path locked = folder_ / "locked";
  const std::filesystem::path report = folder_ / "report.txt";
  const int result = vd::test::RunOnSmallDisk(locked, 1024 * 1024, [&] {
    if (::mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return vd::test::kNoSmallDisk;
    std::string problems;
    const std::pair<std::filesystem::path, FolderTrouble> cases[] = {{folder_ / "gone", FolderTrouble::kMissing},
                                                                     {locked, FolderTrouble::kReadOnly}};
    for (const auto& [folder, trouble] : cases) {
      Feed("sheets 3 kind=bw\n");
      Load();
      Start();
      Profile("MultiPage", 1);
      boxes_.shown.clear();
      dialogs_.path = (folder / "scan.tif").string();
      commands_->OnScanBatch();
      const std::string expected = FolderTroubleMessage(trouble, folder.string());
      if (boxes_.shown != std::vector<std::string>{expected}) {
        problems += folder.string() + ": " + std::to_string(boxes_.shown.size()) + " boxes\n";
        for (const auto& box : boxes_.shown) problems += "  " + box + "\n";
      }
      // The same feeder into a folder that takes the files.
      const auto out = folder_ / ("out-" + folder.filename().string());
      std::filesystem::create_directories(out);
      boxes_.shown.clear();
      dialogs_.path = (out / "scan.tif").string();
      g_PageManager.RemoveAll();
      commands_->OnScanBatch();
      const auto files = Files(out);
      if (files.size() != 1 || PageCount(files[0]) != 3)
        problems += folder.string() + ": the next batch lost a sheet\n";
    }
    vd::test::WriteFile(report, problems);
    return 0;
  });
  if (result == vd::test::kNoSmallDisk) GTEST_SKIP() << "no read-only disk can be mounted here";
  ASSERT_EQ(result, 0);
  EXPECT_EQ(vd::test::ReadFile(report), "");
}

// The user's stop and a feeder running empty end a batch without a word.
CScanCommands* g_stopper = nullptr;
int g_pumps = 0, g_stop_at = 0;
void PumpThatStops() {
  if (++g_pumps == g_stop_at && g_stopper) g_stopper->OnCommand(ID_SCAN_STOP);
}

TEST_F(ScanBatchTiff, StopAndAnEmptyFeederAreNoErrors) {
  Feed("sheets 5 kind=bw\n");
  Load();
  Start();
  Profile("MultiPage", 1);
  dialogs_.path = (folder_ / "out" / "doc.tif").string();
  commands_->OnScanBatch();
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(run_->m_nLastScanError, 0);
  ASSERT_EQ(Files(folder_ / "out").size(), 1u);
  EXPECT_EQ(PageCount(Files(folder_ / "out")[0]), 5);

  // The stop command while the third sheet is scanned: two pages stay.
  Feed("sheets 5 kind=bw\n", "SIMSTOP");
  GetPxnScanner().SetEnumerator([] { return std::vector<PxnEntry>{{kSimName, "SIMSTOP"}}; });
  Load("SIMSTOP");
  g_pumps = 0;
  g_stopper = commands_.get();
  SetEventPump(&PumpThatStops);
  // Count the pumps of one sheet first.
  std::filesystem::create_directories(folder_ / "out2");
  dialogs_.path = (folder_ / "out2" / "doc.tif").string();
  g_stop_at = -1;
  Profile("MultiPage", 0);
  Feed("sheet kind=bw\n", "SIMONE");
  GetPxnScanner().SetEnumerator([] { return std::vector<PxnEntry>{{kSimName, "SIMONE"}}; });
  Load("SIMONE");
  commands_->OnScanBatch();
  const int perSheet = g_pumps;
  ASSERT_GT(perSheet, 2);
  GetPxnScanner().SetEnumerator([] { return std::vector<PxnEntry>{{kSimName, "SIMSTOP"}}; });
  Load("SIMSTOP");
  std::filesystem::create_directories(folder_ / "out3");
  dialogs_.path = (folder_ / "out3" / "doc.tif").string();
  g_pumps = 0;
  g_stop_at = 2 * perSheet + perSheet / 2;
  commands_->OnScanBatch();
  SetEventPump(nullptr);
  g_stopper = nullptr;
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();
  EXPECT_TRUE(session_->StopRequested());
  EXPECT_EQ(Files(folder_ / "out3").size(), 2u);
  EXPECT_EQ(Listed().size(), 2u);
  EXPECT_EQ(app_->m_nScanState, 0);
}

// A second batch after the feeder ran empty has no paper from its first
// sheet: the user is told so, nothing is listed and the batch is no success,
// while the batch that scanned its sheets and then ran out ended normally.
TEST_F(ScanBatchTiff, ABatchStartedWithAnEmptyFeederIsToldNoPaper) {
  Feed("sheets 2 kind=bw\n");
  Load();
  Start();
  BatchOfOneFilePerPage("out");
  ASSERT_EQ(Listed().size(), 2u);
  ASSERT_EQ(Files(folder_ / "out").size(), 2u);

  g_PageManager.RemoveAll();
  std::filesystem::create_directories(folder_ / "out2");
  dialogs_.path = (folder_ / "out2" / "scan.tif").string();
  commands_->OnScanBatch();
  EXPECT_EQ(run_->m_nLastScanError, PIX_ERR_NOPAPER);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_FALSE(boxes_.shown.front().empty());
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(Files(folder_ / "out2").empty());
  EXPECT_EQ(app_->m_nScanState, 0);
}

}  // namespace
}  // namespace vorta3::scancommands::testing
