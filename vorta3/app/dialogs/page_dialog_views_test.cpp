// The page commands' dialogs on screen, off-screen: what they show from
// their models and the profile, what the buttons do, and what is stored.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QDir>
#include <QFileSystemModel>
#include <QTimer>

#include "imagingkit/pixkit.h"
#include "testing/tool_run.h"
#include "vorta3/app/dialogs/brightness_view.h"
#include "vorta3/app/dialogs/data_log_correct_view.h"
#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/goto_page_view.h"
#include "vorta3/app/dialogs/insert_file_view.h"
#include "vorta3/app/dialogs/page_scan_view.h"
#include "vorta3/app/dialogs/save_as_view.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

using dialog_testing::RecordingBoxes;

// Base for the view tests. RecordingBoxes stands in for message boxes: it keeps the texts in shown
// and replies from answers, so no test waits for a user.
class PageDialogViews : public dialog_testing::KitDialogTest {
 protected:
  static QString LabelText(CVortaDialog& d, int id) { return d.ControlAs<QLabel>(id)->text(); }
  std::vector<std::string> File(int pages) const { return dialog_testing::MultiPageTiff(folder_, pages); }
  RecordingBoxes boxes_;
};

// Runs the add dialog to Cancel and then the replace dialog to OK on the same profile, so the
// second shows what the first did and did not store.
TEST_F(PageDialogViews, AddPagesShowsTheStoredChoicesAndOnlyItsOkWrites) {
  Store("AddPage", 1);
  Store("Bunkatsu", 1);
  Store("JPEG_Value", 80);
  CAddPageDialog model;
  int scannerRuns = 0;
  // This callback takes the place of the scanner's own dialog and changes the quality to 44, as a
  // user might there.
  CAddPageView view(model, nullptr, "", [&](const void*, PIXM_PAGE, int& quality) {
    ++scannerRuns;
    quality = 44;
  });
  using O = CScanPageOptions;
  // The second function works the controls while the dialog is open; DoModal returns once one of
  // its clicks closes the dialog.
  int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Add Pages by Scanning");
    // 1388 is the radio button for the stored position 1. Another one, 1389, is clicked later, so
    // that Cancel has a change to drop.
    EXPECT_TRUE(d.ControlAs<QRadioButton>(1388)->isChecked());
    EXPECT_FALSE(d.Control(O::kRotateOptions)->isEnabled());
    EXPECT_TRUE(d.Control(O::kSplitOptions)->isEnabled());
    Click(d, O::kRotateCheck);
    EXPECT_TRUE(d.Control(O::kRotateOptions)->isEnabled()) << "ticking the box enables its options at once";
    Click(d, 1389);
    Click(d, O::kScannerButton);
    Click(d, O::kCancelButton);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(scannerRuns, 1);
  EXPECT_EQ(Stored("JPEG_Value"), 44) << "the scanner's quality stays stored after Cancel";
  EXPECT_EQ(Stored("AddPage"), 1) << "Cancel keeps the old position";
  EXPECT_EQ(Stored("Rotate"), -12345);

  // Bunkatsu is still 1 from the start of the test, so one click on the split box clears it.
  CReplacePageDialog replace;
  CReplacePageView replaceView(replace);
  result = WhileModal([&] { return replaceView.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Replace Pages by Scanning");
    EXPECT_EQ(d.ControlAs<QCheckBox>(O::kSplitCheck)->text(), "Split pages");
    Click(d, O::kSplitCheck);
    Click(d, O::kOkButton);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Stored("Bunkatsu"), 0);
  // Rotate was not stored before; OK writes it as 0 although the box was never touched.
  EXPECT_EQ(Stored("Rotate"), 0);
}

// A refused text gives a message and leaves the dialog open, so the same run can go on to enter a
// valid number.
TEST_F(PageDialogViews, GotoPageWantsANumber) {
  CGotoPageDialog model;
  model.SetPage(3);
  CGotoPageView view(model);
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    auto* edit = d.ControlAs<QLineEdit>(CGotoPageDialog::kPageEdit);
    EXPECT_EQ(edit->text(), "3");
    edit->setText("three");
    Click(d, IDOK);
    EXPECT_TRUE(d.isVisible()) << "not a number: the dialog stays";
    EXPECT_EQ(boxes_.shown, std::vector<std::string>{"Enter a whole number."});
    edit->setText("7");
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(model.GetPage(), 7);
}

TEST_F(PageDialogViews, ImagePropertiesShowTheModelsValuesAndUnits) {
  using I = CImagePropertyDialog;
  // The same page is shown once as PDF and once as TIFF; the name alone changes the units, the
  // resolution and the kind.
  for (const bool pdf : {false, true}) {
    CImagePropertyDialog model;
    model.SetImageInfo(1, 1, 3508, 2480, 300 | (1u << 16), pdf ? "/d/a.pdf(2)" : "/d/a.tif(2)");
    // The file name is made up, so size and creation time are set by hand instead of being read
    // from disk.
    model.m_szSize = "1234";
    model.m_szCreated = "---";
    CImagePropertyView view(model);
    WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
      EXPECT_EQ(d.windowTitle(), "Image Properties");
      EXPECT_EQ(LabelText(d, I::kWidthValue), pdf ? "209" : "2480");
      EXPECT_EQ(LabelText(d, I::kHeightValue), pdf ? "297" : "3508");
      EXPECT_EQ(LabelText(d, I::kWidthUnit), pdf ? "mm" : "pixels");
      EXPECT_EQ(LabelText(d, I::kResolutionValue), pdf ? "---" : "300");
      EXPECT_EQ(LabelText(d, I::kTypeValue), pdf ? "" : "Black and White");
      EXPECT_EQ(LabelText(d, I::kSizeValue), "1234");
      EXPECT_EQ(LabelText(d, I::kCreatedValue), "---");
      Click(d, IDOK);
    });
  }
  // The wording of date and time depends on the locale, so the test checks only the form: some
  // text, two blanks, then more text.
  const auto when = CImagePropertyDialog::Clock::from_time_t(1700000000);
  const std::string text = CImagePropertyView::LocaleTime(when);
  const size_t gap = text.find("  ");
  ASSERT_NE(gap, std::string::npos) << text;
  EXPECT_GT(gap, 0u) << "a date before the blanks: " << text;
  EXPECT_GT(text.size(), gap + 2) << "a time after them: " << text;
}

