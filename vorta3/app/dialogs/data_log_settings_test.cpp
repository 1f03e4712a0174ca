// The data-log settings' rules without a display: file names and ".csv",
// the default files, what OK refuses and writes, and the client form.
#include "vorta3/app/dialogs/data_log_settings.h"

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::RecordingBoxes;
using D = CDataLogSettingDialog;

class DataLogSettingTest : public dialog_testing::DialogTest {
 protected:
  // The program's data folder, under its home.
  std::string DataFolder() const { return (folder_ / "home" / "data").string(); }
  // Collects the message boxes, so a test can check the wording of a refusal, or that there was
  // none.
  RecordingBoxes boxes_;
};

// ": log" ends up empty because the blank comes first once the colon is gone. A blank at the end,
// as in "log ", is kept.
TEST(DataLogNames, CleanNameRemovesWhatANameCannotHold) {
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"scan:log", "scanlog"},        {"a\\\\b", "ab"},          {"x/y*?\"<>|,;z", "xyz"},
      {" log", ""},                   {": log", ""},            {"log ", "log "},
      {"", ""},                       {"barcode.csv", "barcode.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(D::CleanName(c.typed), c.kept) << c.typed;
}

// In "/d.x/log" the only dot belongs to the folder and must not pass for an extension. "csvx"
// merely begins with csv, so it gets ".csv" as well.
TEST(DataLogNames, CsvExtensionIsAppendedUnlessPresentInAnyCase) {
  const struct {
    const char* path;
    const char* result;
  } cases[] = {
      {"/d/log.txt", "/d/log.txt.csv"}, {"/d/log", "/d/log.csv"},      {"/d/log.CSV", "/d/log.CSV"},
      {"/d/log.Csv", "/d/log.Csv"},     {"/d.x/log", "/d.x/log.csv"}, {"/d/log.csvx", "/d/log.csvx.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(D::WithCsvExtension(c.path), c.result) << c.path;
}

TEST(DataLogNames, NameIsWhatFollowsTheLastSeparator) {
  EXPECT_EQ(D::NameOf("/a/b/log.csv"), "log.csv");
  EXPECT_EQ(D::NameOf("/a/b/"), "");
  EXPECT_EQ(D::NameOf("log.csv"), "log.csv");
}

TEST_F(DataLogSettingTest, LogsWithoutAPathLiveInTheUsersDataFolder) {
  // The OCR log has a folder but no file name, and the barcode log has no path at all; these are
  // the two ways to a default name.
  StoreText("OcrLogFilePath", "/logs/");
  D dialog;
  EXPECT_EQ(dialog.Stored(D::kBarcode).path, DataFolder() + "/barcodelog.csv");
  EXPECT_EQ(dialog.Stored(D::kBarcode).name, "barcodelog.csv");
  EXPECT_EQ(dialog.Stored(D::kOcr).path, "/logs/ocrlog.csv") << "a folder alone gets the default name";
  EXPECT_EQ(dialog.Stored(D::kOcr).name, "ocrlog.csv");
}

TEST_F(DataLogSettingTest, OkAppendsCsvAndWritesTheFiveValues) {
  StoreText("BarcodeLogFilePath", "/logs/codes");
  StoreText("OcrLogFilePath", "/logs/ocr.csv");
  // Opens the dialog on the OCR tab, so the edits below start with that log.
  Store("DataLogFileDialog_CurrentTab", 1);
  D dialog;
  dialog.SetBarcodeSupport(true);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.CurrentTab(), D::kOcr);
  dialog.OnCheck(true);
  // Typing removes the colon but adds no extension; ".csv" comes with OnOK.
  dialog.OnNameEdited("words:");
  EXPECT_EQ(dialog.Shown().name, "words");
  EXPECT_EQ(dialog.Shown().path, "/logs/words");
  // Leaving the tab stores the OCR edits. The barcode edits that follow are stored by OnOK itself.
  dialog.OnTabChanged(D::kBarcode);
  dialog.OnCheck(true);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(dialog.OkFlag(), 1);
  EXPECT_EQ(StoredText("BarcodeLogFilePath"), "/logs/codes.csv");
  EXPECT_EQ(StoredText("OcrLogFilePath"), "/logs/words.csv");
  EXPECT_EQ(Stored("BarcodeLogFileEnable"), 1);
  EXPECT_EQ(Stored("OcrLogFileEnable"), 1);
  // The value was written as "OcrLogFileEnable", so this lookup works only if names of values
  // match whatever their letter case.
  EXPECT_EQ(Stored("OCRLogFileEnable"), 1) << "the scan reads the OCR values by this spelling";
  EXPECT_EQ(StoredText("OCRLogFilePath"), "/logs/words.csv");
  EXPECT_EQ(Stored("DataLogFileDialog_CurrentTab"), 0);
}

TEST_F(DataLogSettingTest, OkRefusesWithAMessageAndWritesNothing) {
  // These cases go through the client form because the profile form's constructor would replace an
  // empty path or a bare folder with a default file, and OnOK would never see them.
  const struct {
    const char* barcode;
    const char* ocr;
    const char* message;
  } cases[] = {
      {"/logs/a.csv", "/LOGS/A.csv", "The barcode log and the OCR log must be different files."},
      {"/logs/", "/logs/b.csv", "Enter a file name for the data log."},
      {"/logs/a.csv", "", "Enter a file name for the data log."},
  };
  for (const auto& c : cases) {
    boxes_.shown.clear();
    BarcodeOcrSetting record{1, 1, c.barcode, c.ocr};
    D dialog;
    dialog.SetClientParam(&record, false, false);
    dialog.SetBarcodeSupport(true);
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.OnOK()) << c.barcode;
    ASSERT_EQ(boxes_.shown.size(), 1u) << c.barcode;
    EXPECT_EQ(boxes_.shown[0], c.message);
    EXPECT_EQ(dialog.OkFlag(), 0);
  }
  // The profile form refuses a path too long, naming it.
  const std::string longPath = "/" + std::string(200, 'x');
  StoreText("BarcodeLogFilePath", longPath);
  boxes_.shown.clear();
  D dialog;
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.OnOK());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], longPath + ".csv\nThe data log path is too long.");
  EXPECT_EQ(Stored("BarcodeLogFileEnable"), -12345);
  EXPECT_EQ(StoredText("OcrLogFilePath"), "<none>");
}

