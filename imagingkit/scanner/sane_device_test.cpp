// SANE's frontend tester as a kit scanner driver: tags become SANE options,
// the feeder's ten sheets become ten pages, the empty feeder ends the batch.
#include "imagingkit/scanner/sane_device.h"

#include <gtest/gtest.h>

#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner/sane_test_config.h"
#include "imagingkit/scanner/scanner_catalogue.h"

namespace vd::scanner {
namespace {

using vd::pixkit::testing::Sink;

class SaneDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing::UseProjectSaneConfig()); }
  void SetUp() override {
    ASSERT_TRUE(testing::ResetTester());
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    ASSERT_EQ(RegisterScannerDrivers(), PIX_OK);
    vd::pixkit::testing::RegisterTestSink();
    Sink() = {};
    ASSERT_EQ(PixDrvLoad(0, "sane:test:0", &scanner_), PIX_OK);
    ASSERT_EQ(PixDrvInitialize(&scanner_, "sane:test:0", nullptr), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink_), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner_, &sink_), PIX_OK);
  }
  void TearDown() override {
    PixDrvUnloadPipe(&scanner_);
    PixDrvUnload(&sink_);
    PixdfltDone();
  }
  pix_status Set(uint16_t tag, intptr_t value) {
    return PixDrvSend(&scanner_, PIXMSG_TAGSETLONG, tag, value);
  }
  uint16_t ChoiceCount(uint16_t tag) {
    uint16_t n = 0;
    PixDrvSend(&scanner_, PIXMSG_CHOICEGETCOUNT, tag, reinterpret_cast<intptr_t>(&n));
    return n;
  }
  pix_status Zone() { return PixRunZone(&scanner_, nullptr, 8192); }

  PixDrvHandle scanner_{}, sink_{};
};

TEST_F(SaneDeviceTest, TagsSetTheFormatAndTheFeederGivesTenPages) {
  struct Case {
    intptr_t samples, bits, dpi;
    int32_t photometric;
  };
  const Case cases[] = {
      {1, 8, 75, PIX_PHOTOMETRIC_BLACK_IS_ZERO},
      {1, 1, 150, PIX_PHOTOMETRIC_WHITE_IS_ZERO},
      {3, 8, 100, PIX_PHOTOMETRIC_BGR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.samples) + "x" + std::to_string(c.bits));
    Sink() = {};
    ASSERT_EQ(Set(TAG_SCANTYPE, 1), PIX_OK);  // the feeder
    ASSERT_EQ(Set(TAG_SAMPLESPERPIXEL, c.samples), PIX_OK);
    ASSERT_EQ(Set(TAG_BITSPERSAMPLE, c.bits), PIX_OK);
    ASSERT_EQ(Set(TAG_XRESOLUTION, c.dpi), PIX_OK);
    pix_status status = PIX_OK;
    int zones = 0;
    while ((status = Zone()) == PIX_OK && zones < 20) ++zones;
    EXPECT_EQ(status, PIX_ERR_FEEDER_EMPTY);
    ASSERT_EQ(Sink().pages.size(), 10u);
    // 80 x 100 mm at the resolution.
    const int32_t width = static_cast<int32_t>(80.0 / 25.4 * static_cast<double>(c.dpi));
    for (const auto& p : Sink().pages) {
      EXPECT_TRUE(p.ended);
      EXPECT_EQ(p.start.samples_per_pixel, c.samples);
      EXPECT_EQ(p.start.bits_per_sample, c.bits);
      EXPECT_EQ(p.start.photometric, c.photometric);
      EXPECT_EQ(p.start.x_resolution.numerator, c.dpi);
      EXPECT_NEAR(p.start.width, width, 1);
      EXPECT_NEAR(p.end.length, static_cast<int32_t>(100.0 / 25.4 * static_cast<double>(c.dpi)), 1);
      const size_t line = (static_cast<size_t>(p.start.width) * static_cast<size_t>(c.samples * c.bits) + 7) / 8;
      EXPECT_EQ(p.data.size(), line * static_cast<size_t>(p.end.length));
    }
    // The tester's "Solid black" picture: black in every format.
    const auto& d = Sink().pages[0].data;
    EXPECT_EQ(d[0], c.bits == 1 ? 0xFF : 0x00);
  }
}

