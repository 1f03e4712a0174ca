// The preview callback the driver's dialog draws through, request by request.
#include "vorta3/services/scanner/scanner_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "imagingkit/scanner/device_settings.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/scanner/driver_tags.h"

#include "vorta3/services/scanner/scan_test_support.h"

namespace vorta3 {

namespace {

struct PreviewPage {
  PIXM_PAGE page = nullptr;
  PreviewPage(int32_t width, int32_t length, int32_t samples, int32_t bits) {
    EXPECT_EQ(PixmPageNew(&page), PIX_OK);
    const std::pair<uint32_t, intptr_t> tags[] = {
        {TAG_IMAGEWIDTH, width}, {TAG_IMAGELENGTH, length}, {TAG_SAMPLESPERPIXEL, samples},
        {TAG_BITSPERSAMPLE, bits}, {TAG_PHOTOMETRICINTERPRETATION, 1}, {TAG_COMPRESSION, 1},
        {TAG_XRESOLUTION, PixmPackRational(300, 1)}, {TAG_YRESOLUTION, PixmPackRational(150, 2)}};
    for (const auto& [tag, value] : tags) EXPECT_EQ(PixmPageSet(page, tag, value), PIX_OK);
    const std::size_t line = (static_cast<std::size_t>(width) * samples * bits + 7) / 8;
    std::vector<uint8_t> bytes(line * length, 0);  // black
    EXPECT_EQ(PixmPageStore(page, bytes.data(), bytes.size()), PIX_OK);
    EXPECT_EQ(PixmPageEnd(page), PIX_OK);
  }
  ~PreviewPage() { PixmPageFree(page); }
};

TEST(PreviewCallback, RequestsInTurn) {
  PreviewPage grey(40, 30, 1, 8);
  // Without a page, or before "begin", the driver is told there is none.
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(1), nullptr, nullptr), kPreviewNoPage);
  intptr_t zoom = 2;
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(4, 4096), &zoom, grey.page), kPreviewNoPage);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(2), nullptr, grey.page), 0) << "nothing to end";

  ASSERT_EQ(DrvDialogPaintCallback(PixPreviewRequest(1), nullptr, grey.page), 0);
  int32_t width = 0, length = 0;
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 256), &width, grey.page), 0);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 257), &length, grey.page), 0);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(length, 30);
  PixRational x{}, y{};
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 282), &x, grey.page), 0);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 283), &y, grey.page), 0);
  EXPECT_EQ(x.numerator, 300);
  EXPECT_EQ(x.denominator, 1);
  EXPECT_EQ(y.numerator, 150);
  EXPECT_EQ(y.denominator, 2);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 258), &width, grey.page), PIX_ERR_TAG_UNKNOWN);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 256), nullptr, grey.page), PIX_ERR_PARAM);

  // Paint the black page into a white surface.
  std::vector<uint32_t> pixels(20 * 10, 0xFFFFFFFFu);
  PixSurface surface{pixels.data(), 20, 10, 20 * 4};
  PixPreviewPaint record{0, &surface, {0, 0, 20, 10}, {0, 0, 20, 10}};
  ASSERT_EQ(DrvDialogPaintCallback(PixPreviewRequest(5), &record, grey.page), 0);
  EXPECT_EQ(pixels[5 * 20 + 5] & 0xFFFFFFu, 0u);
  PixPreviewPaint nowhere{0, nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}};
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(5), &nowhere, grey.page), PIX_ERR_PARAM);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(9), nullptr, grey.page), kPreviewUnknownRequest);

  // A second "begin" replaces the settings; "end" frees them once.
  PreviewPage bilevel(16, 8, 1, 1);
  ASSERT_EQ(DrvDialogPaintCallback(PixPreviewRequest(1), nullptr, bilevel.page), 0);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(2), nullptr, nullptr), 0);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(5), &record, grey.page), kPreviewNoPage);
}

class ScannerDialog : public vorta3::services::testing::ScannerFixture {
 protected:
  void TearDown() override {
    vd::scanner::SetSettingsPresenter({});
    SetMessageBoxPort(nullptr);
    ScannerFixture::TearDown();
  }
};

struct RecordingBoxes : MessageBoxPort {
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    texts.emplace_back(text);
    return IDOK;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override {
    return {};
  }
  std::vector<std::string> texts;
};

intptr_t Samples() {
  intptr_t v = 0;
  EXPECT_GE(vorta3::services::TagGetLong(vorta3::services::ScannerDriverHandle(), TAG_SAMPLESPERPIXEL, v), 0);
  return v;
}

