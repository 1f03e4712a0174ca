// The rest of the settings vocabulary on the virtual scanner and on SANE's
// frontend tester.
#include "vorta3/services/scanner/scan_options.h"

#include <gtest/gtest.h>

#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/services/scanner/scan_test_support.h"

namespace vorta3::services {
namespace {

using testing::kSaneDriver;
using testing::kSimDriver;

// A fatal assertion cannot be used in a function that returns a value, so a failed read is
// recorded and the test goes on. The start value -12345 is one that no expectation here looks for.
intptr_t Tag(uint16_t tag) {
  intptr_t v = -12345;
  EXPECT_GE(TagGetLong(ScannerDriverHandle(), tag, v), 0) << "tag " << tag;
  return v;
}

// A failure here is fatal for this helper only: the calling test carries on after it. The write
// goes to the stream that is selected at the time.
void Set(uint16_t tag, intptr_t value) { ASSERT_GE(TagSetLong(ScannerDriverHandle(), tag, value), 0) << tag; }

std::string Text(int id) {
  const char* t = GetLocalize().GetMessageText(id);
  return t ? t : "";
}

class OptionsOn : public testing::ScannerFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ScannerFixture::SetUp();
    // A fatal failure in the base class returns only from its own SetUp, so it is tested here
    // before a driver is loaded into a half-made fixture.
    if (HasFatalFailure()) return;
    Load(GetParam());
  }
  bool IsSim() const { return std::string(GetParam()) == kSimDriver; }
};

TEST_P(OptionsOn, ScanOptionsAsAGroup) {
  ScanOptions o;
  const pix_status s = GetScanOptions(o);
  // The result is the status of a single tag, which this driver does not know; the fields checked
  // stay at their initial 0.
  if (!IsSim()) {
    EXPECT_EQ(s, PIX_ERR_TAG_UNKNOWN);
    EXPECT_EQ(o.option, 0);
    EXPECT_EQ(o.scan_kind, 0);
    return;
  }
  ASSERT_GE(s, 0);
  // Every value differs from the 0 that a fresh ScanOptions holds, so a field that is not written
  // or not read back shows up.
  const ScanOptions wanted{4, 1, 1, 1, 1, 2};
  ASSERT_GE(SetScanOptions(wanted), 0);
  ScanOptions back;
  ASSERT_GE(GetScanOptions(back), 0);
  EXPECT_EQ(back.scan_type, 4);
  EXPECT_EQ(back.blank_skip, 1);
  EXPECT_EQ(back.scan_ahead, 1);
  EXPECT_EQ(back.deskew, 1);
  EXPECT_EQ(back.option, 1);
  EXPECT_EQ(back.scan_kind, 2);
}

TEST_P(OptionsOn, ListsForTheDialogs) {
  std::vector<std::string> sizes, types, dithers{"kept"};
  ASSERT_EQ(GetPageSizeList(sizes), 0);
  ASSERT_EQ(GetScanTypeList(types), 0);
  // An 8-bit type is set first, so a dither list that switched the scanner to black and white and
  // left it there would fail the check of the type below.
  ASSERT_GE(SetCurrentImageType(0x1800), 0);
  ASSERT_EQ(GetDitherList(dithers), 0);
  EXPECT_EQ(GetCurrentImageType(), 0x1800) << "the mode is put back";
  EXPECT_EQ(dithers.front(), "kept");
  if (!IsSim()) return;
  // The scanner's own names (as far as its tags carry them), then the
  // automatic size and blank skipping that the maker's tags add.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), Text(480));
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), Text(480)), 1);
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.back(), Text(384));
  std::vector<std::string> again;
  ASSERT_EQ(GetPageSizeList(again), 0);
  EXPECT_EQ(again, sizes) << "the list is emptied first";
  EXPECT_EQ(dithers, (std::vector<std::string>{"kept", "Line art", "Halftone", "Error diffusion"}));
}