TEST_F(SaneDeviceTest, FlatbedGivesOnePagePerBatch) {
  ASSERT_EQ(Set(TAG_SCANTYPE, 2), PIX_OK);
  ASSERT_EQ(Set(TAG_XRESOLUTION, 75), PIX_OK);
  EXPECT_EQ(Zone(), PIX_OK);
  EXPECT_EQ(Zone(), PIX_ERR_NO_MORE_PAGES);
  EXPECT_EQ(Zone(), PIX_OK);  // the next batch scans the glass again
  ASSERT_EQ(Sink().pages.size(), 2u);
  EXPECT_NEAR(Sink().pages[1].start.width, 236, 1);  // the tester's own 80 mm
  // A page-size preset sets the scan area: A5 is 148 x 210 mm.
  ASSERT_EQ(Set(TAG_PAGESIZE, 2), PIX_OK);
  EXPECT_EQ(Zone(), PIX_ERR_NO_MORE_PAGES);
  EXPECT_EQ(Zone(), PIX_OK);
  ASSERT_EQ(Sink().pages.size(), 3u);
  EXPECT_NEAR(Sink().pages[2].start.width, 437, 1);
  EXPECT_NEAR(Sink().pages[2].end.length, 620, 1);
  // A4 is longer than the tester's 215 mm: not offered.
  EXPECT_LT(Set(TAG_PAGESIZE, 1), 0);
}

// A program scanning from the glass stops asking after one sheet and takes
// its chain apart; when the user has put the next sheet on the glass, the
// batch it builds again scans at once.
TEST_F(SaneDeviceTest, FlatbedScansAgainInTheNextChain) {
  ASSERT_EQ(Set(TAG_SCANTYPE, 2), PIX_OK);
  ASSERT_EQ(Set(TAG_XRESOLUTION, 75), PIX_OK);
  for (int batch = 1; batch <= 3; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    EXPECT_EQ(Zone(), PIX_OK);
    ASSERT_EQ(Sink().pages.size(), static_cast<size_t>(batch));
    ASSERT_EQ(PixDrvTailChop(&scanner_), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner_, &sink_), PIX_OK);
  }
}

TEST_F(SaneDeviceTest, ChoicesComeFromTheOptionsAndMakerTagsAreAbsent) {
  EXPECT_EQ(ChoiceCount(TAG_SAMPLESPERPIXEL), 2u);  // grey and colour
  EXPECT_EQ(ChoiceCount(TAG_BITSPERSAMPLE), 2u);    // 1 and 8
  // The tester's 1..1200 dpi in steps of 1 becomes the common resolutions.
  EXPECT_EQ(ChoiceCount(TAG_XRESOLUTION), 10u);
  EXPECT_EQ(ChoiceCount(TAG_SCANTYPE), 3u);  // as opened, flatbed, feeder
  // Both paper paths, and a feeder that may hold sheets until a scan says not.
  intptr_t feeder = 0;
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGGETLONG, TAG_FEEDER, reinterpret_cast<intptr_t>(&feeder)), PIX_OK);
  EXPECT_EQ(feeder, PIX_FEEDER_PATHS | PIX_FEEDER_LOADED);
  EXPECT_LT(Set(TAG_XRESOLUTION, 123), 0);    // not a choice
  EXPECT_LT(Set(TAG_SAMPLESPERPIXEL, 4), 0);
  intptr_t v = 0;
  for (uint16_t maker : {uint16_t{1691}, uint16_t{1708}, uint16_t{1803}}) {
    EXPECT_LT(PixDrvSend(&scanner_, PIXMSG_TAGGETLONG, maker, reinterpret_cast<intptr_t>(&v)), 0);
  }
  char text[128] = {};
  ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_DRVVENDORTEXT, sizeof text, reinterpret_cast<intptr_t>(text)),
            PIX_OK);
  EXPECT_NE(std::string(text).find("frontend-tester"), std::string::npos) << text;
}

TEST_F(SaneDeviceTest, UnknownDeviceDoesNotLoad) {
  PixDrvHandle other{};
  EXPECT_LT(PixDrvLoad(0, "sane:nosuchbackend:0", &other), 0);
  EXPECT_EQ(other.entry, nullptr);
}

TEST_F(SaneDeviceTest, CatalogueListsTheTesterAfterRealDevicesAndMakesItTheDefault) {
  const auto list = ListScanners();
  ASSERT_EQ(list.size(), 3u);  // the two testers of the project's configuration, the virtual scanner
  EXPECT_EQ(list[0].driver, "sane:test:0");
  EXPECT_EQ(list[1].driver, "sane:test:1");
  EXPECT_EQ(list[2].driver, "SimScanner");
  EXPECT_EQ(DefaultScannerDriver(), "sane:test:0");
  // The two testers have the same vendor and model: their device names tell
  // them apart in the list the user chooses from.
  EXPECT_EQ(list[0].name, "Noname frontend-tester (test:0)");
  EXPECT_EQ(list[1].name, "Noname frontend-tester (test:1)");
  EXPECT_EQ(list[2].name, "DIRURO SimScanner S-100");
  // Asking again finds the same devices.
  const auto again = ListScanners(true);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[1].name, list[1].name);
}

}  // namespace
}  // namespace vd::scanner