TEST_F(DataLogSettingTest, AScannerWithoutBarcodesKeepsTheBarcodeLogOff) {
  Store("BarcodeLogFileEnable", 1);
  D dialog;
  dialog.SetBarcodeSupport(false);
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.CheckEnabled());
  // OnCheck sets the flag and UpdateEnables clears it again in the same call.
  dialog.OnCheck(true);
  EXPECT_EQ(dialog.Shown().enable, 0);
  dialog.OnTabChanged(D::kOcr);
  EXPECT_TRUE(dialog.CheckEnabled());
  // OK is given from the OCR tab, so the 0 checked below comes from the stored barcode entry and
  // not from the edit copy.
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Stored("BarcodeLogFileEnable"), 0);
}

TEST_F(DataLogSettingTest, BrowsedFilesGetCsvAndAnEmptyNameStartsWithTheDefault) {
  D dialog;
  dialog.SetBarcodeSupport(true);
  dialog.OnInitDialog();
  // The path is now the data folder with a separator at its end, and the name is empty, which
  // makes BrowseName offer the default.
  dialog.OnNameEdited("");
  EXPECT_EQ(dialog.BrowseName(), "barcodelog.csv");
  dialog.OnBrowsed("/elsewhere/list.txt");
  EXPECT_EQ(dialog.Shown().path, "/elsewhere/list.txt.csv");
  EXPECT_EQ(dialog.Shown().name, "list.txt.csv");
  EXPECT_EQ(dialog.Folder(), "/elsewhere");
  dialog.OnBrowsed("");  // cancelled: the path stays
  EXPECT_EQ(dialog.Shown().path, "/elsewhere/list.txt.csv");
}

TEST_F(DataLogSettingTest, ClientFormHandsBackTheRecordAndBackDropsTheShownTabsEdits) {
  BarcodeOcrSetting record{1, 0, "/c/bar.csv", "/c/ocr.csv"};
  D dialog;
  dialog.SetClientParam(&record, true, true);
  dialog.SetBarcodeSupport(true);
  dialog.OnInitDialog();
  dialog.OnNameEdited("codes");
  dialog.OnTabChanged(D::kOcr);
  dialog.OnCheck(true);
  dialog.OnNameEdited("words");
  // The barcode edit was stored when the tab changed, but the OCR check and name exist only in the
  // edit copy. The record therefore gets "/c/codes", without ".csv" because OnOK never ran, and
  // the old OCR values.
  dialog.OnBack();
  BarcodeOcrSetting out = record;
  dialog.GetClientParam(&out);
  EXPECT_EQ(dialog.OkFlag(), 0);
  EXPECT_EQ(out, (BarcodeOcrSetting{1, 0, "/c/codes", "/c/ocr.csv"}));

  D confirmed;
  confirmed.SetClientParam(&record, true, true);
  // SetBarcodeSupport isn't called for this dialog, and support is off by default. Opening on the
  // barcode tab therefore turns the record's 1 into 0.
  confirmed.OnInitDialog();
  ASSERT_TRUE(confirmed.OnOK());
  confirmed.GetClientParam(&out);
  EXPECT_EQ(confirmed.OkFlag(), 1);
  EXPECT_EQ(out, (BarcodeOcrSetting{0, 0, "/c/bar.csv", "/c/ocr.csv"})) << "no barcodes: the log goes off";
  EXPECT_EQ(StoredText("BarcodeLogFilePath"), "<none>") << "the client form leaves the profile alone";
  EXPECT_EQ(Stored("DataLogFileDialog_CurrentTab"), -12345);
}

TEST_F(DataLogSettingTest, ANullClientRecordChangesNothing) {
  D dialog;
  // A null record must not switch to the client form, even with both Back flags set. The second
  // call has nowhere to write and simply has to return.
  dialog.SetClientParam(nullptr, true, true);
  EXPECT_FALSE(dialog.ClientMode());
  dialog.GetClientParam(nullptr);
}

}  // namespace
}  // namespace vorta3
