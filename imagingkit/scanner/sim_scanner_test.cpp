// SimScanner through the kit: a scanner driver loaded by name, its tags set
// by messages, zone runs into the kit's test sink.
#include "imagingkit/scanner/sim_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "imagingkit/scanner/scanner_limits.h"
#include "imagingkit/scanner/scanner_status.h"
#include "imagingkit/scanner/sim_image.h"
#include "platform/jpeg/libjpeg.h"

namespace vd::scanner {
namespace {

using vd::pixkit::testing::Sink;

int g_yields = 0;
int g_cancel_at = -1;
int CancellingYield() {
  ++g_yields;
  return g_yields == g_cancel_at ? PIX_ERR_CANCEL : 0;
}

class SimScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    ASSERT_EQ(RegisterScannerDrivers(), PIX_OK);
    vd::pixkit::testing::RegisterTestSink();
    Sink() = {};
    g_yields = 0;
    g_cancel_at = -1;
  }
  void TearDown() override {
    PixDrvUnloadPipe(&scanner_);
    PixDrvUnload(&sink_);
    PixdfltDone();
  }
  // Loads a scanner running `script` linked to the test sink; small pages
  // (A5 at 100 dpi) keep the runs quick.
  void Load(const std::string& script) {
    std::string error;
    ASSERT_EQ(RegisterSimScannerScript("SIMTEST", script, &error), PIX_OK) << error;
    ASSERT_EQ(PixDrvLoad(0, "SIMTEST", &scanner_), PIX_OK);
    ASSERT_EQ(PixDrvInitialize(&scanner_, "SIMTEST", nullptr), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink_), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner_, &sink_), PIX_OK);
    Set(TAG_PAGESIZE, 2);
    Set(TAG_XRESOLUTION, 100);
  }
  void Set(uint16_t tag, intptr_t value) {
    ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGSETLONG, tag, value), PIX_OK) << "tag " << tag;
  }
  intptr_t Get(uint16_t tag) {
    intptr_t v = -12345;
    EXPECT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGGETLONG, tag, reinterpret_cast<intptr_t>(&v)), PIX_OK);
    return v;
  }
  pix_status Zone() { return PixRunZone(&scanner_, nullptr, 8192); }
  int32_t PageState() {
    int32_t state = -1;
    EXPECT_EQ(PixDrvSend(&scanner_, PIXMSG_DRVPAGELOADED, 1, reinterpret_cast<intptr_t>(&state)),
              PIX_OK);
    return state;
  }

  PixDrvHandle scanner_{}, sink_{};
};

TEST_F(SimScannerTest, BatchDeliversEachSheetThenReportsTheEmptyFeeder) {
  Load("sheets 3");
  Set(TAG_BITSPERSAMPLE, 1);
  EXPECT_EQ(Get(TAG_FEEDER) & 0x10003, 0x10003);
  EXPECT_EQ(PageState(), 2);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Zone(), PIX_OK) << i;
  ASSERT_EQ(Sink().pages.size(), 3u);
  for (const auto& p : Sink().pages) {
    EXPECT_TRUE(p.ended);
    EXPECT_EQ(p.start.width, 583);  // 148 mm at 100 dpi
    EXPECT_EQ(p.start.length, 827);
    EXPECT_EQ(p.start.bits_per_sample, 1);
    EXPECT_EQ(p.start.samples_per_pixel, 1);
    EXPECT_EQ(p.start.photometric, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
    EXPECT_EQ(p.start.x_resolution.numerator, 100);
    EXPECT_EQ(p.start.y_resolution.numerator, 100);  // follows the horizontal one
    EXPECT_EQ(p.data.size(), 73u * 827u);
  }
  EXPECT_NE(Sink().pages[0].data, Sink().pages[1].data);  // each sheet its own picture
  EXPECT_EQ(Get(TAG_FEEDER) & 0x10000, 0);
  EXPECT_EQ(PageState(), 0);
  EXPECT_EQ(Zone(), PIX_ERR_FEEDER_EMPTY);
  // A new batch on the empty feeder: no paper at all.
  EXPECT_EQ(Zone(), PIX_ERR_NOPAPER);
  EXPECT_EQ(Sink().pages.size(), 3u);
}

