// A scan's chain as the program builds it: the scanner, Kestrel loaded from
// its module, and the page writer behind it. The codes reach the program's
// barcode and imprinter logs, whether the scanner reports them or they are
// read from the page; the writer gets every page whatever Kestrel does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "filters/kestrel/kestrel_test_support.h"
#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#ifdef VD_HAVE_SIM_SCANNER
#include "imagingkit/scanner/scanner_catalogue.h"
#include "imagingkit/scanner/sim_scanner.h"
#endif
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "vorta3/settings/datalog/kestrel_link.h"
#include "vorta3/settings/datalog/result_log.h"

namespace vorta3 {

namespace {

using vd::pixkit::ScanPageEvent;
using vd::pixkit::testing::ScriptedImage;
using vd::pixkit::testing::Sink;

// The link's callbacks are plain function pointers with no argument for an object, so these
// globals lead them to the logs of the running test. SetUp sets them before a driver is loaded.
CBarcode* g_barcode = nullptr;
CImprint* g_imprint = nullptr;
void OnBarcodes(void* block) { g_barcode->SetResult(datalog::ResultBlock(block)); }
void OnTexts(void* block) { g_imprint->SetResult(datalog::ResultBlock(block)); }

// Holds a scan's drivers and the two logs the callbacks feed. Tests either call Build or load the
// three handles themselves; TearDown unloads them in both cases, also after a failed assertion.
class KestrelPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    vd::pixkit::testing::RegisterTestSink();
    Sink() = {};
    g_barcode = &barcode_;
    g_imprint = &imprint_;
  }
  // Drivers go before the kit is shut down, and the log pointers are cleared last, when no driver
  // is left to call back into them.
  void TearDown() override {
    UnloadBarcodeFilter(kestrel_);
    PixDrvUnload(&scanner_);
    PixDrvUnload(&sink_);
    PixdfltDone();
    g_barcode = nullptr;
    g_imprint = nullptr;
  }
  // scanner -> Kestrel -> writer
  void Build(std::vector<ScriptedImage> pages, KestrelResultProc barcodes, KestrelResultProc texts) {
    vd::pixkit::testing::RegisterScripted(std::move(pages));
    ASSERT_EQ(PixDrvLoad(0, "SCRIPTED", &scanner_), PIX_OK);
    ASSERT_EQ(LoadBarcodeFilter(kestrel_, barcodes, texts), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink_), PIX_OK);
    // Both are appended through the scanner, the head of the chain, so the order of these two
    // calls puts Kestrel in front of the writer.
    ASSERT_EQ(PixDrvAppend(&scanner_, &kestrel_), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner_, &sink_), PIX_OK);
  }
  static ScriptedImage Page(const std::vector<kestrel_test::DrawnCode>& drawn,
                            std::vector<ScanPageEvent> events = {}) {
    ScriptedImage image;
    // One bit per pixel gives 480 / 8 = 60 bytes a row and 18000 for the page, the size expected
    // at the sink. A chunk of 1000 is no whole number of rows, so pieces end within a row.
    image.page = kestrel_test::PageInfo(480, 300, 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
    image.data = kestrel_test::DrawPage(image.page, drawn);
    image.chunk = 1000;
    image.events = std::move(events);
    return image;
  }

  CBarcode barcode_;
  CImprint imprint_;
  PixDrvHandle scanner_{}, kestrel_{}, sink_{};
};