// The scanner's own dialog comes up over the program (the open flag up while
// it runs), and what it sets is what the next scan gets.
TEST_F(ScannerDialog, ShowsTheDriversDialog) {
  Load(vorta3::services::testing::kSimDriver);
  PreviewPage page(10, 10, 1, 8);
  bool was_open = false;
  vd::scanner::SetSettingsPresenter([&](vd::scanner::DeviceSettingsDialog& dialog, intptr_t) {
    was_open = IsScannerDialogOpen();
    bool layout = false;
    std::string message;
    return dialog.Edit("mode", "Colour", layout, message);
  });
  EXPECT_EQ(ShowScannerDialog(nullptr, page.page), PIX_OK);
  EXPECT_TRUE(was_open);
  EXPECT_FALSE(IsScannerDialogOpen());
  EXPECT_EQ(Samples(), 3);
}

// Another scanner asked for while the driver's dialog is open: the driver
// in hand cannot go, so it stays loaded, the load says why, and what the
// dialog sets reaches that driver.
TEST_F(ScannerDialog, AnotherScannerAskedForWhileTheDialogIsOpenLeavesTheDriverInHand) {
  ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMOTHER", "name \"DIRURO SimOther S-2\"\n", nullptr), PIX_OK);
  GetPxnScanner().SetEnumerator([] {
    return std::vector<PxnEntry>{{vorta3::services::testing::kSimName, vorta3::services::testing::kSimDriver},
                                 {"DIRURO SimOther S-2", "SIMOTHER"}};
  });
  Load(vorta3::services::testing::kSimDriver);
  RecordingBoxes boxes;
  SetMessageBoxPort(&boxes);
  int switched = 0;
  vd::scanner::SetSettingsPresenter([&](vd::scanner::DeviceSettingsDialog& dialog, intptr_t) {
    EXPECT_EQ(GetPxnScanner().SetReqPxn("SIMOTHER"), 1);
    switched = ScanMaybeLoad();
    bool layout = false;
    std::string message;
    return dialog.Edit("mode", "Colour", layout, message);
  });
  EXPECT_EQ(ShowScannerDialog(nullptr, nullptr), PIX_OK);
  SetMessageBoxPort(nullptr);
  EXPECT_LT(switched, 0);
  EXPECT_EQ(boxes.texts.size(), 1u) << "the failed switch is told";
  EXPECT_TRUE(vorta3::services::DriverLoaded(vorta3::services::ScannerDriverHandle()));
  EXPECT_STREQ(GetPxnScanner().GetLoadedPxn(), vorta3::services::testing::kSimDriver);
  EXPECT_EQ(Samples(), 3) << "the dialog set the driver in hand";
  // Once the dialog is closed the switch goes through.
  ASSERT_EQ(ScanMaybeLoad(), 0);
  EXPECT_STREQ(GetPxnScanner().GetLoadedPxn(), "SIMOTHER");
}

// A driver without a dialog of its own: the user is told so, not left with
// nothing happening.
TEST_F(ScannerDialog, ADriverWithoutADialogSaysSo) {
  GetLocalize().InitLocalize();
  Load(vorta3::services::testing::kSimDriver);
  RecordingBoxes boxes;
  SetMessageBoxPort(&boxes);
  EXPECT_EQ(ShowScannerDialog(nullptr, nullptr), PIX_ERR_UNSUPPORTED);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"This scanner has no settings of its own to show."});
}

// The configuration dialog of a scanner that is not loaded keeps what was
// set in the tag file, where loading the scanner finds it; the loaded
// scanner is configured itself.
TEST_F(ScannerDialog, ConfiguringADriverKeepsItsSettingsForTheNextLoad) {
  std::filesystem::remove(DefaultScannerTagFile());
  std::string shown;
  vd::scanner::SetSettingsPresenter([&](vd::scanner::DeviceSettingsDialog& dialog, intptr_t) {
    shown = dialog.Find("mode")->value;
    bool layout = false;
    std::string message;
    return dialog.Edit("mode", shown == "Grey" ? "Colour" : "Grey", layout, message);
  });
  ASSERT_EQ(ConfigureScannerDriver(vorta3::services::testing::kSimDriver, 0), PIX_OK);
  EXPECT_EQ(shown, "Black and white");
  Load(vorta3::services::testing::kSimDriver);
  intptr_t bits = 0;
  ASSERT_GE(vorta3::services::TagGetLong(vorta3::services::ScannerDriverHandle(), TAG_BITSPERSAMPLE, bits), 0);
  EXPECT_EQ(bits, 8) << "grey, as configured";
  ASSERT_EQ(ConfigureScannerDriver(vorta3::services::testing::kSimDriver, 0), PIX_OK);
  EXPECT_EQ(shown, "Grey") << "the loaded scanner, as it is";
  EXPECT_EQ(Samples(), 3);
}

}  // namespace

}  // namespace vorta3
