// The settings, file-exists and warning dialogs on screen: what they show
// from the profile, what OK stores there (read back through the profile
// store) and that Cancel stores nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/barcode_sep_set_dialog.h"
#include "vorta3/app/dialogs/batch_sep_page_view.h"
#include "vorta3/app/dialogs/file_exists_view.h"
#include "vorta3/app/dialogs/output_settings_view.h"
#include "vorta3/app/dialogs/naming_schema_view.h"
#include "vorta3/app/dialogs/page_options_view.h"
#include "vorta3/app/dialogs/select_scanner_view.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using dialog_testing::RecordingBoxes;
using DialogViewsTest = QtDialogTest;

// The profile keys that the OK tests below read back from the JPEG, TIFF and PDF dialogs;
// CancelStoresNothing expects each to be absent. A key that one of these dialogs starts to store
// belongs here too, or a Cancel that writes it would go unnoticed.
const char* const kOutputValues[] = {"JPEG_Value",   "JPEG_QType",   "JPEG_ValueAny", "TIFFCOMP_B",
                                     "TIFFCOMP_G",   "TIFFCOMP_C",   "PDF_Compress",  "PDF_Language",
                                     "PDF_OCRInfo",  "PDF_Jpeg",     "PDF_Mode1",     "PDF_Mode2"};

// WhileModal takes two callables: the first opens the dialog and blocks until it closes, the
// second works the controls meanwhile. The profile is read only after the dialog has closed, so
// the numbers checked are those that OK left there.
TEST_F(DialogViewsTest, JpegShowsTheStoredTypeAndStoresTheSlider) {
  Store("JPEG_QType", 0);
  Store("JPEG_Value", 50);
  CJpegSettingDialog model;
  CJpegSettingView view(model);
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), "JPEG Settings");
    EXPECT_TRUE(d.ControlAs<QRadioButton>(1162)->isChecked());
    EXPECT_EQ(d.ControlAs<QSlider>(CJpegSettingDialog::kSlider)->value(), 50);
    EXPECT_EQ(d.ControlAs<QLabel>(CJpegSettingDialog::kValueLabel)->text(), "50");
    EXPECT_EQ(d.ControlAs<QLabel>(CJpegSettingDialog::kLeftLabel)->text(), "<<<Smaller file");
    // Choosing a type moves the slider to that type's own value, here from the stored 50 to 75.
    Click(d, 1163);
    EXPECT_EQ(d.ControlAs<QSlider>(CJpegSettingDialog::kSlider)->value(), 75);
    auto* slider = d.ControlAs<QSlider>(CJpegSettingDialog::kSlider);
    // One page up and one page down must cancel out, because the 76 expected at the end counts
    // from 75.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);  // Page Down
    slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    QApplication::processEvents();
    EXPECT_TRUE(d.ControlAs<QRadioButton>(1163)->isChecked()) << "page keys keep the type";
    slider->setFocus();
    // One single step takes 75 to 76 and, unlike the page steps, also moves the choice to radio
    // 1165.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // an arrow key
    QApplication::processEvents();
    EXPECT_TRUE(d.ControlAs<QRadioButton>(1165)->isChecked()) << "an arrow key makes it the user's";
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // 75 from the clicked type plus one arrow step gives 76. It is stored under both value keys, and
  // type 3 goes with radio 1165, which the arrow key selected.
  EXPECT_EQ(Stored("JPEG_Value"), 76);
  EXPECT_EQ(Stored("JPEG_ValueAny"), 76);
  EXPECT_EQ(Stored("JPEG_QType"), 3);
}