// Drives the tool window with real scroll bar actions and compares bar, label and kit value after
// them. The model gets no record and no redraw function, so only the kit's settings change.
TEST_F(PageDialogViews, BrightnessBarsFollowTheRulesAndTheKit) {
  using B = CBrightnessDialog;
  PIXM_SETTINGS settings = nullptr;
  ASSERT_GE(VorPixmSettingsNew(&settings, 1), 0);
  PIXM_PAGE page = nullptr;
  ASSERT_EQ(VorPixmPageNew(&page), PIX_OK);
  // One sample of one bit selects the inverted brightness scale, so the kit's 200 must appear as
  // 56.
  VorPixmPageSet(page, 277, 1);
  VorPixmPageSet(page, 258, 1);
  VorPixmSettingsSet(settings, B::kKitBrightness, 0, 200, 0);
  VorPixmSettingsSet(settings, B::kKitContrast, 0, 250, 0);
  B model([] { return nullptr; }, {});
  model.SetPage(settings, page);
  CBrightnessView view(model);
  view.ShowTool();
  QApplication::processEvents();
  EXPECT_EQ(view.windowTitle(), "Brightness and Contrast");
  EXPECT_EQ(view.ControlAs<QLabel>(B::kBrightnessValue)->text(), "56") << "a 1-bit page shows 256 - kit";
  auto* contrast = view.ControlAs<QScrollBar>(B::kContrastBar);
  EXPECT_EQ(contrast->value(), 250);
  // A page step from 250 would reach 260; the model stops at 255, and both label and bar have to
  // follow it.
  contrast->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(view.ControlAs<QLabel>(B::kContrastValue)->text(), "255");
  EXPECT_EQ(contrast->value(), 255);
  contrast->setFocus();
  QApplication::processEvents();
  // Whether the bar gets the focus depends on the window system the test runs under, so the key
  // step is checked only if it did.
  if (contrast->hasFocus()) {
    EXPECT_TRUE(view.StepFocused(false));
    EXPECT_EQ(contrast->value(), 254);
  }
  auto* brightness = view.ControlAs<QScrollBar>(B::kBrightnessBar);
  // The bar goes from 56 down to 46, so the kit must hold 256 - 46, which is 210.
  brightness->triggerAction(QAbstractSlider::SliderPageStepSub);
  intptr_t kit = 0;
  VorPixmSettingsGet(settings, B::kKitBrightness, 0, &kit);
  EXPECT_EQ(kit, 256 - 46);
  view.close();
  EXPECT_FALSE(view.isVisible()) << "closing only hides the tool window";
  // Enter and Escape hide the window just as closing it does, and ShowTool brings the same window
  // back each time.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    view.ShowTool();
    ASSERT_TRUE(view.isVisible());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    EXPECT_FALSE(view.isVisible()) << key;
  }
  EXPECT_EQ(view.ControlAs<QLabel>(B::kContrastValue)->text(), QString::number(contrast->value()))
      << "the values stay";
  VorPixmPageFree(page);
  VorPixmSettingsFree(settings);
}