// A scanner that cannot tell "no paper" from the end of its batch answers
// the page query on an empty feeder with that status; with paper it answers
// as any other.
TEST_F(SimScannerTest, AScannerThatCannotTellFailsThePageQueryWhenEmpty) {
  Load("empty-query end-of-batch\nsheets 1");
  EXPECT_EQ(PageState(), 2);
  ASSERT_EQ(Zone(), PIX_OK);
  int32_t state = -1;
  EXPECT_EQ(PixDrvSend(&scanner_, PIXMSG_DRVPAGELOADED, 1, reinterpret_cast<intptr_t>(&state)), PIX_ERR_END_OF_BATCH);
}

// A batch the program ends itself, because it found the feeder empty before
// asking for another sheet, is over once the chain is taken apart: the next
// batch starting on the empty feeder has no paper, not an emptied feeder.
TEST_F(SimScannerTest, ABatchEndedWithoutAnEmptyRunLeavesTheNextOneWithoutPaper) {
  Load("sheets 2");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Zone(), PIX_OK) << i;
  EXPECT_EQ(PageState(), 0);
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_DRVLINK, 0, 0), PIX_OK);
  ASSERT_EQ(PixDrvAppend(&scanner_, &sink_), PIX_OK);
  EXPECT_EQ(Zone(), PIX_ERR_NOPAPER);
  EXPECT_EQ(Sink().pages.size(), 2u);
}

TEST_F(SimScannerTest, RefusedValuesLeaveTheTagAlone) {
  Load("sheets 1");
  EXPECT_LT(PixDrvSend(&scanner_, PIXMSG_TAGSETLONG, TAG_BITSPERSAMPLE, 4), 0);
  EXPECT_LT(PixDrvSend(&scanner_, PIXMSG_TAGSETLONG, TAG_FEEDER, 0), 0);  // read-only
  EXPECT_EQ(Get(TAG_BITSPERSAMPLE), 1);
  // Multi-stream capability: the maximum of 1708 is above 1.
  intptr_t max = 0;
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_CHOICEGETLONG,
                       static_cast<intptr_t>(kTagFrontStreams) |
                           (static_cast<intptr_t>(static_cast<uint16_t>(PIX_CHOICE_MAX)) << 16),
                       reinterpret_cast<intptr_t>(&max)),
            PIX_OK);
  EXPECT_EQ(max, 2);
  char id[64] = {};
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGGETASCII,
                       TAG_SCANNERID | (static_cast<intptr_t>(sizeof id) << 16),
                       reinterpret_cast<intptr_t>(id)),
            PIX_OK);
  EXPECT_STREQ(id, "DIRURO SimScanner S-100");
}

// Without values of its own the back side scans as the front is set now,
// also after the front's settings changed between two batches; values the
// back was given itself last until the streams are set up anew.
TEST_F(SimScannerTest, TheBackSideScansWithTheFrontsSettingsUnlessGivenItsOwn) {
  Load("sheets 4");
  Set(TAG_SCANTYPE, 4);  // both sides
  Set(TAG_SAMPLESPERPIXEL, 3);
  Set(TAG_BITSPERSAMPLE, 8);
  Set(TAG_XRESOLUTION, 200);
  const auto sheet = [&](intptr_t front, intptr_t back) {
    for (const intptr_t dpi : {front, back}) {
      ASSERT_EQ(Zone(), PIX_OK);
      EXPECT_EQ(Sink().pages.back().start.x_resolution.numerator, dpi);
      EXPECT_EQ(Sink().pages.back().start.samples_per_pixel, 3);
    }
  };
  sheet(200, 200);
  Set(TAG_XRESOLUTION, 150);
  sheet(150, 150);
  // The back given a resolution of its own keeps it ...
  Set(TAG_STREAM, -1);
  Set(TAG_XRESOLUTION, 300);
  Set(TAG_STREAM, 1);
  sheet(150, 300);
  // ... until the streams are set up again.
  Set(kTagBackStreams, 1);
  sheet(150, 150);
}