// Walks the tabs 0, 2, 0, 2 and picks entry 1 on the first and the last. One combo box serves the
// three tabs, so the choice of a tab has to be kept elsewhere while another tab's entries fill the
// list.
TEST_F(DialogViewsTest, TiffTabsRefillTheListAndOkStoresTheFrontTab) {
  CTiffSettingDialog model;
  CTiffSettingView view(model);
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    auto* tabs = d.ControlAs<QTabBar>(CTiffSettingDialog::kTabControl);
    auto* list = d.ControlAs<QComboBox>(CTiffSettingDialog::kList);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), "Gray");
    // The entry counts, two here and three on the colour tab, show that the list was refilled.
    // They are asserted because the index set afterwards needs that many entries.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "CCITT Group 4");
    list->setCurrentIndex(1);  // none
    tabs->setCurrentIndex(2);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentIndex(), 0);
    list->setCurrentIndex(1);
    // Ctrl+Tab wraps from colour to black-and-white.
    QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    // sendEvent delivers the key before it returns, so the checks can follow at once, and it
    // leaves the event with the caller, which is why an event on the stack will do. The key goes
    // to the dialog itself, not to the control with the focus.
    QApplication::sendEvent(&d, &next);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(list->count(), 2);
    // The entry picked before leaving the black-and-white tab is back, although the list was
    // emptied and refilled twice in between.
    EXPECT_EQ(list->currentIndex(), 1);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier);
    // Ctrl+Page Up goes the other way and wraps as well, from tab 0 to tab 2.
    QApplication::sendEvent(&d, &back);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(list->currentIndex(), 1);
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // The stored numbers are not list positions: entry 1 is stored as 1 for black-and-white but as 7
  // for colour. The gray key is written too, though its tab was not opened; an unwritten key would
  // read -12345.
  EXPECT_EQ(Stored("TIFFCOMP_B"), 1);
  EXPECT_EQ(Stored("TIFFCOMP_G"), 6);
  EXPECT_EQ(Stored("TIFFCOMP_C"), 7);
}

// The view's last argument, false here, is what disables the JPEG check box; CancelStoresNothing
// passes true.
TEST_F(DialogViewsTest, PdfOffersTransferOnlyWhenSupportedAndStoresTheWritersNumbers) {
  Store("PDF_Language", 12);
  CPdfSettingDialog model;
  CPdfSettingView view(model, nullptr, false);
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    auto* list = d.ControlAs<QComboBox>(CPdfSettingDialog::kLanguageList);
    ASSERT_EQ(list->count(), 10);
    // The stored 12 lies beyond the ten entries, 0 to 9, and the list opens on the first one
    // instead of having no selection.
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_FALSE(d.Control(CPdfSettingDialog::kJpegCheck)->isEnabled());
    EXPECT_TRUE(d.ControlAs<QRadioButton>(1110)->isChecked()) << "stored choice 1 by default";
    Click(d, 1287);
    list->setCurrentIndex(9);
    d.ControlAs<QCheckBox>(CPdfSettingDialog::kOcrCheck)->setChecked(true);
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // The language is stored as its list position, 9. PDF_Jpeg is written as 0 although its box was
  // disabled, and the two mode keys are written although no control was set for them by name;
  // without a write they would read -12345.
  EXPECT_EQ(Stored("PDF_Compress"), 2);
  EXPECT_EQ(Stored("PDF_Language"), 9);
  EXPECT_EQ(Stored("PDF_OCRInfo"), 1);
  EXPECT_EQ(Stored("PDF_Jpeg"), 0);
  EXPECT_EQ(Stored("PDF_Mode1"), 3);
  EXPECT_EQ(Stored("PDF_Mode2"), 128);
}

