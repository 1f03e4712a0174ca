// Scanner settings by tag on the virtual scanner (which has the maker's tags)
// and on SANE's frontend tester (which has only the standard ones).
#include "vorta3/services/scanner/scan_settings.h"

#include <gtest/gtest.h>

#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_test_support.h"

namespace vorta3::services {
namespace {

using testing::kSaneDriver;
using testing::kSimDriver;
using testing::kSimName;

intptr_t Tag(uint16_t tag) {
  intptr_t v = -12345;
  EXPECT_GE(TagGetLong(ScannerDriverHandle(), tag, v), 0) << "tag " << tag;
  return v;
}

bool Readable(uint16_t tag) {
  intptr_t v = 0;
  return TagGetLong(ScannerDriverHandle(), tag, v) >= 0;
}

class SettingsOn : public testing::ScannerFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ScannerFixture::SetUp();
    if (HasFatalFailure()) return;
    Load(GetParam());
  }
  bool IsSim() const { return std::string(GetParam()) == kSimDriver; }
};

// Each type set through SetCurrentImageType reads back as the same code, with
// samples and bits as the code says; the black-and-white variants that need
// the maker's tags fall back to plain black and white on other scanners.
TEST_P(SettingsOn, ImageTypeCodesRoundTrip) {
  struct Case {
    uint16_t set;
    uint16_t sim;    // read back on the virtual scanner
    uint16_t other;  // read back on a scanner without the maker's tags
    intptr_t samples, bits;
  };
  const Case cases[] = {
      {0x1100, 0x1100, 0x1100, 1, 1}, {0x1101, 0x1101, 0x1100, 1, 1},
      {0x1112, 0x1112, 0x1100, 1, 1}, {0x1800, 0x1800, 0x1800, 1, 8},
      {0x3800, 0x3800, 0x3800, 3, 8}, {0x1100, 0x1100, 0x1100, 1, 1},
  };
  std::vector<uint16_t> offered;
  ASSERT_EQ(GetImageTypeList(offered), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const bool offers_dither = std::find(offered.begin(), offered.end(), 0x1101) != offered.end();
    const pix_status s = SetCurrentImageType(c.set);
    if (IsSim() || c.set == 0x1100 || c.set == 0x1800 || c.set == 0x3800) {
      EXPECT_GE(s, 0);
    }
    EXPECT_EQ(Tag(TAG_SAMPLESPERPIXEL), c.samples);
    EXPECT_EQ(Tag(TAG_BITSPERSAMPLE), c.bits);
    uint16_t expected = IsSim() ? c.sim : c.other;
    if (!IsSim() && c.set == 0x1101 && offers_dither) expected = 0x1101;
    EXPECT_EQ(GetCurrentImageType(), expected);
  }
  if (IsSim()) {
    ASSERT_GE(SetCurrentImageType(0x1112), 0);
    EXPECT_EQ(Tag(TAG_TEXTENHANCE), 1);
    EXPECT_EQ(Tag(TAG_ZEL_TEXTENHANCE_MODE), 2);
    EXPECT_EQ(Tag(TAG_AUTOPAGETYPE), 0);
    ASSERT_GE(SetCurrentImageType(0x1800), 0);
    EXPECT_EQ(Tag(TAG_TEXTENHANCE), 1) << "a grey type leaves text enhancement to the bilevel types";
  }
}

// The offered types: samples and bits choices, with the dither and text
// enhancement variants after 0x1100; the scanner's mode is put back.
TEST_P(SettingsOn, ImageTypeListRestoresTheMode) {
  ASSERT_GE(SetCurrentImageType(0x3800), 0);
  std::vector<uint16_t> list;
  ASSERT_EQ(GetImageTypeList(list), 0);
  EXPECT_EQ(GetCurrentImageType(), 0x3800);
  EXPECT_NE(std::find(list.begin(), list.end(), 0x1100), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), 0x3800), list.end());
  if (IsSim()) {
    EXPECT_EQ(list, (std::vector<uint16_t>{0x1100, 0x1101, 0x1102, 0x1110, 0x1111, 0x1112, 0x1113,
                                           0x1800, 0x3100, 0x3800}));
  }
}