TEST_F(SimScannerTest, StreamsComeInOrderWithTheirOwnFormats) {
  Load("sheets 2");
  Set(TAG_SCANTYPE, 4);  // both sides
  Set(kTagFrontStreams, 2);
  Set(kTagBackStreams, 2);
  struct StreamFormat {
    int16_t stream;
    intptr_t samples, bits, dpi;
  };
  const StreamFormat formats[] = {
      {1, 3, 8, 100}, {2, 1, 1, 200}, {-1, 1, 8, 150}, {-2, 1, 1, 100}};
  for (const auto& f : formats) {
    Set(TAG_STREAM, f.stream);
    Set(TAG_SAMPLESPERPIXEL, f.samples);
    Set(TAG_BITSPERSAMPLE, f.bits);
    Set(TAG_XRESOLUTION, f.dpi);
  }
  Set(TAG_STREAM, 1);
  // Each stream kept its own values.
  for (const auto& f : formats) {
    Set(TAG_STREAM, f.stream);
    EXPECT_EQ(Get(TAG_BITSPERSAMPLE), f.bits) << f.stream;
    EXPECT_EQ(Get(TAG_XRESOLUTION), f.dpi) << f.stream;
  }
  Set(TAG_STREAM, 1);
  for (int sheet = 0; sheet < 2; ++sheet) {
    for (const auto& f : formats) {
      SCOPED_TRACE("sheet " + std::to_string(sheet) + " stream " + std::to_string(f.stream));
      // The scanner names the stream of the coming image before the zone.
      EXPECT_EQ(Get(TAG_STREAM), f.stream);
      ASSERT_EQ(Zone(), PIX_OK);
      const auto& p = Sink().pages.back();
      EXPECT_EQ(p.start.samples_per_pixel, f.samples);
      EXPECT_EQ(p.start.bits_per_sample, f.bits);
      EXPECT_EQ(p.start.x_resolution.numerator, f.dpi);
      EXPECT_EQ(p.start.photometric, f.samples == 3 ? PIX_PHOTOMETRIC_BGR
                                     : f.bits == 1  ? PIX_PHOTOMETRIC_WHITE_IS_ZERO
                                                    : PIX_PHOTOMETRIC_BLACK_IS_ZERO);
      EXPECT_EQ(Get(kTagFeederFace), f.stream < 0 ? 1 : 0);
    }
  }
  EXPECT_EQ(Sink().pages.size(), 8u);
  EXPECT_EQ(Zone(), PIX_ERR_FEEDER_EMPTY);
}

TEST_F(SimScannerTest, SeparationSheetsFollowTheDetectionMode) {
  const char* script =
      "sheet\n"
      "sheet separation=stop\n"
      "sheet separation=mark\n"
      "sheet\n";
  struct Case {
    intptr_t mode;
    bool detected;
  };
  for (const Case c : {Case{0, false}, Case{2, true}}) {
    SCOPED_TRACE(c.mode);
    Sink() = {};
    PixDrvUnloadPipe(&scanner_);
    PixDrvUnload(&sink_);
    Load(script);
    Set(kTagSeparationMode, c.mode);
    Set(TAG_SCANTYPE, 4);  // a separation sheet gives one image, not two
    EXPECT_EQ(Zone(), PIX_OK);
    EXPECT_EQ(Zone(), PIX_OK);  // back of sheet 1
    EXPECT_EQ(Get(kTagSeparationFound), 0);
    const pix_status sep = Zone();
    if (c.detected) {
      EXPECT_EQ(PixStatusCode(sep), PIX_ERR_JOB_SEPARATION);
      EXPECT_TRUE(Sink().pages.back().ended);  // the sheet itself was delivered
      EXPECT_EQ(Get(kTagSeparationFound), 1);
      Set(kTagSeparationFound, 0);
      EXPECT_EQ(Zone(), PIX_OK);  // the marked sheet: a page, flagged by 1448
      EXPECT_EQ(Get(kTagSeparationFound), 1);
      Set(kTagSeparationFound, 0);
      EXPECT_EQ(Sink().pages.size(), 4u);
    } else {
      EXPECT_EQ(sep, PIX_OK);
      EXPECT_EQ(Get(kTagSeparationFound), 0);
    }
  }
}