TEST_F(DialogViewsTest, CancelStoresNothing) {
  CJpegSettingDialog jpeg;
  CJpegSettingView jpegView(jpeg);
  CTiffSettingDialog tiff;
  CTiffSettingView tiffView(tiff);
  CPdfSettingDialog pdf;
  CPdfSettingView pdfView(pdf, nullptr, true);
  // The list type is spelled out because the three views are of different classes, and a braced
  // list of unlike pointers has no type of its own to deduce.
  for (CVortaDialog* view : std::initializer_list<CVortaDialog*>{&jpegView, &tiffView, &pdfView}) {
    const int result = WhileModal([&] { return view->DoModal(); }, [&](CVortaDialog& d) {
      // Clicking the radio buttons gives Cancel changes to discard; without them the test would
      // pass even if Cancel stored the choices. The cast yields null for other controls, which are
      // skipped.
      for (auto [id, control] : d.Controls()) {
        if (auto* radio = qobject_cast<QRadioButton*>(control)) radio->click();
      }
      Click(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
  }
  // -12345 is the default that Stored returns for a missing key, so this checks that nothing was
  // written, not merely that the values are unchanged.
  for (const char* name : kOutputValues) EXPECT_EQ(Stored(name), -12345) << name;
}

// The two split keys hold 2 for the chosen direction and 1 for the other. BUNKATSU_YOKO at 2 opens
// on radio 1263; clicking 1262 swaps them, so OK leaves BUNKATSU_TATE at 2 and BUNKATSU_YOKO at 1.
TEST_F(DialogViewsTest, SplitOpensOnTheStoredChoiceAndStoresTheClickedOne) {
  Store("BUNKATSU_YOKO", 2);
  CSplitSettingDialog model;
  CSplitSettingView view(model);
  QImage before;
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Split Pages");
    EXPECT_TRUE(d.ControlAs<QRadioButton>(1263)->isChecked());
    EXPECT_TRUE(d.Control(1264)->isHidden());
    // Kept as an image because images compare by their pixels, which is how the later check sees
    // that the click drew another picture.
    before = d.ControlAs<QLabel>(CSplitSettingDialog::kPicture)->pixmap().toImage();
    EXPECT_EQ(before.size(), QSize(64, 64));
    Click(d, 1262);
    EXPECT_FALSE(d.ControlAs<QRadioButton>(1263)->isChecked());
    EXPECT_NE(d.ControlAs<QLabel>(CSplitSettingDialog::kPicture)->pixmap().toImage(), before) << "the picture follows";
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(model.m_nType, CSplitSettingDialog::kVertical);
  EXPECT_EQ(Stored("BUNKATSU_TATE"), 2);
  EXPECT_EQ(Stored("BUNKATSU_YOKO"), 1);
}

TEST_F(DialogViewsTest, PresetTypesWithoutARadioAndCancel) {
  CSplitSettingDialog split(1, CSplitSettingDialog::kBoth);
  CSplitSettingView splitView(split);
  const int splitResult = WhileModal([&] { return splitView.DoModal(); }, [&](CVortaDialog& d) {
    // Only the hidden third radio holds the choice.
    EXPECT_FALSE(d.ControlAs<QRadioButton>(1262)->isChecked());
    EXPECT_FALSE(d.ControlAs<QRadioButton>(1263)->isChecked());
    Click(d, IDOK);
  });
  EXPECT_EQ(splitResult, IDOK);
  // OK with neither visible radio checked must hand back the preset type, not fall back to a radio
  // that can be seen.
  EXPECT_EQ(split.m_nType, CSplitSettingDialog::kBoth);
  CRotateSettingDialog rotate;
  CRotateSettingView rotateView(rotate);
  const int rotateResult = WhileModal([&] { return rotateView.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_TRUE(d.ControlAs<QRadioButton>(1313)->isChecked());
    Click(d, 1496);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(rotateResult, IDCANCEL);
  // The split dialog was closed with OK, yet its keys are missing as well: with a preset type the
  // answer goes to the model and not to the profile.
  for (const char* name : {"BUNKATSU_TATE", "BUNKATSU_YOKO", "KAITEN_TYPE"}) EXPECT_EQ(Stored(name), -12345) << name;
}

// The list is sorted without regard to case: by character codes "Beta" would come before "alpha",
// yet alpha is row 0. The stored name is matched the same way, so "BETA" selects row 1.
TEST_F(DialogViewsTest, ScannerChoiceWritesTheModelOnOkOnly) {
  CPxnScanner catalogue;
  catalogue.SetEnumerator([] { return std::vector<PxnEntry>{{"Beta", "sane:test:0"}, {"alpha", "SIMTEST"}}; });
  CSetScanIni ini(folder_ / "SETSCAN.INI");
  // Cancel has to run first. Both rounds share one INI file, and the "alpha" written by OK would
  // still be there when the Cancel round expects an empty text.
  for (const bool ok : {false, true}) {
    CSelectScannerDialog model("BETA", catalogue, ini);
    std::string configured;
    CSelectScannerView view(model, nullptr, [&](const std::string& driver, intptr_t) { configured = driver; });
    const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
      EXPECT_EQ(d.windowTitle(), "Select Scanner");
      auto* list = d.ControlAs<QListWidget>(CSelectScannerDialog::kList);
      ASSERT_EQ(list->count(), 2);
      EXPECT_EQ(list->item(0)->text(), "alpha");
      EXPECT_EQ(list->currentRow(), 1);
      EXPECT_TRUE(d.Control(IDOK)->isEnabled());
      list->setCurrentRow(0);
      Click(d, CSelectScannerDialog::kSettingsButton);
      Click(d, ok ? IDOK : IDCANCEL);
    });
    // The settings button passes on the driver of the row now selected, SIMTEST, not that of the
    // scanner the dialog opened with, and it does so before OK or Cancel is pressed.
    EXPECT_EQ(configured, "SIMTEST");
    EXPECT_EQ(result, ok ? IDOK : IDCANCEL);
    EXPECT_EQ(ini.GetString("SIMTEST", "Model"), ok ? "alpha" : "") << ok;
    // The model follows the selection even when the dialog is cancelled, so a caller has to look
    // at the dialog's result before using this name.
    EXPECT_EQ(model.GetScannerName(), "alpha");
  }
}

// A preset name that is not in the catalogue selects no row, not even the single scanner there is.
// OK and the settings button both need a selected scanner and stay disabled.
TEST_F(DialogViewsTest, ScannerMissingFromTheListLeavesOnlyCancel) {
  CPxnScanner catalogue;
  catalogue.SetEnumerator([] { return std::vector<PxnEntry>{{"alpha", "SIMTEST"}}; });
  CSetScanIni ini(folder_ / "SETSCAN.INI");
  CSelectScannerDialog model("gone", catalogue, ini);
  CSelectScannerView view(model, nullptr, [](const std::string&, intptr_t) {});
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_FALSE(d.Control(IDOK)->isEnabled());
    EXPECT_FALSE(d.Control(CSelectScannerDialog::kSettingsButton)->isEnabled());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogViewsTest, NamingSchemaRefusesACounterTooLargeAndStoresTheFixedOne) {
  // Takes over the message boxes for as long as it lives, so it must exist before the dialog can
  // raise one. With no answers queued, a box is answered with IDOK at once and does not block the
  // test.
  RecordingBoxes boxes;
  CNamingSchemaDialog model("/scans/doc.tif");
  CNamingSchemaView view(model, nullptr, true, true);
  bool openAfterRefusal = false;
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    auto* example = d.ControlAs<QLineEdit>(CNamingSchemaDialog::kExampleEdit);
    EXPECT_EQ(example->text(), "doc0001.tif");
    EXPECT_TRUE(example->isReadOnly());
    auto* start = d.ControlAs<QLineEdit>(CNamingSchemaDialog::kStartEdit);
    EXPECT_TRUE(start->isEnabled());
    start->setFocus();
    // Selecting the text first makes insert replace the old number; otherwise the new digits would
    // be added to it.
    start->selectAll();
    start->insert("12345");
    // The counter has four digits, so 12345 is shown by its last four, 2345. The example still
    // follows the input; it is OK that refuses the number.
    EXPECT_EQ(example->text(), "doc2345.tif");
    Click(d, IDOK);
    openAfterRefusal = d.isVisible();
    start->selectAll();
    start->insert("77");
    auto* step = d.ControlAs<QLineEdit>(CNamingSchemaDialog::kStepEdit);
    step->selectAll();
    step->insert("0");
    EXPECT_EQ(step->text(), "1") << "a step of 0 becomes 1";
    Click(d, 1223);  // OCR text
    Click(d, IDOK);
  });
  EXPECT_TRUE(openAfterRefusal);
  // Exactly one box: the first OK was refused for 12345, and the second went through with 77.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "A counter value is larger than the number of digits allows.");
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Stored("SCHEMAFLAG"), 0x102);
  EXPECT_EQ(Stored("SCHEMASTART"), 77);
  EXPECT_EQ(Stored("SCHEMASTEP"), 1);
}