// Works through a file of three pages: the preview's limits, a page number out of range, a refused
// page list and an accepted one. Then a file that does not exist is tried.
TEST_F(PageDialogViews, InsertFileWalksThePreviewAndChecksTheList) {
  using P = CPageFileDialog;
  CInsertFileDialog model(File(3));
  CInsertFileView view(model);
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Insert File");
    EXPECT_EQ(LabelText(d, P::kPageCount), "/3");
    EXPECT_FALSE(d.Control(P::kPrevious)->isEnabled());
    EXPECT_FALSE(d.ControlAs<QLabel>(P::kPreview)->pixmap().isNull());
    EXPECT_TRUE(d.ControlAs<QRadioButton>(P::kRadioAll)->isChecked());
    // Two steps from page 1 reach the last of the three pages, where the next button turns grey.
    Click(d, P::kNext);
    Click(d, P::kNext);
    EXPECT_EQ(d.ControlAs<QLineEdit>(P::kPageEdit)->text(), "3");
    EXPECT_FALSE(d.Control(P::kNext)->isEnabled());
    auto* page = d.ControlAs<QLineEdit>(P::kPageEdit);
    // The focus matters: while it is in the page edit, accept applies the typed number instead of
    // closing the dialog. 9 is beyond the file, so the edit shows 3, the last page.
    page->setFocus();
    page->setText("");
    page->setText("9");
    // setText does not emit textEdited, which Qt keeps for the user's typing, so the test emits it
    // by hand.
    emit page->textEdited("9");
    d.accept();  // Enter in the page edit
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(page->text(), "3");
    Click(d, P::kRadioList);
    EXPECT_TRUE(d.Control(P::kListEdit)->isEnabled());
    // Page 1 exists but 5 does not; one bad entry is enough to refuse the whole list.
    d.ControlAs<QLineEdit>(P::kListEdit)->setText("1,5");
    emit d.ControlAs<QLineEdit>(P::kListEdit)->textEdited("1,5");
    // Takes the focus out of the edits, so that OK is handled as a press of the button and not as
    // Enter in the page edit.
    d.Control(IDOK)->setFocus();
    Click(d, IDOK);
    EXPECT_TRUE(d.isVisible()) << "a page beyond the file";
    // The text is given through the signal alone, and the pages 1 and 2 checked below come from
    // it.
    emit d.ControlAs<QLineEdit>(P::kListEdit)->textEdited("1-2");
    Click(d, 1385);
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(model.Pages(), (std::vector<std::uint16_t>{1, 2}));
  // The list choice is stored as 2, and so is the position picked with button 1385; the pages
  // themselves are read from the model.
  EXPECT_EQ(Stored("InsertFileAll"), 2);
  EXPECT_EQ(Stored("InsertFileAddPage"), 2);
  // The refused list "1,5" must have given the user a message.
  ASSERT_FALSE(boxes_.shown.empty());

  // With no page to show, the preview stays empty and Cancel is the way out of the dialog.
  CReplaceFileDialog missing({(folder_ / "gone.tif").string()});
  CReplaceFileView missingView(missing);
  WhileModal([&] { return missingView.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_FALSE(d.Control(IDOK)->isEnabled()) << "a page that cannot be loaded cannot be taken";
    EXPECT_TRUE(d.ControlAs<QLabel>(P::kPreview)->pixmap().isNull());
    Click(d, IDCANCEL);
  });
}

