/*
 * Tests the dialog's rules by calling page handlers directly, with a scripted scanner in place of
 * a driver. Values are stored in the profile, or set in a record, before the dialog is built,
 * because the constructors read them. The tests then change pages, run ApplyRules where the file
 * pages must follow, and look at the page state, the recorded messages and the stored values.
 */
#include "vorta3/app/dialogs/multi_stream_dialog.h"

#include <gtest/gtest.h>

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::RecordingBoxes;

class MultiStreamDialogTest : public dialog_testing::DialogTest {
 protected:
  // The tests choose entries by position, so the order of these lists matters. The lambdas that
  // capture the fixture must not outlive it.
  StreamScanner Scanner() {
    StreamScanner s;
    s.imageTypes = [](std::vector<uint16_t>& list) { list = {0x1100, 0x1102, 0x1800, 0x3800}; };
    s.resolutions = [](std::vector<uint16_t>& list) { list = {200, 300, 600}; };
    s.dropOuts = [](std::vector<uint16_t>& list) { list = {0, 1, 4, 8}; };
    // "Diffusion" has to stand at index 2, which is what 0x1102 - 0x1100 gives.
    s.dithers = [](std::vector<std::string>& list) { list = {"", "", "Diffusion"}; };
    s.imageTypeName = [](uint16_t code) { return "type " + std::to_string(code); };
    s.pdfCanCreate = [this] { return pdfCanCreate_; };
    // Logs each request and returns fixed values unlike the defaults 255 and 16, so a test can
    // tell that the page took them over.
    s.customColour = [this](int selector, int& rgb, int& range) {
      asked_.push_back(selector);
      rgb = 0x112233;
      range = 40;
    };
    return s;
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  static void StoreStream(const char* key, int value) {
    ASSERT_TRUE(vd::platform::WriteProfileInt("MultiStream", key, value));
  }
  // The fallback -12345 marks a key that was never written.
  static int StoredStream(const char* key) { return vd::platform::GetProfileInt("MultiStream", key, -12345); }
  bool pdfCanCreate_ = true;
  std::vector<int> asked_;
  RecordingBoxes boxes_;
};

TEST_F(MultiStreamDialogTest, OutputTwoFollowsTheSecondaryImages) {
  StoreStream("FileType_2", 2);
  CMultiStreamDialog dialog("scan", Scanner());
  EXPECT_TRUE(dialog.Image(1).IsInUse());
  EXPECT_TRUE(dialog.Image(3).IsInUse());
  EXPECT_FALSE(dialog.File(2).m_bEnabled);
  EXPECT_EQ(dialog.File(2).m_nFileType, 2) << "a disabled output keeps its values";

  // The handler changes only the image page; output 2 opens with the ApplyRules call after it.
  dialog.Image(2).OnUseChanged(true);
  dialog.ApplyRules();
  EXPECT_TRUE(dialog.File(2).m_bEnabled);
  dialog.Image(2).OnUseChanged(false);
  dialog.ApplyRules();
  EXPECT_FALSE(dialog.File(2).m_bEnabled);
  // Streams 1 and 3 cannot be switched off.
  EXPECT_FALSE(dialog.Image(1).OnUseChanged(false));
  EXPECT_TRUE(dialog.Image(1).IsInUse());
}

TEST_F(MultiStreamDialogTest, BilevelImagesTakeJpegAwayFromTheirOutput) {
  // Both primary images must be grey or colour for output 1 to keep JPEG, so streams 1 and 3 are
  // both stored.
  StoreStream("ImageTypeVal_1", 0x3800);
  StoreStream("ImageTypeVal_3", 0x1800);
  StoreStream("FileType_1", 3);
  CMultiStreamDialog dialog("scan", Scanner());
  EXPECT_FALSE(dialog.PrimaryJpegExcluded());
  EXPECT_EQ(dialog.File(1).RefillTypes().size(), 4u);
  EXPECT_EQ(dialog.File(1).m_nFileType, 3);

  // Black and white on the back: no JPEG for output 1, which falls back to TIFF.
  EXPECT_TRUE(dialog.Image(3).OnImageTypeChanged(0));
  dialog.ApplyRules();
  EXPECT_TRUE(dialog.PrimaryJpegExcluded());
  EXPECT_EQ(dialog.File(1).RefillTypes().size(), 3u);
  EXPECT_EQ(dialog.File(1).m_nFileType, 0);
  // A dither is still black and white: no change to report.
  EXPECT_FALSE(dialog.Image(3).OnImageTypeChanged(1));
  EXPECT_EQ(dialog.Image(3).ImageTypes()[1].name, "Diffusion");
}

TEST_F(MultiStreamDialogTest, ColourImagesHaveNoDropOutAndCustomColoursAskTheDriver) {
  CMultiStreamDialog dialog("scan", Scanner());
  CStreamImagePage& back = dialog.Image(3);
  // Index 3 is 0x3800, for which Fill moves the drop-out to the first entry.
  back.OnImageTypeChanged(3);  // 24-bit colour
  EXPECT_FALSE(back.DropEnabled());
  EXPECT_EQ(back.DropIndex(), 0);
  back.OnImageTypeChanged(2);  // grey
  EXPECT_TRUE(back.DropEnabled());
  // Indexes 2, 1 and 3 stand for codes 4, 1 and 8. Only 4 and 8 ask the driver, hence two logged
  // requests for three changes.
  back.OnDropOutChanged(2);    // custom colour
  back.OnDropOutChanged(1);
  back.OnDropOutChanged(3);    // custom enhance
  EXPECT_EQ(asked_, (std::vector<int>{-1, -1})) << "the back's primary stream is selector -1";
  EXPECT_EQ(back.m_nRgb, 0x112233);
  EXPECT_EQ(back.m_nRange, 40);
}

TEST_F(MultiStreamDialogTest, MultiPageModesByFileType) {
  CMultiStreamDialog dialog("scan", Scanner());
  CStreamFilePage& file = dialog.File(1);
  file.m_nMultiPage = 2;
  file.m_nFileType = 1;  // BMP
  EXPECT_EQ(file.RefillMultiPage(true).texts.size(), 1u);
  EXPECT_EQ(file.m_nMultiPage, 0);
  file.m_nFileType = 2;  // PDF
  // The mode is set again because the BMP step above reset it to 0.
  file.m_nMultiPage = 1;
  EXPECT_EQ(file.RefillMultiPage(true).texts.size(), 3u);
  EXPECT_EQ(file.RefillMultiPage(false).texts.size(), 1u) << "no PDF engine, one page per file";
}

TEST_F(MultiStreamDialogTest, OkChecksTheCountsAndWritesEveryValue) {
  CMultiStreamDialog dialog("scan", Scanner());
  dialog.File(1).m_nMultiPage = 2;
  // Mode 2 needs at least 2 pages, so "1" parses but is refused.
  dialog.File(1).m_strPagesPerFile = "1";
  EXPECT_FALSE(dialog.OnOK());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(674));
  EXPECT_EQ(StoredStream("PagesPerFile_1"), -12345) << "nothing written";

