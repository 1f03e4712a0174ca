// Kit pages, the page sink, the page source and the automatic pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/pixm.h"

namespace vd::pixkit {
namespace {

using testing::PageInfo;
using testing::Pattern;
using testing::ScriptedImage;
using testing::Sink;

// Gives each test a fresh page and an empty sink log. The handles and the page are members so that
// TearDown can release them whichever of them a test has used. Some tests call SetUp and TearDown
// themselves to run several cases on fresh state.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    testing::RegisterTestSink();
    Sink() = {};
    // A test that calls SetUp by hand arrives here with the page of the framework's own SetUp
    // still held, so that one is freed first.
    if (page) PixmPageFree(page);
    ASSERT_EQ(PixmPageNew(&page), PIX_OK);
  }
  void TearDown() override {
    // Pipes go before the page, because the page source and the page sink were initialized with
    // it.
    for (PixDrvHandle* h : {&source, &sink, &scanner}) PixDrvUnloadPipe(h);
    PixmPageFree(page);
    page = nullptr;
    PixdfltDone();
  }
  // Sets the attributes, stores the raster and ends the page, in that order. A failed ASSERT
  // leaves only this helper, not the test that called it.
  void Fill(const PixPageInfo& info, const std::vector<uint8_t>& data) {
    const std::pair<uint32_t, intptr_t> tags[] = {
        {TAG_IMAGEWIDTH, info.width}, {TAG_IMAGELENGTH, info.length},
        {TAG_BITSPERSAMPLE, info.bits_per_sample}, {TAG_SAMPLESPERPIXEL, info.samples_per_pixel},
        {TAG_PHOTOMETRICINTERPRETATION, info.photometric}, {TAG_COMPRESSION, PIX_COMPRESSION_RAW},
        {TAG_XRESOLUTION, PixmPackRational(200, 1)}, {TAG_YRESOLUTION, PixmPackRational(200, 1)},
    };
    for (const auto& [tag, value] : tags) ASSERT_EQ(PixmPageSet(page, tag, value), PIX_OK);
    ASSERT_EQ(PixmPageStoreHuge(page, data.data(), data.size()), PIX_OK);
    ASSERT_EQ(PixmPageEnd(page), PIX_OK);
  }
  // Runs FROMPIXM with the page into the test sink, with tags set first.
  pix_status FromPage(std::vector<std::pair<uint16_t, intptr_t>> tags) {
    EXPECT_EQ(PixDrvLoad(0, "FROMPIXM", &source), PIX_OK);
    EXPECT_EQ(PixDrvInitialize(&source, nullptr, page), PIX_OK);
    EXPECT_EQ(PixDrvLoad(0, "TESTSINK", &sink), PIX_OK);
    EXPECT_EQ(PixDrvAppend(&source, &sink), PIX_OK);
    // The tags go to the source after the sink is appended and before the zone runs. The first
    // refused tag ends the helper with that status, so a test can tell a refusal from a failed run
    // only by the code.
    for (const auto& [tag, value] : tags) {
      const pix_status s = PixDrvSend(&source, PIXMSG_TAGSETLONG, tag, value);
      if (s < 0) return s;
    }
    return PixRunZone(&source, nullptr, 8192);
  }
  PIXM_PAGE page = nullptr;
  PixDrvHandle source{}, sink{}, scanner{};
};