TEST_F(SimScannerTest, BarcodesAndImprintedTextsTravelWithTheirPage) {
  Load("sheet barcode=6:\"INV 42\"@120,300 barcode=3:X9 imprint=\"0007\"\n"
       "sheet back.barcode=1:BACK\n"
       "sheet barcode=2:OFF\n");
  Set(kTagBarcode, 1);
  Set(kTagImprinter, 39);
  Set(TAG_SCANTYPE, 4);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Zone(), PIX_OK);
  const auto& pages = Sink().pages;
  ASSERT_EQ(pages.size(), 4u);
  ASSERT_EQ(pages[0].barcodes.size(), 2u);
  EXPECT_EQ(pages[0].barcodes[0].type, 6);
  EXPECT_EQ(pages[0].barcodes[0].x, 120);
  EXPECT_EQ(pages[0].barcodes[0].y, 300);
  EXPECT_EQ(pages[0].barcode_texts[0], "INV 42");
  EXPECT_EQ(pages[0].barcode_texts[1], "X9");
  EXPECT_TRUE(pages[1].barcodes.empty());
  EXPECT_TRUE(pages[2].barcodes.empty());
  ASSERT_EQ(pages[3].barcode_texts.size(), 1u);
  EXPECT_EQ(pages[3].barcode_texts[0], "BACK");
  const auto& m = Sink().messages;
  EXPECT_EQ(std::count(m.begin(), m.end(), uint32_t{PIXMSG_TEXTDATA}), 1);
  // With barcode reading off, no results travel.
  Set(kTagBarcode, 0);
  Set(TAG_SCANTYPE, 1);
  ASSERT_EQ(Zone(), PIX_OK);
  EXPECT_TRUE(Sink().pages.back().barcodes.empty());
}

TEST_F(SimScannerTest, JamMidBatchKeepsEarlierPagesAndTheFeederGoesOn) {
  Load("sheets 2\nsheet jam\nsheet\n");
  ASSERT_EQ(Zone(), PIX_OK);
  ASSERT_EQ(Zone(), PIX_OK);
  const pix_status jam = Zone();
  EXPECT_EQ(PixStatusCode(jam), PIX_ERR_SCANNER);
  EXPECT_EQ(jam & 0xFFFF, kFaultJam);
  char text[512] = {};
  ASSERT_EQ(PixErrorText(0, &scanner_, static_cast<pix_status>(0xFF800000u | kFaultJam), text,
                         sizeof text),
            PIX_OK);
  EXPECT_NE(std::string(text).find("jam"), std::string::npos) << text;
  ASSERT_EQ(Sink().pages.size(), 3u);
  EXPECT_TRUE(Sink().pages[0].ended);
  EXPECT_TRUE(Sink().pages[1].ended);
  EXPECT_FALSE(Sink().pages[2].ended);  // the jammed sheet is not a page
  EXPECT_EQ(Sink().pages[0].data.size(), 73u * 827u);  // 1-bit lines
  // After the jam is cleared the next sheet scans.
  EXPECT_EQ(PageState(), 2);
  ASSERT_EQ(Zone(), PIX_OK);
  EXPECT_TRUE(Sink().pages.back().ended);
  EXPECT_EQ(Zone(), PIX_ERR_FEEDER_EMPTY);
}