TEST_P(OptionsOn, MakerCapabilities) {
  EXPECT_EQ(IsSupportedJpegTransfer(), IsSim());
  EXPECT_FALSE(IsImprinterActive(ScannerDriverHandle()));
  EXPECT_FALSE(IsFoldLargeSize());
  if (!IsSim()) {
    EXPECT_EQ(GetBarcodeTag(ScannerDriverHandle()), 0);
    EXPECT_EQ(SetStreamCompression(6, 80), PIX_ERR_TAG_UNKNOWN);
    EXPECT_FALSE(GetDetectPageType());
    EXPECT_FALSE(GetDetectPageTypeFlag());
    return;
  }
  // The imprinter prints in its second mode; the mode is put back.
  Set(TAG_IMPRINTERMODE, 1);
  Set(TAG_IMPRINTER4204, 1);
  // Mode 0 is current again although the imprinter was turned on under mode 1, so the two checks
  // below cover both finding it and restoring the mode.
  Set(TAG_IMPRINTERMODE, 0);
  EXPECT_TRUE(IsImprinterActive(ScannerDriverHandle()));
  EXPECT_EQ(Tag(TAG_IMPRINTERMODE), 0);
  Set(TAG_ZEL_FOLDLARGESIZE, 1);
  EXPECT_TRUE(IsFoldLargeSize());

  struct Find {
    uint16_t tag;
    intptr_t value, fallback;
    bool found;
    intptr_t out;
  };
  // When the value is a choice, out stays the fallback: 1 is a barcode choice and gives 0. Value 5
  // is not, so out is the first choice other than 0, which is 1. For 7 on the imprinter tag the
  // answer is 39 with fallback 0, and 0 with fallback 39.
  const Find finds[] = {{TAG_BARCODEMODE, 1, 0, true, 0},
                        {TAG_BARCODEMODE, 5, 0, false, 1},
                        {TAG_IMPRINTER, 7, 0, false, 39},
                        {TAG_IMPRINTER, 7, 39, false, 0}};
  for (const Find& f : finds) {
    intptr_t out = -1;
    EXPECT_EQ(FindTagChoice(f.tag, f.value, f.fallback, out), f.found) << f.tag << " " << f.value;
    EXPECT_EQ(out, f.out) << f.tag << " " << f.value;
  }

  // Streams: the primary stream of a side takes the compression, the
  // secondary one is black and white; duplex does the back too.
  Set(TAG_SCANTYPE, 4);
  ASSERT_GE(SetStreamCompression(6, 80), 0);
  EXPECT_EQ(Tag(TAG_STREAM), 1);
  EXPECT_EQ(Tag(TAG_COMPRESSION), 6);
  EXPECT_EQ(Tag(TAG_JPEGQUALITY), 80);
  for (intptr_t stream : {2, -2}) {
    Set(TAG_STREAM, stream);
    EXPECT_EQ(Tag(TAG_COMPRESSION), 1) << stream;
    EXPECT_EQ(Tag(TAG_BITSPERSAMPLE), 1) << stream;
  }
  Set(TAG_STREAM, -1);
  EXPECT_EQ(Tag(TAG_COMPRESSION), 6);
  // Scan type 4 with a second stream on each side makes two sides times two streams, so 4; scan
  // type 1 below leaves 2.
  EXPECT_EQ(NextPageNumberForScanType(1, 1), 4);
  Set(TAG_SCANTYPE, 1);
  EXPECT_EQ(NextPageNumberForScanType(1, 1), 2);
  EXPECT_GE(SetStreamTag1883(5, 2, "stamp"), 0);
  // Starts as a non-null pointer, so the null expected below can only have been written by the
  // driver.
  void* left = reinterpret_cast<void*>(1);
  ASSERT_GE(PixDrvSend(&ScannerDriverHandle(), PIXMSG_TAGGETPOINTER, TAG_CUSTOMCOLOR_RECORD,
                       reinterpret_cast<intptr_t>(&left)),
            0);
  EXPECT_EQ(left, nullptr) << "no address of the call's record stays in the driver";
  ASSERT_GE(ResetMultiStream(), 0);
  EXPECT_EQ(Tag(TAG_FRONTSTREAMS), 1);

  // Page-type detection on any stream.
  Set(TAG_STREAM, 1);
  EXPECT_FALSE(GetDetectPageType());
  // Stream -1 is selected when the detection is asked for, yet stream 1 is expected afterwards:
  // the call does not return to the stream it found.
  Set(TAG_STREAM, -1);
  Set(TAG_AUTOPAGETYPE, 1);
  EXPECT_TRUE(GetDetectPageType());
  EXPECT_TRUE(GetDetectPageTypeFlag());
  EXPECT_EQ(Tag(TAG_STREAM), 1);
}

