/*
 * Exercises the scan-settings model without a window: the tests fill its public fields as a screen
 * would, then read back return values, recorded message boxes and stored profile values. Scanner
 * answers come from two fixture flags, so a test chooses a bilevel scanner or a running job by
 * setting a flag. Boxes pile up in one fixture list, so a test that counts them for several
 * dialogs has to clear it between cases.
 */
#include "vorta3/app/dialogs/scan_setting_dialog.h"

#include <gtest/gtest.h>

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::RecordingBoxes;

class ScanSettingDialogTest : public dialog_testing::DialogTest {
 protected:
  // The lambdas capture the fixture, not the flags' values, so each call to them sees the flag as
  // it stands at that moment.
  ScanSettingServices Services() {
    return dialog_testing::FixedScanner({0, 200}, [this] { return binary_; }, [this] { return jobRunning_; });
  }
  static PrinterBlob Blob(std::vector<uint8_t> bytes) {
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  }
  // Name and type are assigned after construction and so replace whatever the constructor put
  // there.
  CScanSettingDialog Mail(const std::string& name, int type) {
    CScanSettingDialog dialog(CScanSettingDialog::kMail, nullptr, nullptr, Services());
    dialog.m_FileNamePage.m_strName = name;
    dialog.m_FileNamePage.m_nFileType = type;
    return dialog;
  }
  bool binary_ = false;
  bool jobRunning_ = false;
  RecordingBoxes boxes_;
};

TEST_F(ScanSettingDialogTest, MailNameRules) {
  // OK waits for a name.
  EXPECT_FALSE(Mail("", 0).OkEnabled());
  EXPECT_TRUE(Mail("s", 0).OkEnabled());

  // An empty shownStart on a refused case means that only the number of boxes is checked.
  struct Case {
    std::string name;
    int type;
    bool closes;
    std::string shownStart;
  } cases[] = {
      {"scan.TIF", 0, true, ""},
      {std::string(196, 'a'), 0, true, ""},               // 196 + ".tif" = 200
      {std::string(197, 'a'), 0, false, std::string(197, 'a') + ".tif\n"},
      {std::string(197, 'a') + ".tif", 0, false, ""},     // its own extension counts too
      {"a:b", 2, false, "a:b\n"},
      {"quote\"d", 2, false, "quote\"d\n"},
      {"pipe|", 2, false, "pipe|\n"},
  };
  for (const Case& c : cases) {
    boxes_.shown.clear();
    CScanSettingDialog dialog = Mail(c.name, c.type);
    EXPECT_EQ(dialog.OnOK(), c.closes) << c.name;
    if (c.closes) {
      EXPECT_TRUE(boxes_.shown.empty()) << c.name;
      // The name is stored as typed: "scan.TIF" keeps its capitals and gains no second extension.
      EXPECT_EQ(StoredText("ScanMail_Fil"), c.name);
      EXPECT_EQ(Stored("ScanMail_Fmt"), c.type);
    } else {
      ASSERT_EQ(boxes_.shown.size(), 1u) << c.name;
      if (!c.shownStart.empty()) {
        // rfind with position 0 can match only at the start, so the result 0 means the box begins
        // with this text. The length refusal shows the name with its extension added, the
        // forbidden characters the bare name.
        EXPECT_EQ(boxes_.shown[0].rfind(c.shownStart, 0), 0u) << boxes_.shown[0];
      }
    }
  }
}