// Separation modes: the maker's tags take them on the virtual scanner; other
// scanners offer none of them, and the maker's tags are kept away from them.
TEST_P(SettingsOn, SeparationModesAndMakerTagGate) {
  std::vector<uint16_t> modes;
  const int current = GetAutoNewFileList(modes);
  EXPECT_EQ(current, 0);
  if (!IsSim()) {
    EXPECT_TRUE(modes.empty());
    EXPECT_FALSE(IsSupportedBarcode());
    EXPECT_FALSE(IsSupportedImprinter());
    EXPECT_FALSE(IsSupportedMultiStream());
    EXPECT_FALSE(IsSupportedTag5314());
    // The maker's private tags never reach another maker's scanner: the
    // calls are not made and a read leaves the caller's value alone.
    EXPECT_EQ(SetCurrentDropOut(6, 0, 0), 0);
    EXPECT_EQ(SetImprinterOn(true), 0);
    EXPECT_EQ(SetAutoNewFile(1), 0);
    intptr_t untouched = -77;
    EXPECT_EQ(TagGetLong(ScannerDriverHandle(), TAG_ZEL_AUTONEWFILE, untouched), 0);
    EXPECT_EQ(untouched, -77);
    // Tags of the standard range that this scanner lacks say so.
    EXPECT_EQ(SetCurrentDetectJobsep(1), PIX_ERR_TAG_UNKNOWN);
    EXPECT_EQ(SetBarcodeMode(1), PIX_ERR_TAG_UNKNOWN);
    EXPECT_FALSE(Readable(TAG_DROPOUT));
    EXPECT_EQ(GetCurrentDropOut(ScannerDriverHandle()), 0);
    std::vector<uint16_t> dropouts;
    ASSERT_EQ(GetDropOutList(dropouts), 0);
    EXPECT_TRUE(dropouts.empty());
    return;
  }
  EXPECT_EQ(modes, (std::vector<uint16_t>{0, 1, 2, 100, 200}));
  struct Case {
    int mode;
    bool special;
    intptr_t auto_new, sheet;
    int listed_mode;
  };
  const Case cases[] = {
      {0, false, 0, 0, 0},  {1, false, 1, 0, 1},   {2, false, 2, 0, 2},
      {100, false, 0, 1, 100}, {200, false, 0, 0, 0}, {200, true, 0, 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    GetPxnScanner().SetSpecialScanner(c.special ? kSimName : "Another Scanner");
    EXPECT_EQ(SetAutoNewFile(c.mode), 0);
    EXPECT_EQ(Tag(TAG_ZEL_AUTONEWFILE), c.auto_new);
    EXPECT_EQ(Tag(TAG_SEPARATION5314), c.sheet);
    std::vector<uint16_t> list;
    const int mode = GetAutoNewFileList(list);
    if (c.special) {
      EXPECT_EQ(list, std::vector<uint16_t>{0});
      EXPECT_EQ(mode, 0);
    } else {
      EXPECT_EQ(mode, c.listed_mode);
    }
  }
  GetPxnScanner().SetSpecialScanner("Another Scanner");

  // Drop-out codes 1-4 are tag 1410, 5-8 colour enhancement; 4 and 8 carry
  // the custom colour.
  ASSERT_GE(SetCurrentDropOut(6, 0, 0), 0);
  EXPECT_EQ(Tag(TAG_DROPOUT), 0);
  EXPECT_EQ(Tag(TAG_ZEL_COLOR_ENHANCE), 2);
  EXPECT_EQ(GetCurrentDropOut(ScannerDriverHandle()), 6);
  ASSERT_GE(SetCurrentDropOut(4, 0x00FF00, 40), 0);
  EXPECT_EQ(Tag(TAG_DROPOUT), 4);
  EXPECT_EQ(Tag(TAG_ZEL_COLOR_ENHANCE), 0);
  EXPECT_EQ(Tag(TAG_CUSTOMDROPCOLOR), 0x00FF00);
  EXPECT_EQ(Tag(TAG_CUSTOMDROPRANGE), 40);
  EXPECT_EQ(GetCurrentDropOut(ScannerDriverHandle()), 4);
  std::vector<uint16_t> dropouts;
  ASSERT_EQ(GetDropOutList(dropouts), 0);
  EXPECT_EQ(dropouts, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

  EXPECT_GE(SetImprinterOn(true), 0);
  EXPECT_EQ(Tag(TAG_IMPRINTER), 39);
  EXPECT_TRUE(IsSupportedBarcode());
  EXPECT_TRUE(IsSupportedImprinter());
  EXPECT_TRUE(IsSupportedMultiStream());
  // A barcode mode the scanner does not list becomes its first nonzero choice.
  EXPECT_EQ(SetBarcodeMode(7), 0);
  EXPECT_EQ(Tag(TAG_BARCODEMODE), 1);
  EXPECT_EQ(SetBarcodeMode(0), 0);
  EXPECT_EQ(Tag(TAG_BARCODEMODE), 0);
  // Five separation-detection choices stay as the scanner lists them.
  std::vector<uint16_t> jobsep;
  ASSERT_EQ(GetDetectJobsepList(jobsep), 0);
  EXPECT_EQ(jobsep, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
  ASSERT_GE(SetDetectJobsepForPageSize(3, 200), 0);
  EXPECT_EQ(Tag(TAG_DETECTJOBSEP), 0);
  ASSERT_GE(SetDetectJobsepForPageSize(3, 1), 0);
  EXPECT_EQ(Tag(TAG_DETECTJOBSEP), 3);
}

TEST_P(SettingsOn, ResolutionListAndJpegQuality) {
  std::vector<uint16_t> list;
  ASSERT_EQ(GetResolutionList(list), 0);
  ASSERT_FALSE(list.empty());
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  if (IsSim()) {
    EXPECT_EQ(list, (std::vector<uint16_t>{100, 150, 200, 240, 300, 400, 600}));
  }
  ASSERT_GE(SetCurrentResolution(list.back()), 0);
  EXPECT_EQ(GetCurrentResolution(ScannerDriverHandle()), list.back());

  // The virtual scanner offers JPEG transfer, so it takes the quality as it
  // stands. A scanner without the quality tag says so.
  if (IsSim()) {
    ASSERT_GE(SetJpegQuality(ScannerDriverHandle(), 101), 0);
    EXPECT_EQ(Tag(TAG_JPEGQUALITY), 101);
  } else {
    EXPECT_EQ(SetJpegQuality(ScannerDriverHandle(), 101), PIX_ERR_TAG_UNKNOWN);
  }
}

// A batch of scan kind 3 scans both sides (or one with blank skip) and puts
// everything back afterwards; a second apply in the same batch does nothing.
TEST_P(SettingsOn, ScanKindAppliedOnceAndRestored) {
  if (!IsSim()) GTEST_SKIP() << "scan kinds are the maker's";
  struct Case {
    intptr_t kind_tag, blank_skip;
    int scan_kind;
    intptr_t scan_type, blank_after;
  };
  const Case cases[] = {{1, 1, 3, 4, 0}, {2, 0, 3, 3, 1}, {0, 1, 4, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind_tag);
    ASSERT_GE(TagSetLong(ScannerDriverHandle(), TAG_SCANKIND, c.kind_tag), 0);
    ASSERT_GE(TagSetLong(ScannerDriverHandle(), TAG_ZEL_BLANKSKIP, c.blank_skip), 0);
    uint8_t applied = 0, changed = 0;
    intptr_t saved_kind = -1, saved_blank = -1;
    ApplyScanTypeOnce(applied, changed, c.scan_kind, saved_kind, saved_blank);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Tag(TAG_SCANTYPE), c.scan_type);
    EXPECT_EQ(Tag(TAG_ZEL_BLANKSKIP), c.blank_after);
    ASSERT_GE(TagSetLong(ScannerDriverHandle(), TAG_SCANTYPE, 1), 0);
    ApplyScanTypeOnce(applied, changed, c.scan_kind, saved_kind, saved_blank);
    EXPECT_EQ(Tag(TAG_SCANTYPE), 1) << "applied once per batch";
    RestoreScanType(changed, saved_kind, c.scan_kind == 3 ? saved_blank : c.blank_skip);
    EXPECT_EQ(Tag(TAG_SCANTYPE), 0);
    EXPECT_EQ(Tag(TAG_SCANKIND), c.kind_tag);
    EXPECT_EQ(Tag(TAG_ZEL_BLANKSKIP), c.blank_skip);
  }
  uint8_t applied = 0, changed = 7;
  intptr_t k = 0, b = 0;
  ApplyScanTypeOnce(applied, changed, 1, k, b);
  EXPECT_EQ(changed, 0);
}

// Paper in the feeder: the virtual scanner reports its sheets through the
// feeder tag; once the feeder is empty the state says so.
TEST_P(SettingsOn, FeederLoadedState) {
  uint8_t loaded = 9;
  const pix_status s = GetFeederLoadedState(loaded);
  if (!IsSim()) {
    EXPECT_LE(loaded, 1);
    return;
  }
  EXPECT_GE(s, 0);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(GetCurrentFeederFace(ScannerDriverHandle()), 0);
}

TEST(JpegQualityMap, QualityToLevel) {
  const std::pair<int, int> cases[] = {{0, 10},  {10, 10}, {11, 9},   {20, 8},   {24, 7},   {48, 1},
                                       {49, 0},  {52, 0},  {53, -1},  {75, -6},  {80, -7},  {81, -8},
                                       {85, -8}, {86, -9}, {90, -9},  {91, -10}, {100, -10}, {101, -6},
                                       {-1, -6}};
  for (const auto& [quality, level] : cases) EXPECT_EQ(JpegQualityToLevel(quality), level) << quality;
}

TEST(OutputOrientation, RotationCodes) {
  struct Case {
    bool face;
    int code, split, expected;
  };
  const Case plain[] = {{true, 2, 0, 2},  {false, 2, 0, 4}, {false, 4, 0, 2}, {false, 3, 0, 3},
                        {true, 2, 1, 8},  {true, 3, 1, 5},  {true, 4, 1, 6},  {false, 2, 1, 6},
                        {false, 4, 1, 8}, {false, 1, 1, 7}};
  for (const Case& c : plain)
    EXPECT_EQ(RotationToOrientation(c.face, c.code, c.split), c.expected) << c.face << c.code << c.split;
  const Case bmp[] = {{true, 2, kFileTypeBmp, 6},   {true, 4, kFileTypeBmp, 8},  {false, 2, kFileTypeBmp, 8},
                      {false, 3, kFileTypeBmp, 5},  {false, 1, kFileTypeBmp, 7}, {false, 2, kFileTypeTiff, 2},
                      {true, 2, kFileTypeTiff, 4}};
  for (const Case& c : bmp)
    EXPECT_EQ(RotationToOrientationBmp(c.face, c.code, c.split), c.expected) << c.face << c.code;
}

TEST(OutputFormat, DamagedCountReadsOnlyThePairs) {
  TagValueList list;
  list.count = 99;
  list.pairs[7] = {TAG_COMPRESSION, 4};
  EXPECT_EQ(TagListGet(list, TAG_COMPRESSION), 4);
  list.count = -3;
  EXPECT_EQ(TagListGet(list, TAG_COMPRESSION), 0);
}

// The output format follows the scanner's current samples and bits.
TEST_P(SettingsOn, SaveTagListFollowsTheImageType) {
  struct Case {
    uint16_t type;
    int32_t compression, samples, bits, photometric;
  };
  const Case cases[] = {{0x3800, 7, 3, 8, 6}, {0x3800, 1, 3, 8, 120}, {0x1800, 6, 1, 8, 1}, {0x1100, 4, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_GE(SetCurrentImageType(c.type), 0);
    TagValueList list;
    EXPECT_EQ(BuildSaveTagList(ScannerDriverHandle(), list, c.compression), c.samples);
    EXPECT_EQ(list.count, 8);
    EXPECT_EQ(TagListGet(list, TAG_COMPRESSION), c.compression);
    EXPECT_EQ(TagListGet(list, TAG_BITSPERSAMPLE), c.bits);
    EXPECT_EQ(TagListGet(list, TAG_PHOTOMETRICINTERPRETATION), c.photometric);
    EXPECT_EQ(TagListGet(list, TAG_PLANARCONFIGURATION), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Scanners, SettingsOn, ::testing::Values(kSimDriver, kSaneDriver),
                         [](const auto& info) {
                           return std::string(info.param) == kSimDriver ? "SimScanner" : "SaneTester";
                         });

}  // namespace
}  // namespace vorta3::services