// Each stream in use takes its own image type, resolution and drop-out; the
// others keep theirs.
TEST_P(OptionsOn, MultiStreamSettingsPerStream) {
  if (!IsSim()) GTEST_SKIP() << "streams are the maker's";
  MultiStreamSetting m;
  // The entries stand for the streams 1, 2, -1 and -2 in that order, so the counts become 2 in
  // front and 1 at the back.
  m.Use = {1, 1, 1, 0};
  // The first hex digit is the samples and the second the bits: 0x3800 is 3 samples of 8 bits,
  // 0x1100 one of 1 bit and 0x1800 one of 8, as the table of expected values repeats.
  m.Mode = {0x3800, 0x1100, 0x1800, 0x1101};
  m.Dpi = {300, 200, 150, 100};
  m.Drop = {0, 0, 4, 6};
  m.Drop_RGB = {255, 255, 0x00FF00, 255};
  m.Drop_RANGE = {16, 16, 30, 16};
  ASSERT_GE(SetMultiStream(m), 0);
  EXPECT_EQ(Tag(TAG_STREAM), 1);
  EXPECT_EQ(Tag(TAG_FRONTSTREAMS), 2);
  EXPECT_EQ(Tag(TAG_BACKSTREAMS), 1);
  struct Expect {
    intptr_t stream, samples, bits, dpi, dropout;
  };
  const Expect expect[] = {{1, 3, 8, 300, 0}, {2, 1, 1, 200, 0}, {-1, 1, 8, 150, 4}};
  for (const Expect& e : expect) {
    SCOPED_TRACE(e.stream);
    Set(TAG_STREAM, e.stream);
    EXPECT_EQ(Tag(TAG_SAMPLESPERPIXEL), e.samples);
    EXPECT_EQ(Tag(TAG_BITSPERSAMPLE), e.bits);
    EXPECT_EQ(Tag(TAG_XRESOLUTION), e.dpi);
    EXPECT_EQ(GetCurrentDropOut(ScannerDriverHandle()), e.dropout);
  }
  Set(TAG_STREAM, -1);
  EXPECT_EQ(Tag(TAG_CUSTOMDROPCOLOR), 0x00FF00);
  Set(TAG_STREAM, -2);
  EXPECT_NE(Tag(TAG_XRESOLUTION), 100) << "the unused fourth stream keeps its own values";
}