// With the counter switched off, OK finds nothing left to name the files by. It then shows a
// message, ticks the counter again with its fields enabled, and keeps the dialog open for the user
// to go on.
TEST_F(DialogViewsTest, NamingSchemaSwitchesTheCounterOnWhenNothingNamesTheFile) {
  RecordingBoxes boxes;
  CNamingSchemaDialog model(SchemaSetting{1, 0x108, 4, 1, 1, 1}, "doc.pdf", 2);
  CNamingSchemaView view(model, nullptr, false, true);
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_FALSE(d.Control(1356)->isEnabled()) << "no barcodes from this scanner";
    EXPECT_EQ(d.ControlAs<QLineEdit>(CNamingSchemaDialog::kExampleEdit)->text(), "docSecFron0001.pdf");
    Click(d, CNamingSchemaDialog::kCounterCheck);
    EXPECT_FALSE(d.Control(CNamingSchemaDialog::kDigitsEdit)->isEnabled());
    EXPECT_FALSE(d.Control(CNamingSchemaDialog::kKeepCheck)->isEnabled());
    Click(d, IDOK);
    EXPECT_TRUE(d.ControlAs<QCheckBox>(CNamingSchemaDialog::kCounterCheck)->isChecked());
    EXPECT_TRUE(d.Control(CNamingSchemaDialog::kDigitsEdit)->isEnabled());
    Click(d, IDCANCEL);
  });
  // Getting IDCANCEL here also proves that the earlier OK did not end the dialog.
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].substr(0, 20), "Choose a text, the d");
  EXPECT_EQ(Stored("SCHEMAFLAG"), -12345);
}