// Checks attribute limits and handle checks first, then what ending a page does when the data
// doesn't match the declared length.
TEST_F(PageTest, PageAttributesAndFillingAreChecked) {
  EXPECT_EQ(PixmPageSet(page, TAG_XRESOLUTION, PixmPackRational(600, 2)), PIX_OK);
  intptr_t v = 0;
  EXPECT_EQ(PixmPageGet(page, TAG_XRESOLUTION, &v), PIX_OK);
  EXPECT_EQ(v, PixmPackRational(600, 2));
  EXPECT_EQ(PixmPageSet(page, TAG_ORIENTATION, 9), PIX_ERR_PARAM);
  EXPECT_EQ(PixmPageSet(page, TAG_SAMPLESPERPIXEL, 0), PIX_ERR_PARAM);
  EXPECT_EQ(PixmPageStore(page, nullptr, 5), PIX_ERR_PARAM);
  // Memory that is not a page, cast to the handle type: the call must answer PIX_ERR_HANDLE rather
  // than use it as a page.
  int junk[4] = {};
  EXPECT_EQ(PixmPageStore(reinterpret_cast<PIXM_PAGE>(junk), "x", 1), PIX_ERR_HANDLE);
  EXPECT_EQ(PixmPageGet(page, 9999, &v), PIX_ERR_TAG_UNKNOWN);

  // A page cut short keeps its whole lines and says so.
  PixmPageSet(page, TAG_IMAGEWIDTH, 10);
  PixmPageSet(page, TAG_IMAGELENGTH, 4);
  PixmPageSet(page, TAG_BITSPERSAMPLE, 8);
  PixmPageSet(page, TAG_SAMPLESPERPIXEL, 1);
  // At 10 bytes a line, 25 bytes are two whole lines and half of a third. Four lines were
  // declared, so ending the page reports PIX_ERR_READ and the length becomes 2.
  const std::vector<uint8_t> data = Pattern(25, 1);
  ASSERT_EQ(PixmPageStore(page, data.data(), data.size()), PIX_OK);
  EXPECT_EQ(PixmPageEnd(page), PIX_ERR_READ);
  EXPECT_EQ(PixmPageGet(page, TAG_IMAGELENGTH, &v), PIX_OK);
  EXPECT_EQ(v, 2);
  // A page without a length takes the lines it holds.
  PixmPageSet(page, TAG_IMAGELENGTH, -1);
  // Storing after an end starts the raster over: 20 bytes make exactly the 2 lines expected below,
  // while adding them to the earlier lines would give 4.
  ASSERT_EQ(PixmPageStore(page, data.data(), 20), PIX_OK);
  EXPECT_EQ(PixmPageEnd(page), PIX_OK);
  EXPECT_EQ(PixmPageGet(page, TAG_IMAGELENGTH, &v), PIX_OK);
  EXPECT_EQ(v, 2);
}