// Takes the place of the dialogs: it counts the boxes and returns the answer the test has set, so
// nothing waits for a user.
struct Boxes : MessageBoxPort {
  int Show(WindowRef, std::string_view, std::string_view, unsigned) override {
    ++shown;
    return answer;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override {
    return {};
  }
  int answer = IDYES;
  int shown = 0;
};

struct ApiMode : ApiModeSource {
  bool IsAPIMode() const override { return true; }
  WindowRef GetHWND() const override { return nullptr; }
};

// The paper check: with paper the scan type decides; without paper the user
// (or the client) is asked unless no paper is fine.
TEST_P(OptionsOn, PaperCheckBeforeAScan) {
  if (!IsSim()) GTEST_SKIP() << "the tester's feeder state is its own";
  Set(TAG_SCANTYPE, 1);
  EXPECT_EQ(CheckPageLoaded(false, 1), 0);
  Set(TAG_SCANTYPE, 0);
  EXPECT_EQ(CheckPageLoaded(false, 1), 3);
  EXPECT_EQ(CheckPageLoaded(false, 0), 4);
  EXPECT_EQ(CheckPageLoaded(true, 0), 1);

  // Scan the two sheets away: the feeder is empty.
  PixDrvHandle sink{};
  while (PixRunZone(&ScannerDriverHandle(), nullptr, 8192) >= 0) {
  }
  (void)sink;
  Boxes boxes;
  SetMessageBoxPort(&boxes);
  EXPECT_EQ(CheckPageLoaded(true, 1), 1);
  EXPECT_EQ(CheckPageLoaded(false, 1), 2);
  boxes.answer = IDNO;
  EXPECT_EQ(CheckPageLoaded(false, 1), -1);
  EXPECT_EQ(boxes.shown, 2);
  ApiMode api;
  SetApiModeSource(&api);
  int asked = 0;
  SetClientPaperQuestion([&](int text) {
    ++asked;
    EXPECT_EQ(text, 589);
    return 1;
  });
  // The client's 1 has the same effect as Yes in the box, a result of 2; without a question
  // function the check below answers -1.
  EXPECT_EQ(CheckPageLoaded(false, 1), 2);
  SetClientPaperQuestion({});
  EXPECT_EQ(CheckPageLoaded(false, 1), -1);
  // Both ports point to locals of this test, so they are cleared before it ends.
  SetApiModeSource(nullptr);
  SetMessageBoxPort(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(boxes.shown, 2) << "no box in client mode";
}

// A scanner that reports the end of its batch from the paper query: the
// batch ends as done, except for a client whose batch cannot go on into its
// file, which gets the scanner's code.
class PaperQueryTest : public testing::ScannerFixture {};

TEST_F(PaperQueryTest, EndOfBatchFromThePaperQuery) {
  std::string error;
  ASSERT_EQ(vd::scanner::RegisterSimScannerScript(kSimDriver, "empty-query paper-out\n", &error), PIX_OK) << error;
  Load(kSimDriver);
  EXPECT_EQ(CheckPageLoaded(false, 1), 1);
  ApiMode api;
  SetApiModeSource(&api);
  EXPECT_EQ(CheckPageLoaded(false, 1), 1) << "nobody said the file cannot take more";
  bool editable = true;
  SetClientFileEditable([&] { return editable; });
  EXPECT_EQ(CheckPageLoaded(false, 1), 1);
  // The registered check holds the variable by reference, so this changes its answer without
  // registering it again.
  editable = false;
  EXPECT_EQ(CheckPageLoaded(false, 1), PIX_ERR_PAPER_OUT);
  EXPECT_EQ(CheckPageLoaded(true, 1), PIX_ERR_PAPER_OUT) << "also past the first page";
  // The variable editable is still false here, so the 1 that follows shows that the check counts
  // in client mode only.
  SetApiModeSource(nullptr);
  EXPECT_EQ(CheckPageLoaded(false, 1), 1) << "the program's own scans end as done";
  SetClientFileEditable({});
}

TEST_P(OptionsOn, StopReachesTheRegisteredSideAndTheDriver) {
  int stops = 0;
  SetScanStopNotice([&] { ++stops; });
  EXPECT_GE(StopScanDriver(), 0);
  SetScanStopNotice({});
  EXPECT_EQ(stops, 1);
}

// GoogleTest allows only letters, digits and underscores in parameter names, so each driver gets a
// plain name instead of its own.
INSTANTIATE_TEST_SUITE_P(Scanners, OptionsOn, ::testing::Values(kSimDriver, kSaneDriver), [](const auto& info) {
  return std::string(info.param) == kSimDriver ? "SimScanner" : "SaneTester";
});

TEST(ImageTypeNames, ByCode) {
  EXPECT_EQ(GetImageTypeName(0x1111, true), Text(698));
  EXPECT_EQ(GetImageTypeName(0x1111, false), Text(382));
  EXPECT_EQ(GetImageTypeName(0x1114, false), Text(807));
  EXPECT_EQ(GetImageTypeName(0x3800, false), Text(304));
}

}  // namespace
}  // namespace vorta3::services