TEST_F(ScanSettingDialogTest, OkStoresTheCommonChoicesUnlessAJobRuns) {
  CScanSettingDialog dialog = Mail("mail", 0);
  dialog.m_nSplitOn = 1;
  dialog.m_nRotateOn = 1;
  dialog.m_nMultiPage = 2;
  dialog.m_strPagesPerFile = "7";
  dialog.m_nJpegQuality = 90;
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Stored("Bunkatsu"), 1);
  EXPECT_EQ(Stored("Rotate"), 1);
  EXPECT_EQ(Stored("MultiPage"), 2);
  EXPECT_EQ(Stored("PagesPerFile"), 7);
  EXPECT_EQ(Stored("JPEG_Value"), 90);
  EXPECT_EQ(Stored("JPEG_QType"), 0);

  // With a job running OnOK still succeeds and stores the mail name, but the common choices keep
  // the first dialog's values. Setting 0 over the stored 1 and 2 makes an unwanted write visible.
  jobRunning_ = true;
  CScanSettingDialog during = Mail("other", 0);
  during.m_nSplitOn = 0;
  during.m_nMultiPage = 0;
  ASSERT_TRUE(during.OnOK());
  EXPECT_EQ(Stored("Bunkatsu"), 1);
  EXPECT_EQ(Stored("MultiPage"), 2);
  EXPECT_EQ(StoredText("ScanMail_Fil"), "other");
}

TEST_F(ScanSettingDialogTest, PagesPerFileMustBeTwoToNineThousandNineHundredNinetyNine) {
  for (const char* count : {"1", "0", "", "abc"}) {
    boxes_.shown.clear();
    CScanSettingDialog dialog = Mail("m", 0);
    // Multi-page choice 2 puts the count to use, so both the bad counts here and the limits 2 and
    // 9999 below are tried under it.
    dialog.m_nMultiPage = 2;
    dialog.m_strPagesPerFile = count;
    EXPECT_FALSE(dialog.OnOK()) << count;
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(674));
  }
  for (const char* count : {"2", "9999"}) {
    CScanSettingDialog dialog = Mail("m", 0);
    dialog.m_nMultiPage = 2;
    dialog.m_strPagesPerFile = count;
    EXPECT_TRUE(dialog.OnOK()) << count;
  }
}

TEST_F(ScanSettingDialogTest, TypesAndTheMultiPageList) {
  CScanSettingDialog dialog = Mail("m", 3);
  dialog.m_FileNamePage.RebuildTypes(false);
  EXPECT_EQ(dialog.m_FileNamePage.TypeEntries().size(), 4u);
  EXPECT_EQ(dialog.m_FileNamePage.m_nFileType, 3);
  // Choice 2 is set first so that the fall to 0 shows: JPEG leaves one entry, and index 2 no
  // longer exists.
  dialog.m_nMultiPage = 2;
  auto jpeg = dialog.RebuildMultiPage();
  EXPECT_EQ(jpeg.texts, std::vector<int>{666});
  EXPECT_EQ(dialog.m_nMultiPage, 0);
  EXPECT_TRUE(jpeg.schemaEnabled);

  // A 1-bit scanner offers no JPEG; the type falls back to TIFF.
  dialog.m_FileNamePage.RebuildTypes(true);
  EXPECT_EQ(dialog.m_FileNamePage.TypeEntries().size(), 3u);
  EXPECT_EQ(dialog.m_FileNamePage.m_nFileType, 0);
  // The JPEG rebuild zeroed the choice, so it is set again before the TIFF list is built.
  dialog.m_nMultiPage = 2;
  dialog.m_nPagesPerFile = 0;
  auto tiff = dialog.RebuildMultiPage();
  EXPECT_EQ(tiff.texts, (std::vector<int>{666, 667, 668}));
  EXPECT_TRUE(tiff.countEnabled);
  EXPECT_FALSE(tiff.schemaEnabled);
  EXPECT_EQ(dialog.m_nPagesPerFile, 2) << "an empty count reads as 2";

  // A count cleared or zeroed in the box reads as 2, not as the one before.
  for (const char* typed : {"", "0", "0000"}) {
    // Starting from 5 tells a reset to 2 apart from a count that was merely kept.
    dialog.m_nPagesPerFile = 5;
    dialog.m_strPagesPerFile = typed;
    dialog.RebuildMultiPage();
    EXPECT_EQ(dialog.m_nPagesPerFile, 2) << '"' << typed << '"';
    EXPECT_EQ(dialog.m_strPagesPerFile, "2");
  }
  dialog.m_strPagesPerFile = "17";
  dialog.RebuildMultiPage();
  EXPECT_EQ(dialog.m_nPagesPerFile, 17);
}