TEST_F(SimScannerTest, CoverOpenIsReportedOnceAndTheSheetStays) {
  Load("sheet fault=cover\n");
  EXPECT_EQ(Zone(), ScannerFault(kFaultCoverOpen));
  EXPECT_TRUE(Sink().pages.empty());
  ASSERT_EQ(Zone(), PIX_OK);
  EXPECT_EQ(Sink().pages.size(), 1u);
}

TEST_F(SimScannerTest, CancelFromTheYieldLosesNothingAlreadyScanned) {
  Load("sheets 3");
  Set(TAG_XRESOLUTION, 300);  // a page of several strips
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGSETPOINTER, TAG_YIELDPROC,
                       reinterpret_cast<intptr_t>(&CancellingYield)),
            PIX_OK);
  ASSERT_EQ(Zone(), PIX_OK);
  const auto first = Sink().pages[0].data;
  g_cancel_at = g_yields + 3;  // page yield, then two strips
  EXPECT_EQ(Zone(), PIX_ERR_CANCEL);
  ASSERT_EQ(Sink().pages.size(), 2u);
  EXPECT_TRUE(Sink().pages[0].ended);
  EXPECT_EQ(Sink().pages[0].data, first);
  EXPECT_FALSE(Sink().pages[1].ended);
  // The cut sheet was ejected; the next batch starts with the third.
  g_cancel_at = -1;
  ASSERT_EQ(Zone(), PIX_OK);
  EXPECT_TRUE(Sink().pages.back().ended);
  EXPECT_EQ(Zone(), PIX_ERR_FEEDER_EMPTY);
}

// A stop between the images of a sheet ejects the sheet with the images it
// has not delivered; a stop between sheets loses none. Either way the
// scanner names the first stream for the coming image, and the next batch
// begins with the whole next sheet.
TEST_F(SimScannerTest, AStopWithinASheetEjectsTheRestOfIt) {
  for (int delivered = 1; delivered <= 4; ++delivered) {
    SCOPED_TRACE("stopped after " + std::to_string(delivered) + " images");
    Sink() = {};
    PixDrvUnloadPipe(&scanner_);
    PixDrvUnload(&sink_);
    Load("sheets 2");
    Set(TAG_SCANTYPE, 4);  // both sides, two streams each: four images a sheet
    Set(kTagFrontStreams, 2);
    Set(kTagBackStreams, 2);
    for (int i = 0; i < delivered; ++i) ASSERT_EQ(Zone(), PIX_OK);
    EXPECT_EQ(PixDrvSend(&scanner_, PIXMSG_DRVSTOP, 0, 0), PIX_OK);
    EXPECT_EQ(Get(TAG_STREAM), 1);
    for (const int16_t stream : {1, 2, -1, -2}) {
      EXPECT_EQ(Get(TAG_STREAM), stream);
      ASSERT_EQ(Zone(), PIX_OK) << stream;
    }
    EXPECT_EQ(Zone(), PIX_ERR_FEEDER_EMPTY);
    EXPECT_EQ(Sink().pages.size(), static_cast<std::size_t>(delivered) + 4);
  }
}

TEST_F(SimScannerTest, PageLimitBlankSkipAndAutomaticPageType) {
  Load("sheet kind=colour\nsheet blank\nsheet kind=bw\nsheet kind=grey\n");
  Set(kTagBlankSkip, 1);
  Set(kTagAutoPageType, 1);
  Set(kTagPageLimit, 2);
  ASSERT_EQ(Zone(), PIX_OK);
  ASSERT_EQ(Zone(), PIX_OK);  // the blank sheet was skipped: this is the black-and-white one
  EXPECT_EQ(Zone(), PIX_ERR_END_OF_BATCH);
  ASSERT_EQ(Sink().pages.size(), 2u);
  EXPECT_EQ(Sink().pages[0].start.samples_per_pixel, 3);
  EXPECT_EQ(Sink().pages[1].start.bits_per_sample, 1);
  Set(kTagPageLimit, 0);
  ASSERT_EQ(Zone(), PIX_OK);
  EXPECT_EQ(Sink().pages[2].start.bits_per_sample, 8);
  EXPECT_EQ(Sink().pages[2].start.samples_per_pixel, 1);
}