// The page is embedded in a parent instead of run as a modal dialog, so the test works its
// controls directly. Choosing a separation mode decides which detection entries are offered and
// whether the barcode button is enabled; the scanner hears of it only through ApplyToScanner.
TEST_F(DialogViewsTest, BatchSepPageRefillsTheDetectionListWithTheSeparation) {
  std::vector<int> sent;
  BatchSepScanner scanner{[](std::vector<uint16_t>& list) {
                            // Appends instead of assigning, so the count of three checked below
                            // also shows that the page hands over an empty list.
                            list.insert(list.end(), {0, 1, 200});
                            return 0;
                          },
                          [](int mode) { return mode == 0 ? std::string("None") : "mode " + std::to_string(mode); },
                          [](std::vector<uint16_t>& list) {
                            list = {0, 1, 2};
                            return 0;
                          },
                          [&](int mode) {
                            sent.push_back(mode);
                            return 0;
                          }};
  // The parent outlives its pages, as a dialog outlives the pages it holds.
  QWidget parent;
  parent.show();
  CBatchSepPage model(scanner);
  CBatchSepPageView view(model);
  ASSERT_TRUE(view.CreateWithMode(&parent, 0));
  auto* separate = view.ControlAs<QComboBox>(CBatchSepPage::kSeparateList);
  auto* batch = view.ControlAs<QComboBox>(CBatchSepPage::kBatchList);
  ASSERT_EQ(separate->count(), 3);
  EXPECT_EQ(batch->count(), 1) << "no separation: no detection";
  EXPECT_FALSE(view.Control(CBatchSepPage::kBarcodeButton)->isEnabled());
  // Entry 2 is mode 200, the last of the modes 0, 1 and 200. It brings the detection list from one
  // entry to three and enables the barcode button.
  separate->setCurrentIndex(2);
  EXPECT_TRUE(view.Control(CBatchSepPage::kBarcodeButton)->isEnabled());
  ASSERT_EQ(batch->count(), 3);
  EXPECT_EQ(batch->itemText(2), "Barcode sheet");
  batch->setCurrentIndex(2);
  EXPECT_EQ(model.DetectValue(), 2);
  EXPECT_TRUE(sent.empty());
  model.ApplyToScanner();
  // Choosing in the lists sent nothing; applying sends the mode number 200 once, not the list
  // position 2.
  EXPECT_EQ(sent, (std::vector<int>{200}));

  CBatchSepPage fixed(scanner);
  CBatchSepPageView fixedView(fixed);
  ASSERT_TRUE(fixedView.CreateWithMode(&parent, CBatchSepPage::kFixedListsMode));
  EXPECT_FALSE(fixedView.Control(CBatchSepPage::kSeparateList)->isEnabled());
  EXPECT_FALSE(fixedView.Control(CBatchSepPage::kBatchLabel)->isEnabled());
}