TEST_F(KestrelPipe, CodesReachTheLogsFromTheScannerAndFromThePage) {
  const auto dir = vd::test::FreshFolder("log");
  for (CResultLog* log : {static_cast<CResultLog*>(&barcode_), static_cast<CResultLog*>(&imprint_)}) {
    log->SetEnable(1);
    log->SetDriverFlag(1);
    log->SetDateTimeSource([] { return std::string("2024/01/31 09:05:03"); });
  }
  barcode_.SetFilePath(dir / "barcodelog.csv");
  imprint_.SetFilePath(dir / "imprintlog.csv");

  // The log does not follow the order of arrival: upper is reported second, with 10, 20, and
  // logged ahead of the code at 120, 300.
  ScanPageEvent code{ScanPageEvent::Kind::barcode, 6, 120, 300, "INV-0042"};
  ScanPageEvent upper{ScanPageEvent::Kind::barcode, 2, 10, 20, "4901234567894"};
  ScanPageEvent imprinted{ScanPageEvent::Kind::text, 0, 0, 0, "0001 \"A\",B"};
  // Quotes and a comma in the text exercise the escaping: the log must double the quotes and leave
  // the comma inside the quoted field.
  Build({Page({}, {code, upper, imprinted}),
         Page({{kestrel_test::Symbology::kCode128, "PAGE-2", 40, 60, 400, 100}})},
        &OnBarcodes, &OnTexts);

  const std::vector<std::string> pages = {"/scans/doc.tif", "/scans/doc.tif(2)"};
  for (const std::string& page : pages) {
    // The results arrive during the run, so both logs are written after it and before the next
    // page's results come in.
    ASSERT_EQ(PixRunZone(&scanner_, nullptr, 0), PIX_OK) << page;
    ASSERT_EQ(barcode_.WriteLog(page), 0);
    ASSERT_EQ(imprint_.WriteLog(page), 0);
  }
  // Two codes on a page share one record, joined by a line break within the quoted field. Page 2
  // has no scanner events, so PAGE-2 must have been read from the drawn image.
  EXPECT_EQ(vd::test::ReadFile(dir / "barcodelog.csv"),
            "\"2024/01/31 09:05:03\",\"/scans/doc.tif\",\"4901234567894\nINV-0042\"\n"
            "\"2024/01/31 09:05:03\",\"/scans/doc.tif(2)\",\"PAGE-2\"\n");
  // A page without imprinter text still gets a record, with an empty last field.
  EXPECT_EQ(vd::test::ReadFile(dir / "imprintlog.csv"),
            "\"2024/01/31 09:05:03\",\"/scans/doc.tif\",\"0001 \"\"A\"\",B\"\n"
            "\"2024/01/31 09:05:03\",\"/scans/doc.tif(2)\",\"\"\n");
  ASSERT_EQ(Sink().pages.size(), 2u);
  EXPECT_TRUE(Sink().pages[0].ended);
  EXPECT_TRUE(Sink().pages[1].ended);
  EXPECT_EQ(Sink().pages[1].data.size(), 60u * 300) << "the writer gets the page unchanged";
}

TEST_F(KestrelPipe, TheWriterGetsThePageWhenKestrelCannotDeliver) {
  ScanPageEvent code{ScanPageEvent::Kind::barcode, 6, 1, 1, "X"};
  // Null callbacks are accepted at load, yet leave the code reported with this page nowhere to go.
  // The run must still return PIX_OK and the page must reach the sink.
  Build({Page({}, {code})}, nullptr, nullptr);
  EXPECT_EQ(PixRunZone(&scanner_, nullptr, 0), PIX_OK);
  ASSERT_EQ(Sink().pages.size(), 1u);
  EXPECT_TRUE(Sink().pages[0].ended);
  intptr_t status = 0;
  ASSERT_EQ(PixDrvSend(&kestrel_, PIXMSG_TAGGETLONG, 4098, reinterpret_cast<intptr_t>(&status)),
            PIX_OK);
  EXPECT_EQ(status, PIX_ERR_PARAM) << "the collector's failure is kept for the program";
}