// A main window of two pages for the correction dialog.
class TwoPages final : public IDataLogCorrectHost {
 public:
  // Indexes count from 0 and an index outside the two pages gives an empty reference; the second
  // page is the same file with "(2)" behind it.
  std::string PageReference(int index) override { return index >= 0 && index < 2 ? pages[index] : ""; }
  int FilePageCount(const std::string&) override { return 2; }
  bool RenamePageFile(const std::string&, const std::string&) override { return false; }
  void BarcodeRevised(const std::string&, const std::string&) override {}
  void OcrRevised(const std::string&, const std::string&) override {}
  // Counting the calls lets the test see whether the dialog really moved on.
  void ShowNextPage() override { ++next; }
  void ShowPreviousPage() override {}
  std::string pages[2] = {"/s/a.tif", "/s/a.tif(2)"};
  int next = 0;
};

// Edits the second line of a two-line barcode entry, answers No when asked on leaving the page,
// then writes the edit with the change button and reads the log back.
TEST_F(PageDialogViews, DataLogCorrectionWritesOnlyByChange) {
  using C = CDataLogCorrectDialog;
  CDataLogFile barcode;
  barcode.SetEnable(1);
  barcode.SetFilePath((folder_ / "bar.csv").string());
  // A fixed time keeps the written log line independent of the clock.
  barcode.SetDateTimeSource([] { return std::string("2026/12/17 10:00:00"); });
  // The line break inside the value separates the entry's lines, which appear in separate edits: B
  // is in the second one, index 1.
  ASSERT_EQ(barcode.WriteLine("/s/a.tif", "A\r\nB"), 0);
  TwoPages host;
  // The null pointer stands for the OCR log, so that edit must be read-only. The document has two
  // pages and the dialog starts on the first, index 0.
  C model(host, &barcode, nullptr, 2, 0);
  CDataLogCorrectView view(model);
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Correct Data Logs");
    EXPECT_EQ(d.ControlAs<QLineEdit>(C::kFileEdit)->text(), "/s/a.tif");
    EXPECT_EQ(d.ControlAs<QLineEdit>(C::kLineEdits[1])->text(), "B");
    EXPECT_TRUE(d.ControlAs<QPlainTextEdit>(C::kOcrEdit)->isReadOnly()) << "no OCR log";
    EXPECT_FALSE(d.Control(C::kChange)->isEnabled());
    EXPECT_FALSE(d.Control(C::kPrevious)->isEnabled());
    d.ControlAs<QLineEdit>(C::kLineEdits[1])->setText("C");
    EXPECT_TRUE(d.Control(C::kChange)->isEnabled());
    // The answer is prepared before the click because the question comes up during it.
    boxes_.answers = {IDNO};
    Click(d, C::kNext);
    EXPECT_EQ(host.next, 0) << "No stays on the changed page";
    Click(d, C::kChange);
    EXPECT_EQ(host.next, 1) << "change moves on";
    EXPECT_EQ(d.ControlAs<QLineEdit>(C::kFileEdit)->text(), "/s/a.tif(2)");
    // The dialog is now on the second of two pages, so there is no next one.
    EXPECT_FALSE(d.Control(C::kNext)->isEnabled());
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  std::string text;
  // The entry is read from the log itself: A is untouched and only the second line has changed.
  ASSERT_EQ(barcode.GetString("/s/a.tif", text, 1024), 0);
  EXPECT_EQ(text, "A\r\nC");
}

// Without a folder saved before, Save As starts in a folder (as the batch
// dialog does: the last one visited, else the working folder), not at a list
// of the machine's drives.
TEST_F(PageDialogViews, SaveAsWithoutASavedFolderStartsInAFolder) {
  // Both the folder and the name are passed empty, so the dialog has to find a starting folder by
  // itself.
  CFileSaveAsDialog model({.canCreatePdf = true, .pageCount = 1});
  CFileSaveAsView view(model, CFileSaveAsDialog::kPdf, "", "");
  // The folder on show is read from the file system model inside Qt's file dialog.
  auto* files = view.FileDialog()->findChild<QFileSystemModel*>();
  ASSERT_NE(files, nullptr);
  const QString shown = files->rootPath();
  EXPECT_FALSE(shown.isEmpty()) << "the drives, not a folder";
  EXPECT_TRUE(QDir(shown).exists()) << shown.toStdString();
}