// The page's barcode button edits the options of this scan only: OK takes
// them back into the page, the profile stays as it was; in barcode mode
// the button opens nothing.
TEST_F(DialogViewsTest, BatchSepPageBarcodeOptionsAreThePagesOwn) {
  using O = CBarcodeSepSetDialog;
  // Gives the profile a value that differs from what the user will choose, so that a write by the
  // dialog would show.
  Store("BarcodeSepSet_CreateDir", 0);
  BatchSepScanner scanner{[](std::vector<uint16_t>& list) {
                            list.insert(list.end(), {0, 200});
                            return 200;
                          },
                          [](int mode) { return "mode " + std::to_string(mode); },
                          [](std::vector<uint16_t>& list) {
                            list = {0, 2};
                            return 0;
                          },
                          [](int) { return 0; }};
  // Declared before the view, so it is destroyed after it. A Qt parent deletes the children it
  // still has, and this view lives on the stack.
  QWidget parent;
  parent.show();
  CBatchSepPage model(0, 200, 0, 1, scanner);
  CBatchSepPageView view(model);
  ASSERT_TRUE(view.CreateWithMode(&parent, 0));
  auto* button = view.ControlAs<QPushButton>(CBatchSepPage::kBarcodeButton);
  ASSERT_TRUE(button->isEnabled());
  const int result = WhileModal(
      [&] {
        // The click does not return until the barcode dialog has closed, so it can stand where the
        // other tests call DoModal. The 0 only gives WhileModal something to return.
        button->click();
        return 0;
      },
      [&](CVortaDialog& d) {
        EXPECT_TRUE(d.ControlAs<QCheckBox>(O::kSeparateAlwaysCheck)->isChecked());
        Click(d, O::kCreateFolderCheck);
        Click(d, O::kSeparateAlwaysCheck);
        Click(d, IDOK);
      });
  EXPECT_EQ(result, 0);
  // The two clicks turn folder creation from 0 to 1 and separate-always from 1 to 0 in the page,
  // while the profile keeps its 0 for the first and still has no key for the second.
  EXPECT_EQ(model.m_nCreateFolder, 1);
  EXPECT_EQ(model.m_nSeparateAlways, 0);
  EXPECT_EQ(Stored("BarcodeSepSet_CreateDir"), 0);
  EXPECT_EQ(Stored("BarcodeSepSet_SeparateAlways"), -12345);

  model.m_bBarcodeMode = true;
  bool opened = false;
  // Set before the click, because a dialog opened by mistake would block there. Its own event loop
  // would then run this timer, which notes the dialog and closes it, so the test fails instead of
  // hanging.
  QTimer::singleShot(0, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = true;
      modal->close();
    }
  });
  button->click();
  // With no dialog open, this is what runs the timer. It has to run before the test ends, since it
  // refers to the local variable opened.
  QApplication::processEvents();
  EXPECT_FALSE(opened);
}