#ifdef VD_HAVE_PAGE_WRITER
// The page writer the program uses, behind Kestrel: the page file is written
// whether or not Kestrel can deliver the page's codes.
TEST_F(KestrelPipe, PageFilesAreWrittenBehindTheCollector) {
  const auto dir = vd::test::FreshFolder("log");
  barcode_.SetEnable(1);
  barcode_.SetNeed(1);
  barcode_.SetFilePath(dir / "barcodelog.csv");
  barcode_.SetDateTimeSource([] { return std::string("2024/01/31 09:05:03"); });
  // The pass with callbacks comes first, so the one without would show a code left over from it.
  for (const bool callbacks : {true, false}) {
    SCOPED_TRACE(callbacks ? "codes delivered" : "no callbacks");
    vd::pixkit::testing::RegisterScripted(
        {Page({{kestrel_test::Symbology::kEan13, "4901234567894", 40, 60, 300, 100}})});
    ASSERT_EQ(PixDrvLoad(0, "SCRIPTED", &scanner_), PIX_OK);
    ASSERT_EQ(LoadBarcodeFilter(kestrel_, callbacks ? &OnBarcodes : nullptr,
                                callbacks ? &OnTexts : nullptr),
              PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "ZERORURI", &sink_), PIX_OK) << "ZelFPack.so beside the program";
    ASSERT_EQ(PixDrvAppend(&scanner_, &kestrel_), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner_, &sink_), PIX_OK);
    const std::string file = (dir / (callbacks ? "with.tif" : "without.tif")).string();
    // file outlives the run and the close, so the name passed as a raw pointer stays valid
    // throughout. Any non-negative status counts as success here.
    ASSERT_GE(PixDrvSend(&sink_, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME,
                         reinterpret_cast<intptr_t>(file.c_str())),
              0);
    ASSERT_GE(PixDrvSend(&sink_, PIXMSG_TAGSETLONG, TAG_FILETYPE, 0x30000), 0);  // TIFF
    ASSERT_GE(PixDrvSend(&sink_, PIXMSG_TAGSETLONG, 0x700, 4), 0);               // Group 4

    ASSERT_EQ(PixRunZone(&scanner_, nullptr, 0), PIX_OK);
    // The writer is closed before tiffinfo examines the file, so that the check sees a finished
    // one.
    PixDrvSend(&sink_, PIXMSG_DRVCLOSE, 0, 0);
    ASSERT_EQ(barcode_.WriteLog(file), 0);
    EXPECT_TRUE(vd::test::RunTool({"tiffinfo", file}).ok()) << "a whole TIFF page file";

    // The same three handles are loaded again in the next pass, so they are released here rather
    // than left to TearDown.
    UnloadBarcodeFilter(kestrel_);
    PixDrvUnload(&scanner_);
    PixDrvUnload(&sink_);
    // No callback replaces the results in the second pass, so the log's results are dropped by
    // hand; the record for without.tif has to come out empty.
    barcode_.SetResult(nullptr);
  }
  EXPECT_EQ(vd::test::ReadFile(dir / "barcodelog.csv"),
            "\"2024/01/31 09:05:03\",\"" + (dir / "with.tif").string() + "\",\"4901234567894\"\n"
            "\"2024/01/31 09:05:03\",\"" + (dir / "without.tif").string() + "\",\"\"\n");
}

#endif