// A type whose files hold one page each never shows the multi-page box
// ticked; back on TIFF the user's choice shows again.
TEST_F(PageDialogViews, SaveAsShowsNoMultiPageFileForSinglePageTypes) {
  using S = CFileSaveAsDialog;
  // The choice is stored as ticked before the dialog is made, so the box has something to hide and
  // later to restore.
  ASSERT_TRUE(vd::platform::WriteProfileInt("General", "FileSaveas_IsMalti", 1));
  CFileSaveAsDialog model({.canCreatePdf = true, .pageCount = 3});
  CFileSaveAsView view(model, S::kTiff, folder_.string(), "first");
  auto* multi = view.Panel().ControlAs<QCheckBox>(S::kMultiCheck);
  ASSERT_NE(multi, nullptr);
  EXPECT_TRUE(multi->isChecked());
  const QStringList filters = view.FileDialog()->nameFilters();
  // The filters are indexed with the type constants below, so the list must be long enough first.
  ASSERT_GE(filters.size(), 4);
  for (const int type : {S::kBmp, S::kJpeg}) {
    view.FileDialog()->selectNameFilter(filters[type]);
    // selectNameFilter changes the filter without emitting filterSelected, which the view listens
    // to, so the test emits it as a user's choice would.
    emit view.FileDialog()->filterSelected(filters[type]);
    EXPECT_FALSE(multi->isChecked()) << type;
    EXPECT_FALSE(multi->isEnabled()) << type;
  }
  // The tick comes back although two single-page types were shown in between, so hiding it did not
  // change the user's choice.
  emit view.FileDialog()->filterSelected(filters[S::kTiff]);
  EXPECT_TRUE(multi->isChecked());
  EXPECT_TRUE(multi->isEnabled());
}

// Saves twice in one run: a name with a forbidden character keeps the dialog open, then a valid
// name with a page range closes it.
TEST_F(PageDialogViews, SaveAsChecksTheNameInsideTheFileDialog) {
  using S = CFileSaveAsDialog;
  CFileSaveAsDialog model({.canCreatePdf = true, .pageCount = 3});
  CFileSaveAsView view(model, S::kTiff, folder_.string(), "first");
  // DoModal below does not return until the dialog closes, so the steps are queued here and run
  // inside its event loop.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(view.Panel().ControlAs<QRadioButton>(S::kRadioAll)->isChecked());
    EXPECT_TRUE(view.Panel().Control(S::kMultiCheck)->isEnabled());
    view.FileDialog()->selectFile("bad:name");
    // accept is protected in QFileDialog, so it is called by name as a slot; the direct connection
    // makes it finish before the next check.
    QMetaObject::invokeMethod(view.FileDialog(), "accept", Qt::DirectConnection);  // Save pressed
    EXPECT_TRUE(view.isVisible()) << "a forbidden character keeps the dialog";
    ASSERT_EQ(boxes_.shown.size(), 1u);
    // The type's ending is added before the name is checked, so the message starts with the full
    // name: 12 characters and a line break make 13.
    EXPECT_EQ(boxes_.shown[0].substr(0, 13), "bad:name.tif\n");
    view.Panel().ControlAs<QRadioButton>(S::kRadioList)->click();
    EXPECT_TRUE(view.Panel().Control(S::kRangeEdit)->isEnabled());
    emit view.Panel().ControlAs<QLineEdit>(S::kRangeEdit)->textEdited("2-3");
    view.FileDialog()->selectFile("report.txt");
    QMetaObject::invokeMethod(view.FileDialog(), "accept", Qt::DirectConnection);  // Save pressed
    // If the second save is refused, DoModal would wait for ever; after two seconds the test
    // reports a failure and closes the dialog itself.
    QTimer::singleShot(2000, [&] {
      if (view.isVisible()) {
        ADD_FAILURE() << "the save dialog stayed open";
        view.done(IDCANCEL);
      }
    });
  });
  EXPECT_EQ(view.DoModal(), IDOK);
  EXPECT_EQ(view.TypeIndex(), S::kTiff);
  // .txt is not an ending of the chosen type, so it stays as part of the name and .tif is added
  // behind it.
  EXPECT_EQ(model.CheckedPath(), (folder_ / "report.txt.tif").string());
  // The range "2-3" lies within the three pages and is returned as single page numbers.
  EXPECT_EQ(model.Pages(), (std::vector<std::uint16_t>{2, 3}));
  EXPECT_EQ(Stored("FileSaveas_Page"), S::kList);
}

}  // namespace
}  // namespace vorta3