// Random settings, zones, stops and page queries in any order: every zone
// ends with a status the pipelines know, pages are whole when the zone
// succeeded, and the scanner never delivers more images than its sheets hold.
TEST_F(SimScannerTest, AnyOrderOfRequestsKeepsTheScannerConsistent) {
  Load("sheets 3\nsheet separation=stop barcode=1:S\nsheet jam\nsheet blank\n"
       "sheet fault=cover kind=colour\nsheets 2 kind=bw imprint=\"1\"\n");
  Set(TAG_XRESOLUTION, 100);
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGSETPOINTER, TAG_YIELDPROC,
                       reinterpret_cast<intptr_t>(&CancellingYield)),
            PIX_OK);
  struct Knob {
    uint16_t tag;
    std::vector<intptr_t> values;
  };
  const Knob knobs[] = {
      {TAG_STREAM, {1, 2, -1, -2, 0}},     {TAG_SCANTYPE, {0, 1, 4, 6}},
      {kTagFrontStreams, {1, 2}},          {kTagBackStreams, {1, 2}},
      {TAG_BITSPERSAMPLE, {1, 8}},         {TAG_SAMPLESPERPIXEL, {1, 3}},
      {TAG_COMPRESSION, {1, 6}},           {kTagSeparationMode, {0, 2}},
      {kTagBlankSkip, {0, 1}},             {kTagAutoPageType, {0, 1}},
      {kTagPageLimit, {0, 1, 3}},          {kTagBarcode, {0, 1}},
      {kTagImprinter, {0, 39}},            {TAG_PAGESIZE, {2}},
  };
  std::mt19937 rng(99);
  size_t images = 0;
  for (int step = 0; step < 300; ++step) {
    const unsigned what = rng() % 10;
    if (what < 4) {
      const Knob& k = knobs[rng() % std::size(knobs)];
      Set(k.tag, k.values[rng() % k.values.size()]);
    } else if (what == 4) {
      g_cancel_at = g_yields + 1 + static_cast<int>(rng() % 3);
    } else if (what == 5) {
      EXPECT_EQ(PixDrvSend(&scanner_, PIXMSG_DRVSTOP, 0, 0), PIX_OK);
    } else if (what == 6) {
      const int32_t state = PageState();
      EXPECT_TRUE(state == 0 || state == 2);
    } else {
      const size_t before = Sink().pages.size();
      const pix_status s = Zone();
      g_cancel_at = -1;
      const int32_t code = PixStatusCode(s);
      const bool known = s == PIX_OK || s == PIX_ERR_CANCEL || s == PIX_ERR_FEEDER_EMPTY ||
                         s == PIX_ERR_NOPAPER || s == PIX_ERR_END_OF_BATCH ||
                         code == PIX_ERR_SCANNER || code == PIX_ERR_JOB_SEPARATION;
      EXPECT_TRUE(known) << s;
      if (s == PIX_OK || code == PIX_ERR_JOB_SEPARATION) {
        ASSERT_EQ(Sink().pages.size(), before + 1);
        const auto& p = Sink().pages.back();
        EXPECT_TRUE(p.ended);
        if (p.start.compression == PIX_COMPRESSION_NONE) {
          const size_t line = (static_cast<size_t>(p.start.width) *
                                   static_cast<size_t>(p.start.bits_per_sample * p.start.samples_per_pixel) + 7) / 8;
          EXPECT_EQ(p.data.size(), line * static_cast<size_t>(p.start.length));
        }
      }
      images = Sink().pages.size();
    }
  }
  EXPECT_LE(images, 10u * 4u);
}