#ifdef VD_HAVE_SIM_SCANNER
// The scriptable production scanner reports its own barcodes and imprinter
// texts; they reach the logs through Kestrel in front of the page writer,
// and every sheet's page file is written.
TEST_F(KestrelPipe, SimScannerResultsReachTheLogs) {
  const auto dir = vd::test::FreshFolder("log");
  for (CResultLog* log : {static_cast<CResultLog*>(&barcode_), static_cast<CResultLog*>(&imprint_)}) {
    log->SetEnable(1);
    log->SetDriverFlag(1);
    log->SetDateTimeSource([] { return std::string("2024/01/31 09:05:03"); });
  }
  barcode_.SetFilePath(dir / "barcodelog.csv");
  imprint_.SetFilePath(dir / "imprintlog.csv");

  ASSERT_EQ(vd::scanner::RegisterScannerDrivers(), PIX_OK);
  std::string error;
  // The first sheet reports A,B second but with the smaller position, and the log puts it first.
  // The second sheet has no barcode, which must give an empty record rather than none.
  ASSERT_EQ(vd::scanner::RegisterSimScannerScript(
                "SIMKESTREL",
                "sheet kind=bw barcode=6:\"INV-0042\"@120,300 barcode=3:\"A,B\"@10,20 imprint=\"0001\"\n"
                "sheet kind=bw imprint=\"0002\"\n",
                &error),
            PIX_OK)
      << error;
  ASSERT_EQ(PixDrvLoad(0, "SIMKESTREL", &scanner_), PIX_OK);
  ASSERT_EQ(PixDrvInitialize(&scanner_, "SIMKESTREL", nullptr), PIX_OK);
  for (const auto& [tag, value] : std::vector<std::pair<uint16_t, intptr_t>>{
           {TAG_PAGESIZE, 2}, {TAG_XRESOLUTION, 100}, {vd::scanner::kTagBarcode, 1},
           {vd::scanner::kTagImprinter, 39}}) {
    ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGSETLONG, tag, value), PIX_OK) << tag;
  }
  // With true, Kestrel's own image search is switched off, so codes in the log can come from the
  // scanner alone.
  ASSERT_EQ(LoadBarcodeFilter(kestrel_, &OnBarcodes, &OnTexts, true), PIX_OK);
  ASSERT_EQ(PixDrvLoad(0, "ZERORURI", &sink_), PIX_OK);
  ASSERT_EQ(PixDrvAppend(&scanner_, &kestrel_), PIX_OK);
  ASSERT_EQ(PixDrvAppend(&scanner_, &sink_), PIX_OK);
  ASSERT_GE(PixDrvSend(&sink_, PIXMSG_TAGSETLONG, TAG_FILETYPE, 0x30000), 0);
  ASSERT_GE(PixDrvSend(&sink_, PIXMSG_TAGSETLONG, 0x700, 4), 0);

  // One writer serves both sheets: the name is set before the run and the file closed after it,
  // which gives each sheet its own file.
  for (const char* name : {"sheet1.tif", "sheet2.tif"}) {
    const std::string file = (dir / name).string();
    ASSERT_GE(PixDrvSend(&sink_, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME,
                         reinterpret_cast<intptr_t>(file.c_str())),
              0);
    ASSERT_EQ(PixRunZone(&scanner_, nullptr, 0), PIX_OK) << name;
    PixDrvSend(&sink_, PIXMSG_DRVCLOSE, 0, 0);
    EXPECT_TRUE(vd::test::RunTool({"tiffinfo", file}).ok()) << name;
    ASSERT_EQ(barcode_.WriteLog(file), 0);
    ASSERT_EQ(imprint_.WriteLog(file), 0);
  }
  const std::string when = "\"2024/01/31 09:05:03\",\"";
  const std::string one = (dir / "sheet1.tif").string(), two = (dir / "sheet2.tif").string();
  EXPECT_EQ(vd::test::ReadFile(dir / "barcodelog.csv"),
            when + one + "\",\"A,B\nINV-0042\"\n" + when + two + "\",\"\"\n");
  EXPECT_EQ(vd::test::ReadFile(dir / "imprintlog.csv"),
            when + one + "\",\"0001\"\n" + when + two + "\",\"0002\"\n");
}
#endif

// Unloading ends the filter once: the handle is emptied and the kit no
// longer knows the instance. An empty handle is left as it is, whatever its
// other fields hold, and no kit call is made for it.
TEST(KestrelLink, UnloadEndsTheFilterOnceAndLeavesAnEmptyHandleAlone) {
  // Runs without the fixture, so it starts and ends the kit itself.
  ASSERT_EQ(PixdfltInit(), PIX_OK);
  PixDrvHandle loaded{};
  ASSERT_EQ(LoadBarcodeFilter(loaded, nullptr, nullptr), PIX_OK);
  ASSERT_NE(loaded.entry, nullptr);
  // Unloading clears the handle, so a copy keeps the old instance for asking the kit about it
  // afterwards.
  const PixDrvHandle before = loaded;
  UnloadBarcodeFilter(loaded);
  EXPECT_EQ(loaded.entry, nullptr);
  EXPECT_EQ(loaded.instance, nullptr);
  EXPECT_EQ(PixDrvSend(&before, PIXMSG_TAGSETLONG, 4099, 1), PIX_ERR_HANDLE) << "the instance is gone";
  UnloadBarcodeFilter(loaded);
  EXPECT_EQ(loaded.entry, nullptr);

  PixDrvHandle none{};
  // entry stays null while other fields are filled, so finding them unchanged shows that the early
  // return was taken: a full unload would reset the whole handle.
  none.reserved = 7;
  none.instance = before.instance;  // a stale instance, never to be touched
  UnloadBarcodeFilter(none);
  EXPECT_EQ(none.entry, nullptr);
  EXPECT_EQ(none.reserved, 7);
  EXPECT_EQ(none.instance, before.instance);
  PixdfltDone();
}

}  // namespace

}  // namespace vorta3