  dialog.File(1).m_strPagesPerFile = "25";
  dialog.Image(2).OnUseChanged(true);
  // Index 2 of 200, 300 and 600 is 600.
  dialog.Image(2).OnResolutionChanged(2);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(StoredStream("PagesPerFile_1"), 25);
  EXPECT_EQ(StoredStream("MultiPage_1"), 2);
  EXPECT_EQ(StoredStream("Use_2"), 1);
  EXPECT_EQ(StoredStream("ResolutionVal_2"), 600);
  // Nothing was stored for stream 1 and its default is 0; the 1 comes from Fill.
  EXPECT_EQ(StoredStream("Use_1"), 1);
  // Untouched settings are written too, here with the default from the constructor.
  EXPECT_EQ(StoredStream("dwFlag_2"), 256);
}

TEST_F(MultiStreamDialogTest, RecordFormWorksOnTheRecordOnly) {
  MultiStreamSetting record;
  record.Enable = 1;
  record.Mode = {0x1800, 0x1100, 0x1800, 0x1100};
  record.Dpi = {300, 200, 300, 200};
  // Stream 2 alone opens output 2; stream 4 starts switched off so that the change below shows up
  // in the result.
  record.Use = {1, 1, 1, 0};
  record.FType = {2, 0};
  record.Multi1 = 1;
  record.PagesPerFile2 = 5;
  CMultiStreamDialog dialog(record, "job", Scanner());
  EXPECT_TRUE(dialog.File(2).m_bEnabled);
  EXPECT_TRUE(dialog.SecondaryJpegExcluded());
  dialog.Image(4).OnUseChanged(true);
  ASSERT_TRUE(dialog.OnOK());
  MultiStreamSetting out;
  // Differs from the record's Enable of 1, so an overwritten value would be noticed.
  out.Enable = 7;
  dialog.GetMultiStreamSetting(out);
  EXPECT_EQ(out.Enable, 7) << "Enable is the caller's";
  EXPECT_EQ(out.Use[3], 1);
  EXPECT_EQ(out.FType[0], 2);
  EXPECT_EQ(out.PagesPerFile2, 5);
  EXPECT_EQ(StoredStream("Use_4"), -12345) << "the record form leaves the profile alone";
}

}  // namespace
}  // namespace vorta3