TEST_F(ScanSettingDialogTest, PrinterPageNamesTheDeviceAndKeepsTheChoice) {
  std::vector<uint8_t> mode(156, 0);
  const std::string name = "A printer with a very long name over 32 bytes";
  // Only 31 characters are copied, so byte 31 stays zero and ends the name, here after the word
  // "name".
  std::copy(name.begin(), name.begin() + 31, mode.begin());
  CScanSettingDialog dialog(CScanSettingDialog::kPrinter, Blob(mode), Blob({1}), Services());
  EXPECT_EQ(dialog.m_PrinterPage.PrinterName(), name.substr(0, 31));
  EXPECT_TRUE(dialog.m_PrinterPage.ButtonEnabled());
  EXPECT_EQ(dialog.CaptionText(), 257);
  std::vector<uint8_t> other(156, 0);
  other[0] = 'Q';
  dialog.m_PrinterPage.TakeChosenPrinter(Blob(other), Blob({2}));
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(StoredText("Print_Name"), "Q");
  EXPECT_EQ(dialog.m_PrinterPage.GetDevNames()->front(), 2);

  // No printer: no name, no settings button.
  CScanSettingDialog none(CScanSettingDialog::kPrinter, nullptr, nullptr, Services());
  EXPECT_EQ(none.m_PrinterPage.PrinterName(), "");
  EXPECT_FALSE(none.m_PrinterPage.ButtonEnabled());
}

// The refusal comes after the batch page's values are stored, so 200 is in the profile although
// OnOK returned false.
TEST_F(ScanSettingDialogTest, ContinuingIntoJpegWithABilevelScannerIsRefusedAfterTheBatchValuesAreStored) {
  binary_ = true;
  CScanSettingDialog dialog(CScanSettingDialog::kContinue, nullptr, nullptr, Services());
  dialog.m_strExtension = "jpg";
  dialog.m_BatchSepPage.m_nSeparateItemValue = 200;
  EXPECT_FALSE(dialog.OnOK());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(803));
  EXPECT_EQ(Stored("BatchSeparateItemValue"), 200);
  EXPECT_EQ(dialog.OkText(), 55);
  EXPECT_EQ(dialog.CancelText(), 54);

  dialog.m_strExtension = "tif";
  EXPECT_TRUE(dialog.OnOK());
}

TEST_F(ScanSettingDialogTest, JobFormWorksOnTheRecord) {
  ScanCommonSetting job;
  job.Mail.FileName = "job mail";
  job.Mail.FileFormatIndex = 2;
  job.Mail.Jpeg.Quality = 60;
  job.MultiPage = 1;
  job.PagesPerFile = 4;
  // Built from a job record, the dialog takes its start values from that record, and OnOK writes
  // the edits into m_Job.
  CScanSettingDialog dialog(CScanSettingDialog::kMail, job, Services());
  EXPECT_EQ(dialog.m_nJpegQuality, 60);
  EXPECT_EQ(dialog.m_FileNamePage.m_nTemplate, CFileNamePage::kJobTemplate);
  dialog.m_FileNamePage.m_strName = "renamed";
  dialog.m_nRotateOn = 1;
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.m_Job.Mail.FileName, "renamed");
  EXPECT_EQ(dialog.m_Job.Kaiten.Enable, 1);
  EXPECT_EQ(dialog.m_Job.PagesPerFile, 4);
  EXPECT_EQ(StoredText("ScanMail_Fil"), "<none>") << "the job form leaves the profile alone";
}

}  // namespace
}  // namespace vorta3
