// The output settings' rules without a display: presets and the user's own
// quality, the TIFF tabs keeping a value never brought to the front, the PDF
// language and transfer rules, what OK stores in each form, and the two
// conversion tables.
#include "vorta3/app/dialogs/output_settings.h"

#include "vorta3/app/dialogs/dialog_test_support.h"
#include "vorta3/settings/jobfile/pdf_setting_convert.h"

namespace vorta3 {
namespace {

using dialog_testing::DialogTest;
using OutputSettingsTest = DialogTest;

// Walks one dialog from stored values through a preset, a drag and the user's own quality to OK.
// Stored gives -12345 for a key that was not written, so the last line shows that
// JPEG_ValueQuality stays absent.
TEST_F(OutputSettingsTest, JpegPresetsAndTheUsersOwnQuality) {
  Store("JPEG_QType", 0);
  Store("JPEG_Value", 50);
  Store("JPEG_ValueNormal", 70);
  CJpegSettingDialog dialog;
  EXPECT_EQ(dialog.QualityType(), 0);
  EXPECT_EQ(dialog.Quality(), 50) << "opens with the stored quality, not the preset";
  dialog.OnChooseType(CJpegSettingDialog::kStandard);
  EXPECT_EQ(dialog.Quality(), 70);
  dialog.OnChooseType(CJpegSettingDialog::kHighCompression);
  EXPECT_EQ(dialog.Quality(), 10);
  // Dragging: the own quality follows only once the type is the user's.
  dialog.OnSliderMoved(33);
  // The slider already stands at 33, but the type is still high compression, so the own quality
  // keeps 75, the value it has when JPEG_ValueAny is not stored.
  EXPECT_EQ(dialog.OwnQuality(), 75);
  dialog.OnSliderTakenByUser();
  EXPECT_EQ(dialog.QualityType(), CJpegSettingDialog::kUser);
  EXPECT_EQ(dialog.OwnQuality(), 33);
  dialog.OnSliderMoved(41);
  EXPECT_EQ(dialog.OwnQuality(), 41);
  // 400 is cut to the top of the range, 100.
  dialog.OnSliderMoved(400);
  EXPECT_EQ(dialog.Quality(), 100) << "the slider's range";
  // The slider goes back to 41 because OK stores the current quality; left at 100, the checks
  // below would see the clamped value.
  dialog.OnSliderMoved(41);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Stored("JPEG_Value"), 41);
  EXPECT_EQ(Stored("JPEG_ValueAny"), 41);
  EXPECT_EQ(Stored("JPEG_QType"), 3);
  EXPECT_EQ(Stored("JPEG_ValueNormal"), 70) << "presets are never written";
  EXPECT_EQ(Stored("JPEG_ValueQuality"), -12345);
}

// A dialog built from explicit values belongs to a job: OK succeeds but leaves the profile alone,
// and GetSetting returns the result instead.
TEST_F(OutputSettingsTest, JobFormsWriteNothingAndHandTheirValuesBack) {
  CJpegSettingDialog jpeg(60, 3, 60);
  jpeg.OnChooseType(CJpegSettingDialog::kHighQuality);
  ASSERT_TRUE(jpeg.OnOK());
  // The preset moves the quality from 60 to 90 and the type from 3 to 0, while the own quality in
  // the last field stays 60.
  EXPECT_EQ(jpeg.GetSetting(), (JpegSetting{90, 0, 60}));
  CTiffSettingDialog tiff(1, 7, 1);
  tiff.OnInit();
  ASSERT_TRUE(tiff.OnOK());
  EXPECT_EQ(tiff.GetSetting(), (TiffSetting{1, 7, 1}));
  CPdfSettingDialog pdf(2, 3, 1, 1);
  // Support is passed as true so that the job's transfer flag survives; with false, OnInit would
  // clear it to 0.
  pdf.OnInit(true);
  pdf.SetLanguage(9);
  ASSERT_TRUE(pdf.OnOK());
  EXPECT_EQ(pdf.GetSetting(), (PdfSetting{2, 9, 1, 1}));
  for (const char* name : {"JPEG_Value", "JPEG_QType", "JPEG_ValueAny", "TIFFCOMP_B", "TIFFCOMP_G", "TIFFCOMP_C",
                           "PDF_Compress", "PDF_Language", "PDF_OCRInfo", "PDF_Jpeg", "PDF_Mode1", "PDF_Mode2"})
    EXPECT_EQ(Stored(name), -12345) << name;
}

// Opens the dialog twice on the same stored values: first pressing OK at once, then after visiting
// all three tabs. Only a visit may replace a value that its list does not hold.
TEST_F(OutputSettingsTest, TiffValueNeverInFrontKeepsWhatWasStored) {
  Store("TIFFCOMP_B", 1);
  Store("TIFFCOMP_G", 4);  // not a gray entry
  Store("TIFFCOMP_C", 9);
  {
    CTiffSettingDialog dialog;
    dialog.OnInit();
    EXPECT_EQ(dialog.FrontTab(), 0);
    EXPECT_EQ(dialog.SelectedEntry(), 1) << "1 is the second black-and-white entry";
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(Stored("TIFFCOMP_G"), 4);
    EXPECT_EQ(Stored("TIFFCOMP_C"), 9);
  }
  {
    CTiffSettingDialog dialog;
    dialog.OnInit();
    // The two calls come in the order the view makes them: the first while the old tab is still in
    // front, the second with the new tab.
    dialog.OnTabChanging();
    dialog.OnTabChanged(1);
    EXPECT_EQ(dialog.SelectedEntry(), 0) << "an unlisted value shows the first entry";
    dialog.OnStepTab(1);  // to colour: gray takes its first entry
    EXPECT_EQ(dialog.FrontTab(), 2);
    dialog.OnSelect(1);
    dialog.OnStepTab(1);  // wraps to black-and-white
    EXPECT_EQ(dialog.FrontTab(), 0);
    dialog.OnStepTab(-1);
    EXPECT_EQ(dialog.FrontTab(), 2);
    EXPECT_EQ(dialog.SelectedEntry(), 1) << "colour's picked entry came back";
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(Stored("TIFFCOMP_B"), 1);
    // Nobody picked an entry for gray, yet 4 became 6: the tab showed its first entry, and leaving
    // the tab took that entry over.
    EXPECT_EQ(Stored("TIFFCOMP_G"), 6);
    EXPECT_EQ(Stored("TIFFCOMP_C"), 7);
  }
}

// The three settings differ, so each result tells which one was used: 4 for one sample of one bit,
// 6 for one sample of eight bits, and 7, the colour value, for the other depths, even zero
// samples.
TEST(OutputSettingsTables, GetCompressionByPageDepth) {
  const CTiffSettingDialog dialog(4, 6, 7);
  struct Case {
    int samples, bits, expected;
  } const cases[] = {
      {1, 1, 4}, {1, 8, 6}, {1, 4, 7}, {1, 16, 7}, {3, 8, 7}, {3, 1, 7}, {4, 8, 7}, {0, 8, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(dialog.GetCompression(c.samples, c.bits), c.expected) << c.samples << "x" << c.bits;
}

// An unlisted compression such as 7 or -1 gives the same mode1 as 0, and languages 11 and -1 give
// the same mode2 as language 2. Without OCR text the top bit is added: language 10 gives 11, and
// 0x8000000B with that bit.
TEST(OutputSettingsTables, ConvertPdfSettings) {
  struct Case {
    int compression, language, ocrText, mode1, mode2;
  } const cases[] = {
      {0, 0, 1, 2, 1},          {1, 1, 1, 0, 2},         {2, 2, 1, 3, 3},    {7, 3, 1, 2, 8},
      {1, 4, 1, 0, 16},         {1, 5, 1, 0, 32},        {1, 6, 1, 0, 64},   {1, 7, 1, 0, 4},
      {1, 8, 1, 0, 260},        {1, 9, 1, 0, 128},       {1, 10, 1, 0, 11},  {1, 11, 1, 0, 3},
      {1, -1, 1, 0, 3},         {1, 0, 0, 0, static_cast<int>(0x80000001u)},
      {-1, 10, 0, 2, static_cast<int>(0x8000000Bu)},
  };
  for (const Case& c : cases) {
    // Both outputs start at -7, which no case expects, so an output left unwritten fails the
    // comparison.
    int mode1 = -7, mode2 = -7;
    EXPECT_EQ(ConvertPdfSettings(c.compression, c.language, c.ocrText, 0, mode1, mode2), 1);
    EXPECT_EQ(mode1, c.mode1) << c.compression;
    EXPECT_EQ(mode2, c.mode2) << c.language << " ocr " << c.ocrText;
  }
}

// Values that cannot be used are corrected as the dialog opens, and OK then stores the corrected
// ones together with the two converted modes.
TEST_F(OutputSettingsTest, PdfLanguageTransferAndWhatOkStores) {
  Store("PDF_Language", 12);
  Store("PDF_Jpeg", 1);
  Store("PDF_OCRInfo", 0);
  Store("PDF_Compress", 2);
  CPdfSettingDialog dialog;
  dialog.OnInit(false);
  EXPECT_EQ(dialog.GetSetting().OCRLang, 0) << "an unknown language opens as the first";
  EXPECT_EQ(dialog.GetSetting().JpegTrans, 0) << "no transfer without the scanner's support";
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Stored("PDF_Language"), 0);
  EXPECT_EQ(Stored("PDF_Jpeg"), 0);
  EXPECT_EQ(Stored("PDF_Compress"), 2);
  // Compression 2 converts to mode1 3; language 0 gives 1 in mode2, plus the top bit because OCR
  // text is off.
  EXPECT_EQ(Stored("PDF_Mode1"), 3);
  EXPECT_EQ(Stored("PDF_Mode2"), static_cast<int>(0x80000001u));

  CPdfSettingDialog supported;
  // The first dialog stored a transfer of 0, so support alone would not bring it back; it has to
  // be switched on again here.
  supported.OnInit(true);
  supported.SetJpegTransfer(true);
  supported.SetOcrText(true);
  supported.SetLanguage(2);
  ASSERT_TRUE(supported.OnOK());
  EXPECT_EQ(Stored("PDF_Jpeg"), 1);
  EXPECT_EQ(Stored("PDF_Mode2"), 3);
}

// A bar ends an entry: a trailing bar adds no empty entry, a doubled bar does, and an empty text
// gives no entries at all.
TEST(OutputSettingsTables, ListTextsSplitAtBars) {
  EXPECT_EQ(SplitListText("CCITT Group 4|None|"), (std::vector<std::string>{"CCITT Group 4", "None"}));
  EXPECT_EQ(SplitListText("a||b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitListText("last"), (std::vector<std::string>{"last"}));
  EXPECT_TRUE(SplitListText("").empty());
}

}  // namespace
}  // namespace vorta3
