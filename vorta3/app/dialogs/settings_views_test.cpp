// The data-log and folder-size warning settings on screen: what they show,
// what OK stores (read back through the profile store), that Cancel stores
// nothing, and the client form's Back.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <filesystem>

#include "vorta3/app/dialogs/data_log_settings_view.h"
#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/folder_capacity_view.h"
#include "vorta3/app/dialogs/ocr_setting_view.h"

namespace vorta3 {
namespace {

using dialog_testing::RecordingBoxes;
using D = CDataLogSettingDialog;
using F = CFolderCapacityDialog;

class SettingsViewsTest : public dialog_testing::QtDialogTest {
 protected:
  // Replaces the field's text as typing would: insert() runs the validator, which setText() does
  // not enforce. A failed ASSERT_NE ends only this helper, not the test that called it.
  static void Type(CVortaDialog& d, int id, const QString& text) {
    auto* edit = d.ControlAs<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
  }
  // Collects the message texts and the folders browsing started from, and answers a folder browse
  // with its `folder`.
  RecordingBoxes boxes_;
};

TEST_F(SettingsViewsTest, DataLogTypingRemovesAColonAndOkStoresTheCsvPath) {
  StoreText("BarcodeLogFilePath", "/logs/codes.csv");
  StoreText("OcrLogFilePath", "/logs/words.csv");
  D model;
  model.SetBarcodeSupport(true);
  CDataLogSettingView view(model);
  // Run() returns only when the dialog closes, so the user's steps are passed as the second
  // callable and act on the open dialog; `result` is what Run() returned.
  const int result = WhileModal([&] { return view.Run(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Data Logs");
    EXPECT_FALSE(d.Control(D::kBack)->isVisible());
    EXPECT_EQ(d.ControlAs<QAbstractButton>(IDOK)->text(), "OK");
    // The stored path is split in two: "/logs" shows here and the file name in the field beside
    // it. The first tab is the barcode log, the second the OCR log.
    EXPECT_EQ(d.ControlAs<QLineEdit>(D::kFolderEdit)->text(), "/logs");
    EXPECT_FALSE(d.Control(D::kNameEdit)->isEnabled()) << "the log is off";
    d.ControlAs<QTabBar>(D::kTab)->setCurrentIndex(1);
    EXPECT_EQ(d.ControlAs<QLineEdit>(D::kNameEdit)->text(), "words.csv");
    Click(d, D::kCheck);
    EXPECT_TRUE(d.Control(D::kNameEdit)->isEnabled());
    Type(d, D::kNameEdit, "ocr:out");
    // The colon is dropped while the text goes in, not at OK: "ocr:out" already reads "ocrout"
    // here.
    EXPECT_EQ(d.ControlAs<QLineEdit>(D::kNameEdit)->text(), "ocrout");
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(boxes_.shown.empty());
  // The path is put together again with the extension the typed name lacked: "/logs" and "ocrout"
  // give "/logs/ocrout.csv".
  EXPECT_EQ(StoredText("OcrLogFilePath"), "/logs/ocrout.csv");
  EXPECT_EQ(Stored("OcrLogFileEnable"), 1);
  // OK stores the switches of both logs, also that of the tab where nothing was changed.
  EXPECT_EQ(Stored("BarcodeLogFileEnable"), 0);
  EXPECT_EQ(Stored("DataLogFileDialog_CurrentTab"), 1);
}

TEST_F(SettingsViewsTest, DataLogEmptyNameIsRefusedAndCancelStoresNothing) {
  D model;
  model.SetBarcodeSupport(true);
  CDataLogSettingView view(model);
  bool stayed = false;
  const int result = WhileModal([&] { return view.Run(); }, [&](CVortaDialog& d) {
    Click(d, D::kCheck);
    Type(d, D::kNameEdit, " log");
    EXPECT_EQ(d.ControlAs<QLineEdit>(D::kNameEdit)->text(), "") << "a leading blank empties the name";
    Click(d, IDOK);
    // Taken right after OK and before Cancel, as only at this point does it tell whether the
    // refusal left the dialog open.
    stayed = d.isVisible();
    Click(d, IDCANCEL);
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], "Enter a file name for the data log.");
  EXPECT_EQ(StoredText("BarcodeLogFilePath"), "<none>");
  EXPECT_EQ(Stored("BarcodeLogFileEnable"), -12345);
}

TEST_F(SettingsViewsTest, DataLogBrowseAppendsCsv) {
  D model;
  model.SetBarcodeSupport(true);
  std::string startedWith;
  // Takes the place of the file dialog: it notes the name it was offered and returns a fixed path.
  CDataLogSettingView view(model, nullptr, [&](QWidget*, const std::string&, const std::string& name) {
    startedWith = name;
    return std::string("/picked/list.txt");
  });
  const int result = WhileModal([&] { return view.Run(); }, [&](CVortaDialog& d) {
    Click(d, D::kCheck);
    Click(d, D::kBrowse);
    // The extension is added, not exchanged: "list.txt" does not end in ".csv", so it becomes
    // "list.txt.csv".
    EXPECT_EQ(d.ControlAs<QLineEdit>(D::kNameEdit)->text(), "list.txt.csv");
    EXPECT_EQ(d.ControlAs<QLineEdit>(D::kFolderEdit)->text(), "/picked");
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // No path was stored, so browsing starts from the barcode log's default name.
  EXPECT_EQ(startedWith, "barcodelog.csv");
  EXPECT_EQ(StoredText("BarcodeLogFilePath"), "/picked/list.txt.csv");
}

TEST_F(SettingsViewsTest, DataLogBackReturnsTheLastStoredClientEntries) {
  BarcodeOcrSetting record{0, 1, "/c/bar.csv", "/c/ocr.csv"};
  D model;
  // With client parameters the dialog works on the record: the Back button appears and OK reads
  // "Next >".
  model.SetClientParam(&record, true, true);
  model.SetBarcodeSupport(true);
  CDataLogSettingView view(model);
  QWidget client;
  const int result = WhileModal([&] { return view.Run(&client); }, [&](CVortaDialog& d) {
    EXPECT_TRUE(d.Control(D::kBack)->isVisible());
    EXPECT_TRUE(d.Control(D::kBack)->isEnabled());
    EXPECT_EQ(d.ControlAs<QAbstractButton>(IDOK)->text(), "Next >");
    d.ControlAs<QTabBar>(D::kTab)->setCurrentIndex(1);
    // An edit that must be lost, because Back returns the entries as they last were and not what
    // the fields show.
    Type(d, D::kNameEdit, "changed");
    Click(d, D::kBack);
  });
  EXPECT_EQ(result, IDOK);
  // Back closes with IDOK just as Next does, so the result alone cannot tell them apart; the flag
  // is 0 after Back.
  EXPECT_EQ(model.OkFlag(), 0);
  BarcodeOcrSetting out;
  model.GetClientParam(&out);
  EXPECT_EQ(out, record);
  // The client's entries have not reached the program's own profile store.
  EXPECT_EQ(StoredText("BarcodeLogFilePath"), "<none>");
}

TEST_F(SettingsViewsTest, FolderCapacityTickingMarksTheItemAndOkStoresTheEntries) {
  const std::string scans = (folder_ / "scans").string();
  std::filesystem::create_directories(scans);
  boxes_.folder = scans;
  // Stored names count from 0 and the list's items from 1, so this path belongs to the item "3",
  // at index 2.
  StoreText("MaxFolderPath2", "/before");
  CFolderCapacityDialog model;
  CFolderCapacityView view(model);
  const int result = WhileModal([&] { return view.Run(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Folder Size Warning");
    auto* list = d.ControlAs<QComboBox>(F::kList);
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(d.ControlAs<QLineEdit>(F::kSizeEdit)->maxLength(), 9);
    EXPECT_FALSE(d.Control(F::kPathEdit)->isEnabled());
    EXPECT_FALSE(d.Control(F::kBack)->isVisible());
    list->setCurrentIndex(2);
    EXPECT_EQ(d.ControlAs<QLineEdit>(F::kPathEdit)->text(), "/before");
    Click(d, F::kCheck);
    // The star marks a ticked entry in the list only; the title stored at OK is the bare "3".
    EXPECT_EQ(list->itemText(2), "* 3");
    EXPECT_TRUE(d.Control(F::kSizeEdit)->isEnabled());
    Click(d, F::kBrowse);
    EXPECT_EQ(d.ControlAs<QLineEdit>(F::kPathEdit)->text(), QString::fromStdString(scans));
    Type(d, F::kSizeEdit, "12");
    // Goes in after "12" without selecting it first, so a refused letter leaves the number as it
    // was.
    d.ControlAs<QLineEdit>(F::kSizeEdit)->insert("x");
    EXPECT_EQ(d.ControlAs<QLineEdit>(F::kSizeEdit)->text(), "12") << "digits only";
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(boxes_.browsedFrom.size(), 1u);
  // Browsing started from the path the entry held, not from the folder picked afterwards.
  EXPECT_EQ(boxes_.browsedFrom[0], "/before");
  EXPECT_EQ(Stored("SelFolderNum"), 2);
  EXPECT_EQ(Stored("MaxFolderCheck2"), 1);
  EXPECT_EQ(StoredText("MaxFolderPath2"), scans);
  EXPECT_EQ(Stored("MaxFolderSize2"), 12);
  EXPECT_EQ(StoredText("MaxFolderTitle2"), "3");
}

TEST_F(SettingsViewsTest, FolderCapacityKeepsAMissingFolderSelectedAndCancelStoresNothing) {
  // Entry 0 is ticked and its folder is never created, which is what makes leaving the entry fail
  // below.
  Store("MaxFolderCheck0", 1);
  StoreText("MaxFolderPath0", (folder_ / "missing").string());
  CFolderCapacityDialog model;
  CFolderCapacityView view(model);
  const int result = WhileModal([&] { return view.Run(); }, [&](CVortaDialog& d) {
    auto* list = d.ControlAs<QComboBox>(F::kList);
    EXPECT_EQ(list->itemText(0), "* 1");
    // Switching entries checks the one being left: the message appears and the selection returns
    // to index 0.
    list->setCurrentIndex(1);
    EXPECT_EQ(list->currentIndex(), 0) << "the list goes back";
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  // Exactly one message: the list's own step back to entry 0 must not start the check again.
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], "The output folder does not exist.");
  EXPECT_EQ(Stored("SelFolderNum"), -12345);
  EXPECT_EQ(Stored("MaxFolderSize0"), -12345);
}

TEST_F(SettingsViewsTest, OcrOffGreysTheLanguageAndOkStoresTheCode) {
  Store("OCRLanguage", 5);
  COCRSettingDialog model;
  // Passing an area dialog is what lets the area button be enabled once OCR is on; the button is
  // not clicked here, so the returned false plays no part.
  COCRSettingView view(model, nullptr, [](int&, OcrArea&, bool) { return false; });
  const int result = WhileModal([&] { return view.Run(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), "OCR Settings");
    auto* list = d.ControlAs<QComboBox>(COCRSettingDialog::kLanguageList);
    EXPECT_EQ(list->count(), 10);
    // No language in the list has the stored code 5, so the fallback entry shows.
    EXPECT_EQ(list->currentText(), "French") << "an unknown code shows entry 2";
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(d.Control(COCRSettingDialog::kAreaButton)->isEnabled());
    Click(d, COCRSettingDialog::kOcrCheck);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(d.Control(COCRSettingDialog::kAreaButton)->isEnabled());
    list->setCurrentIndex(8);
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Stored("OCREnable"), 1);
  // The language's code is stored, not its position: the item at index 8 has the code 260.
  EXPECT_EQ(Stored("OCRLanguage"), 260);
}

TEST_F(SettingsViewsTest, OcrClientBackShownButGreyAndCancelKeepsTheRecord) {
  const OCRSettings record{1, 0, 2, 0, 0, 0, 0};
  COCRSettingDialog model;
  // The last two arguments show Back and then keep it disabled; the data-log test passes true for
  // both and finds it enabled.
  model.SetClientParam(&record, true, false);
  COCRSettingView view(model);
  QWidget client;
  const int result = WhileModal([&] { return view.Run(&client); }, [&](CVortaDialog& d) {
    EXPECT_TRUE(d.Control(COCRSettingDialog::kBack)->isVisible());
    EXPECT_FALSE(d.Control(COCRSettingDialog::kBack)->isEnabled());
    EXPECT_EQ(d.ControlAs<QAbstractButton>(IDOK)->text(), "Next >");
    EXPECT_FALSE(d.Control(COCRSettingDialog::kAreaButton)->isEnabled()) << "no area dialog given";
    d.ControlAs<QComboBox>(COCRSettingDialog::kLanguageList)->setCurrentIndex(0);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  // The language picked before Cancel did not reach the profile store.
  EXPECT_EQ(Stored("OCRLanguage"), -12345);
}

}  // namespace
}  // namespace vorta3