TEST_F(PageTest, BottomUpRowsAreStoredTopDown) {
  PixmPageSet(page, TAG_IMAGEWIDTH, 2);
  PixmPageSet(page, TAG_IMAGELENGTH, 3);
  PixmPageSet(page, TAG_BITSPERSAMPLE, 8);
  PixmPageSet(page, TAG_SAMPLESPERPIXEL, 1);
  PixmPageSet(page, TAG_COMPRESSION, PIX_COMPRESSION_RAW);
  PixmPageSet(page, TAG_ORIENTATION, 7);
  // Three rows of two pixels, bottom row first. The page must hold them as {1,2}, {3,4}, {5,6} and
  // then report orientation 1, since the stored rows no longer need flipping.
  const std::vector<uint8_t> bottom_up = {5, 6, 3, 4, 1, 2};
  ASSERT_EQ(PixmPageStoreHuge(page, bottom_up.data(), bottom_up.size()), PIX_OK);
  ASSERT_EQ(PixmPageEnd(page), PIX_OK);
  PageView view;
  ASSERT_EQ(ViewPage(page, view), PIX_OK);
  EXPECT_EQ(std::vector<uint8_t>(view.raster.begin(), view.raster.end()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  intptr_t v = 0;
  EXPECT_EQ(PixmPageGet(page, TAG_ORIENTATION, &v), PIX_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(PixmPageGet(page, TAG_COMPRESSION, &v), PIX_OK);
  // The page was declared RAW, but reads back as NONE once it is ended.
  EXPECT_EQ(v, PIX_COMPRESSION_NONE);
}

// Runs a scripted scanner through the page sink into the test sink, and compares both the stored
// page and the bytes passed on with the scanned data.
TEST_F(PageTest, PageSinkStoresWhatPassesAndPassesItOn) {
  ScriptedImage image;
  image.page = PageInfo(30, 7, 8, 3, PIX_PHOTOMETRIC_BGR);
  image.data = Pattern(30 * 7 * 3, 9);
  // A line is 30 * 3 = 90 bytes, so blocks of 100 end in the middle of lines and the sink has to
  // join them.
  image.chunk = 100;
  testing::RegisterScripted({image});
  ASSERT_EQ(PixDrvLoad(0, "SCRIPTED", &scanner), PIX_OK);
  ASSERT_EQ(PixDrvLoadInitPipe(nullptr, "PIXMISIS|TESTSINK", &sink, nullptr), PIX_OK);
  // Initializes the head of the two-driver pipe, PIXMISIS, with the page it is to fill.
  ASSERT_EQ(PixDrvInitialize(&sink, nullptr, page), PIX_OK);
  ASSERT_EQ(PixDrvAppend(&scanner, &sink), PIX_OK);
  ASSERT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_OK);
  PageView view;
  ASSERT_EQ(ViewPage(page, view), PIX_OK);
  EXPECT_TRUE(view.ended);
  EXPECT_EQ(view.info.width, 30);
  EXPECT_EQ(view.info.length, 7);
  EXPECT_EQ(view.info.photometric, PIX_PHOTOMETRIC_BGR);
  EXPECT_EQ(std::vector<uint8_t>(view.raster.begin(), view.raster.end()), image.data);
  intptr_t res = 0;
  EXPECT_EQ(PixmPageGet(page, TAG_XRESOLUTION, &res), PIX_OK);
  EXPECT_EQ(res, PixmPackRational(200, 1));
  ASSERT_EQ(Sink().pages.size(), 1u);
  EXPECT_EQ(Sink().pages[0].data, image.data);
}

// The page sink sits behind the JPEG writer, so it receives a compressed page and must offer both
// the stream as it came and a decoded raster.
TEST_F(PageTest, PageSinkDecodesAJpegPageAndKeepsTheStream) {
  ScriptedImage image;
  image.page = PageInfo(40, 16, 8, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
  image.data.assign(40 * 16, 100);
  testing::RegisterScripted({image});
  ASSERT_EQ(PixDrvLoad(0, "SCRIPTED", &scanner), PIX_OK);
  PixDrvHandle jpg{}, direct{};
  ASSERT_EQ(PixDrvLoad(0, "RAS2JPG", &jpg), PIX_OK);
  ASSERT_EQ(PixDrvLoad(0, "PIXMISIS", &direct), PIX_OK);
  ASSERT_EQ(PixDrvInitialize(&direct, nullptr, page), PIX_OK);
  ASSERT_EQ(PixDrvAppend(&scanner, &jpg), PIX_OK);
  // Appended to the scanner after the JPEG writer, which puts the page sink last: SCRIPTED,
  // RAS2JPG, PIXMISIS.
  ASSERT_EQ(PixDrvAppend(&scanner, &direct), PIX_OK);
  ASSERT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_OK);
  PageView view;
  ASSERT_EQ(ViewPage(page, view), PIX_OK);
  EXPECT_FALSE(view.stream.empty());
  EXPECT_EQ(view.info.compression, PIX_COMPRESSION_NONE);
  ASSERT_EQ(view.raster.size(), 40u * 16);
  // JPEG is lossy, so a flat grey of 100 may come back off by up to 2.
  for (const uint8_t b : view.raster) EXPECT_NEAR(b, 100, 2);
  // These two handles are local and unknown to TearDown, so they are unloaded here, last driver
  // first.
  PixDrvUnload(&direct);
  PixDrvUnload(&jpg);
}

TEST_F(PageTest, PageSourceTurnsFlipsAndToneMapsAsAsked) {
  // 3 x 2 grey page: rows {1,2,3} and {4,5,6}.
  const PixPageInfo grey = PageInfo(3, 2, 8, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  struct Case {
    intptr_t orientation;
    int32_t width, length;
    std::vector<uint8_t> expected;
  };
  // For orientation 2 each output row is an input column read from the bottom: {4,1}, {5,2},
  // {6,3}. Orientation 8 gives the same rows in reverse order, {6,3}, {5,2}, {4,1}. Orientation 4
  // turns the other way, so the right column comes first: {3,6}, {2,5}, {1,4}. Quarter turns swap
  // width and length.
  const Case cases[] = {
      {1, 3, 2, {1, 2, 3, 4, 5, 6}},
      {2, 2, 3, {4, 1, 5, 2, 6, 3}},  // 90 degrees clockwise
      {3, 3, 2, {6, 5, 4, 3, 2, 1}},
      {4, 2, 3, {3, 6, 2, 5, 1, 4}},
      {7, 3, 2, {4, 5, 6, 1, 2, 3}},  // unturned, rows bottom-up
      {8, 2, 3, {6, 3, 5, 2, 4, 1}},  // 90 degrees, rows bottom-up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    // Each case needs an empty log, a new page and unloaded handles, as FromPage loads the source
    // and sink again.
    SetUp();
    Fill(grey, pixels);
    ASSERT_EQ(FromPage({{TAG_ORIENTATION, c.orientation}}), PIX_OK);
    ASSERT_EQ(Sink().pages.size(), 1u);
    EXPECT_EQ(Sink().pages[0].start.width, c.width);
    EXPECT_EQ(Sink().pages[0].start.length, c.length);
    EXPECT_EQ(Sink().pages[0].data, c.expected);
    TearDown();
  }
}

TEST_F(PageTest, PageSourceConvertsLayoutsAndHandsOnTheOutputName) {
  // Bilevel page asked for as 8-bit grey, brighter.
  Fill(PageInfo(8, 1, 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO), {0xF0});
  // Loads the source, sets the name and unloads it, then does so again: the tag has to be accepted
  // before PixDrvInitialize, on a new instance each time.
  ASSERT_EQ(PixDrvLoad(0, "FROMPIXM", &source), PIX_OK);
  const std::string name = "/out/page.tif";
  ASSERT_EQ(PixDrvSend(&source, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(name.c_str())),
            PIX_OK);
  PixDrvUnload(&source);
  ASSERT_EQ(PixDrvLoad(0, "FROMPIXM", &source), PIX_OK);
  ASSERT_EQ(PixDrvSend(&source, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(name.c_str())),
            PIX_OK);
  ASSERT_EQ(PixDrvInitialize(&source, nullptr, page), PIX_OK);
  ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink), PIX_OK);
  ASSERT_EQ(PixDrvAppend(&source, &sink), PIX_OK);
  ASSERT_EQ(PixDrvSend(&source, PIXMSG_TAGSETLONG, TAG_BITSPERSAMPLE, 8), PIX_OK);
  ASSERT_EQ(PixDrvSend(&source, PIXMSG_TAGSETLONG, TAG_BRIGHTNESS, 150), PIX_OK);
  // The refused value must leave the earlier 150 in force; the pixels checked below depend on it.
  ASSERT_EQ(PixDrvSend(&source, PIXMSG_TAGSETLONG, TAG_BRIGHTNESS, 0), PIX_ERR_TAG_VALUE);
  ASSERT_EQ(PixRunZone(&source, nullptr, 8192), PIX_OK);
  ASSERT_EQ(Sink().pages.size(), 1u);
  // In 0xF0 the first four pixels are 1, which is black when white is zero. Brightening lifts them
  // from 0 to 44, while the white ones are already at 255 and stay there.
  EXPECT_EQ(Sink().pages[0].data, (std::vector<uint8_t>{44, 44, 44, 44, 255, 255, 255, 255}));
  EXPECT_EQ(Sink().pages[0].start.photometric, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
  char got[64] = {};
  // The low 16 bits carry the tag and the bits above them the buffer size, here 64. The name was
  // set on the source but is asked of the sink, so it must have travelled down the pipe.
  ASSERT_EQ(PixDrvSend(&sink, PIXMSG_TAGGETASCII, TAG_OUTPUTNAME | (sizeof got << 16),
                       reinterpret_cast<intptr_t>(got)),
            PIX_OK);
  EXPECT_STREQ(got, "/out/page.tif");
}

TEST_F(PageTest, PageSourceWritesJpegAndRefusesAnUnfilledPage) {
  // The page has attributes and data only after Fill, so running the source now is out of
  // sequence. The handles are loaded by then, hence the TearDown and SetUp before the second run.
  EXPECT_EQ(FromPage({}), PIX_ERR_SEQUENCE);
  TearDown();
  SetUp();
  Fill(PageInfo(16, 16, 8, 3, PIX_PHOTOMETRIC_RGB), std::vector<uint8_t>(16 * 16 * 3, 90));
  ASSERT_EQ(FromPage({{TAG_COMPRESSION, PIX_COMPRESSION_JPEG}}), PIX_OK);
  ASSERT_EQ(Sink().pages.size(), 1u);
  EXPECT_EQ(Sink().pages[0].start.compression, PIX_COMPRESSION_JPEG);
  // The stream opens with the start-of-image marker FF D8. The start-of-scan marker FF DA is at
  // 609; with three components its segment takes 2 + 12 = 14 bytes, so the header fills 609 to 622
  // and coded data begins at 623.
  const auto& d = Sink().pages[0].data;
  ASSERT_GT(d.size(), 623u);
  EXPECT_EQ(d[0], 0xFF);
  EXPECT_EQ(d[1], 0xD8);
  // The scan header ends exactly at 623: spectral 0..63, no approximation.
  EXPECT_EQ(d[620], 0x00);
  EXPECT_EQ(d[621], 0x3F);
  EXPECT_EQ(d[622], 0x00);
  EXPECT_EQ(d[609], 0xFF);
  EXPECT_EQ(d[610], 0xDA);
}

TEST_F(PageTest, AutomaticPipeNamesTheConvertersNeeded) {
  // The script is empty because no page is scanned: the pipe is worked out from the device's tags
  // and the wanted values alone.
  testing::RegisterScripted({});
  ASSERT_EQ(PixDrvLoad(0, "SCRIPTED", &scanner), PIX_OK);
  ScannerDevice* dev = ScannerDeviceOf(&scanner);
  ASSERT_NE(dev, nullptr);
  TagStore& t = dev->Tags();
  t.DefineLong(TAG_SAMPLESPERPIXEL, 1, PIX_TYPE_SHORT);
  t.DefineLong(TAG_PHOTOMETRICINTERPRETATION, 0, PIX_TYPE_SHORT);
  t.DefineLong(TAG_COMPRESSION, 1);
  struct Case {
    intptr_t bits, samples, photometric;
    int32_t want_compression, want_photometric;
    const char* pipe;
  };
  // The first three columns describe what the device delivers, the next two what is wanted. Colour
  // order is put right before compression, and no converter is named when both sides agree.
  const Case cases[] = {
      {1, 1, 0, 4, 0, "RAS2RUN|RUN2G4"},
      {1, 1, 0, 1, 1, "PIXINV"},
      {1, 1, 0, 1, 0, ""},
      {8, 1, 1, 6, 1, "RAS2JPG"},
      {8, 1, 1, 7, 1, "RAS2JPG,7"},
      {8, 3, 120, 6, 2, "BGR2RGB|RAS2JPG"},
      {8, 3, 120, 1, 2, "BGR2RGB"},
      {8, 3, 2, 1, 2, ""},
  };
  for (const Case& c : cases) {
    t.StoreLong(TAG_BITSPERSAMPLE, 0, c.bits);
    t.StoreLong(TAG_SAMPLESPERPIXEL, 0, c.samples);
    t.StoreLong(TAG_PHOTOMETRICINTERPRETATION, 0, c.photometric);
    // The first number counts the tag and value pairs that follow, here 8 pairs in 16 numbers.
    const int32_t list[] = {8,   258, static_cast<int32_t>(c.bits), 259, c.want_compression, 284, 1, 1688, 0, 1687, 0,
                            262, c.want_photometric, 1685, 0, 277, static_cast<int32_t>(c.samples)};
    // Filled beforehand so that a case needing no converter proves the call writes an empty
    // string.
    char pipe[128] = "junk";
    const pix_status n = PixAutoPipeIsis(&scanner, list, pipe, sizeof pipe);
    EXPECT_STREQ(pipe, c.pipe);
    // The call returns the number of drivers named: one more than the bars, so 2 for
    // RAS2RUN|RUN2G4, and 0 for an empty pipe.
    EXPECT_EQ(n, std::string(c.pipe).empty() ? 0 : static_cast<int>(std::count(c.pipe, c.pipe + std::strlen(c.pipe), '|')) + 1);
  }
  // Four bytes hold three characters and the terminator, too few for any driver name in the table
  // above.
  char tiny[4];
  const int32_t g4[] = {1, 259, 4};
  t.StoreLong(TAG_BITSPERSAMPLE, 0, 1);
  t.StoreLong(TAG_SAMPLESPERPIXEL, 0, 1);
  EXPECT_EQ(PixAutoPipeIsis(&scanner, g4, tiny, sizeof tiny), PIX_ERR_BUFFER);
  // A negative pair count is refused.
  const int32_t bad[] = {-1};
  EXPECT_EQ(PixAutoPipeIsis(&scanner, bad, tiny, sizeof tiny), PIX_ERR_PARAM);
}

}  // namespace
}  // namespace vd::pixkit