TEST_F(SimScannerTest, ScriptFilesLoadByPlainNameOnly) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(std::getenv("VORTADESK_HOME")) / "simscanner";
  fs::create_directories(folder);
  std::ofstream(folder / "demo.txt") << "sheets 2\n";
  std::ofstream(folder / "broken.txt") << "sheets 2\nsheet kind=sepia\n";
  std::ofstream(folder / "huge.txt") << std::string(kMaxScriptBytes + 1, '#');
  std::ofstream(folder.parent_path() / "outside.txt") << "sheets 1\n";
  PixDrvHandle h{};
  ASSERT_EQ(PixDrvLoad(0, "sim:demo", &h), PIX_OK);
  EXPECT_EQ(PixDrvUnload(&h), PIX_OK);
  const std::pair<const char*, pix_status> refused[] = {
      {"sim:broken", PIX_ERR_FORMAT},      {"sim:huge", PIX_ERR_LIMIT},
      {"sim:missing", PIX_ERR_NOTFOUND},   {"sim:../outside", PIX_ERR_NOTFOUND},
      {"sim:", PIX_ERR_NOTFOUND},          {"sim:a/b", PIX_ERR_NOTFOUND},
  };
  for (const auto& [name, status] : refused) {
    EXPECT_EQ(PixDrvLoad(0, name, &h), status) << name;
    EXPECT_EQ(h.entry, nullptr) << name;
  }
}

// Decodes a JPEG stream's dimensions; false when it is not a JPEG stream.
bool JpegSize(const std::vector<uint8_t>& data, int& w, int& h, int& comps) {
  platform::JpegDecompressor decoder;
  return decoder.Run([&](jpeg_decompress_struct& d) {
    decoder.ReadFrom(data);
    jpeg_read_header(&d, TRUE);
    w = static_cast<int>(d.image_width);
    h = static_cast<int>(d.image_height);
    comps = d.num_components;
  });
}

TEST_F(SimScannerTest, JpegTransferDeliversOneJpegStream) {
  Load("sheets 2");
  Set(TAG_BITSPERSAMPLE, 8);
  Set(TAG_COMPRESSION, PIX_COMPRESSION_JPEG);
  ASSERT_EQ(Zone(), PIX_OK);
  Set(TAG_SAMPLESPERPIXEL, 3);
  ASSERT_EQ(Zone(), PIX_OK);
  ASSERT_EQ(Sink().pages.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const auto& p = Sink().pages[static_cast<size_t>(i)];
    EXPECT_EQ(p.start.compression, PIX_COMPRESSION_JPEG);
    int w = 0, h = 0, comps = 0;
    ASSERT_TRUE(JpegSize(p.data, w, h, comps));
    EXPECT_EQ(w, 583);
    EXPECT_EQ(h, 827);
    EXPECT_EQ(comps, i == 0 ? 1 : 3);
  }
}

// 1-bit pictures made byte by byte are the frame and bar the picture is
// defined as, pixel for pixel, whatever the width.
TEST(SimImage, BilevelLinesAreTheFrameAndTheBar) {
  for (int32_t width : {1, 3, 4, 7, 8, 9, 17, 31, 33, 100, 2480}) {
    for (int sheet : {0, 5, 15}) {
      for (bool back : {false, true}) {
        const SimRaster r{width, 120, 1, 1};
        const int32_t bar = 8 + (sheet % 16) * 4 + (back ? 2 : 0);
        std::vector<uint8_t> line(static_cast<size_t>(r.BytesPerLine()), 0xAA);
        for (int32_t y = 0; y < r.length; ++y) {
          SimFillLine(r, sheet, back, false, y, line);
          std::vector<uint8_t> expected(line.size(), 0);
          for (int32_t x = 0; x < width; ++x) {
            const bool black = x < 4 || y < 4 || x >= width - 4 || y >= r.length - 4 ||
                               (y >= 32 && y < 32 + bar && (x / 16) % 2 == 0);
            if (black) expected[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80u >> (x % 8));
          }
          ASSERT_EQ(line, expected) << "width " << width << " sheet " << sheet << " back " << back << " y " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vd::scanner