TEST_F(DialogViewsTest, FileExistsButtons) {
  // One button press and what must come of it. A code of -1 means that the result code is not
  // checked, as for Cancel; path is the model's path afterwards, which changes only for a rename.
  struct Case {
    const char* name;
    bool renameAllowed;
    std::function<void(CVortaDialog&)> act;
    int result, code;
    const char* path;
  } const cases[] = {
      {"yes", true, [](CVortaDialog& d) { Click(d, IDOK); }, IDOK, CFileExistsDialog::kOverwrite, "/out/a.tif"},
      {"all", false, [](CVortaDialog& d) { Click(d, CFileExistsDialog::kAllButton); }, IDOK,
       CFileExistsDialog::kOverwriteAll, "/out/a.tif"},
      {"rename", true, [](CVortaDialog& d) { Click(d, CFileExistsDialog::kRenameButton); }, IDOK,
       CFileExistsDialog::kRename, "/else/b.tif"},
      {"cancel", true, [](CVortaDialog& d) { Click(d, IDCANCEL); }, IDCANCEL, -1, "/out/a.tif"},
  };
  for (const Case& c : cases) {
    CFileExistsDialog model("/out/a.tif", "/out", "a", "tif", c.renameAllowed);
    std::string askedName, askedFilter;
    // Stands in for the file chooser. It returns a name without an extension, and the rename case
    // expects /else/b.tif, so the extension tif is added to the answer.
    CFileExistsView view(model, nullptr, [&](const std::string& name, const std::string& filter) {
      askedName = name;
      askedFilter = filter;
      return std::optional<std::string>("/else/b");
    });
    bool renameEnabled = false;
    QString message;
    // The callback copies what it sees into locals, so that the checks after the dialog can name
    // the case that failed.
    const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
      renameEnabled = d.Control(CFileExistsDialog::kRenameButton)->isEnabled();
      message = d.ControlAs<QLabel>(CFileExistsDialog::kMessageLabel)->text();
      c.act(d);
    });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(renameEnabled, c.renameAllowed) << c.name;
    EXPECT_TRUE(message.startsWith("/out/a.tif\n")) << c.name;
    if (c.code >= 0) {
      EXPECT_EQ(model.ResultCode(), c.code) << c.name;
    }
    EXPECT_EQ(model.Path(), c.path) << c.name;
    if (c.code == CFileExistsDialog::kRename) {
      EXPECT_EQ(askedName, "a");
      EXPECT_EQ(askedFilter, "tif|*.tif|");
    }
  }
}

TEST_F(DialogViewsTest, FileExistsStaysOpenWhenTheNewNameIsNotGiven) {
  CFileExistsDialog model("/out/a.pdf", "/out", "a", "pdf", true);
  int asked = 0;
  CFileExistsView view(model, nullptr, [&](const std::string&, const std::string&) {
    ++asked;
    // An empty optional means that no new name was given. The dialog must then stay open and wait
    // for another button.
    return std::optional<std::string>();
  });
  bool openAfterRename = false;
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    Click(d, CFileExistsDialog::kRenameButton);
    openAfterRename = d.isVisible();
    Click(d, IDOK);
  });
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(openAfterRename);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(model.ResultCode(), CFileExistsDialog::kOverwrite) << "the last button pressed decides";
}

// ShowWarningCheck returns the flag as it stood before the dialog: 0 on the first call, although
// ticking the box has stored 1 by then, and 1 on the second call, which opens no dialog.
TEST_F(DialogViewsTest, WarningStoresItsBoxAndIsNotShownOnceTicked) {
  int shown = 0;
  const int flag = WhileModal([&] { return ShowWarningCheck(CWarningCheck()); }, [&](CVortaDialog& d) {
    ++shown;
    EXPECT_EQ(d.windowTitle(), "Warning");
    EXPECT_FALSE(d.ControlAs<QLabel>(CWarningDialog::kIcon)->pixmap().isNull());
    d.ControlAs<QCheckBox>(CWarningDialog::kStopCheck)->setChecked(true);
    Click(d, IDOK);
  });
  // The checks inside the callback count only if it ran, and this shows that it did, once.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Stored("KEIKOKU"), 1);
  // Ticked: no dialog; a dialog would stay open here and fail the case.
  EXPECT_EQ(ShowWarningCheck(CWarningCheck()), 1);
  // Closing it other than with OK stores nothing.
  Store("KEIKOKU", 0);
  CWarningDialog model;
  CWarningView view(model);
  WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    d.ControlAs<QCheckBox>(CWarningDialog::kStopCheck)->setChecked(true);
    // reject is what QDialog calls for the Escape key and for closing the window, so this covers
    // those ways out without pressing a button.
    d.reject();
  });
  // The 0 stored beforehand is still there; had the ticked box been stored, this would read 1.
  EXPECT_EQ(Stored("KEIKOKU"), 0);
}

}  // namespace
}  // namespace vorta3
