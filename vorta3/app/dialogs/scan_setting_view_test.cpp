// The scan-settings dialog on screen in its mail and printer forms.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "imagingkit/pixkit.h"
#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/scan_setting_view.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using dialog_testing::RecordingBoxes;
using ScanSettingViewTest = QtDialogTest;

// Answers false for a bilevel scanner, which keeps JPEG in the type list and so gives the four
// entries the mail test looks for. The batch callbacks are not set here; a test of a batch form
// has to fill them in.
ScanSettingServices NoScanner() {
  ScanSettingServices s;
  s.isBinaryImage = [] { return false; };
  s.jobRunning = [] { return false; };
  return s;
}

TEST_F(ScanSettingViewTest, MailNeedsANameAndStoresIt) {
  RecordingBoxes boxes;
  // The profile is set before the model is built, which takes its start values from there.
  Store("ScanMail_Fmt", 0);
  StoreText("ScanMail_Fil", "");
  CScanSettingDialog model(CScanSettingDialog::kMail, nullptr, nullptr, NoScanner());
  CScanSettingView view(model, nullptr, {});
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.windowTitle(), CVortaDialog::Text(231));
    EXPECT_FALSE(d.Control(IDOK)->isEnabled()) << "OK without a name";
    // The name field belongs to a child page, so it is searched for rather than fetched by id.
    auto* name = d.findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    name->setText("mailed");
    EXPECT_TRUE(d.Control(IDOK)->isEnabled());
    // JPEG files hold one page each: the multi-page list shrinks to one entry.
    const auto types = d.findChildren<QComboBox*>();
    QComboBox* typeList = nullptr;
    // The type list is told apart by its four entries; the multi-page list has three at most.
    for (QComboBox* box : types)
      if (box->count() == 4) typeList = box;
    ASSERT_NE(typeList, nullptr);
    // Changing the index runs the same handler as a user's choice: the list is rebuilt and the
    // multi-page choice becomes 0, the value stored on OK.
    typeList->setCurrentIndex(3);
    EXPECT_EQ(d.ControlAs<QComboBox>(CScanSettingDialog::kMultiList)->count(), 1);
    d.ControlAs<QPushButton>(IDOK)->click();
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(StoredText("ScanMail_Fil"), "mailed");
  EXPECT_EQ(Stored("ScanMail_Fmt"), 3);
  EXPECT_EQ(Stored("MultiPage"), 0);
}

// A batch paused when the feeder runs empty says what it waits for; the
// mail form is no pause and says nothing of it.
TEST_F(ScanSettingViewTest, APausedBatchSaysWhatItWaitsFor) {
  RecordingBoxes boxes;
  for (const int mode : {CScanSettingDialog::kContinue, CScanSettingDialog::kMail}) {
    ScanSettingServices services = NoScanner();
    // These stubs let the batch page fill its lists with no scanner behind them. The mail pass
    // creates no batch page and so does not need them.
    services.batchSep.autoNewFileList = [](std::vector<uint16_t>&) { return 0; };
    services.batchSep.autoNewFileName = [](int) { return std::string(); };
    services.batchSep.detectJobsepList = [](std::vector<uint16_t>& list) {
      list = {0};
      return 0;
    };
    services.batchSep.setAutoNewFile = [](int) { return 0; };
    CScanSettingDialog model(mode, nullptr, nullptr, services);
    CScanSettingView view(model, nullptr, {});
    WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
      auto* sentence = d.ControlAs<QLabel>(CScanSettingDialog::kPauseLabel);
      ASSERT_NE(sentence, nullptr);
      if (mode == CScanSettingDialog::kContinue) {
        EXPECT_TRUE(sentence->isVisible());
        EXPECT_EQ(sentence->text(), CVortaDialog::Text(873));
        EXPECT_EQ(d.ControlAs<QPushButton>(IDOK)->text(), CVortaDialog::Text(55));
      } else {
        EXPECT_FALSE(sentence->isVisible());
      }
      d.ControlAs<QPushButton>(IDCANCEL)->click();
    });
  }
}

// The scanner's own settings preview the page shown and take the dialog's
// JPEG quality, which comes back as the driver leaves it.
TEST_F(ScanSettingViewTest, TheScannerButtonPreviewsThePageShownAndHandsTheQualityOver) {
  // The library has to be running while the preview page is loaded; PixdfltDone below ends it.
  ASSERT_EQ(PixdfltInit(), PIX_OK);
  Store("JPEG_Value", 60);
  const std::string page = dialog_testing::MultiPageTiff(folder_, 2)[0];
  CScanSettingDialog model(CScanSettingDialog::kMail, nullptr, nullptr, NoScanner());
  int seenQuality = 0;
  bool hadPage = false;
  // The callback replaces the driver's dialog. It notes the incoming quality before overwriting
  // it, and since the parameter is a reference, 35 lands in the model at once.
  CScanSettingView view(model, nullptr, {}, page, [&](const void*, PIXM_PAGE preview, int& quality) {
    seenQuality = quality;
    hadPage = preview != nullptr;
    quality = 35;
  });
  WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    Click(d, CScanSettingDialog::kScannerButton);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(seenQuality, 60);
  EXPECT_TRUE(hadPage);
  EXPECT_EQ(model.m_nJpegQuality, 35);
  // The model has 35 by now, but Cancel skips the model's OnOK, so the 60 stored above is still in
  // the profile.
  EXPECT_EQ(Stored("JPEG_Value"), 60) << "Cancel stores nothing";
  PixdfltDone();
}

TEST_F(ScanSettingViewTest, PrinterFormHidesTheFileChoicesAndTakesTheChosenPrinter) {
  std::vector<uint8_t> mode(156, 0);
  mode[0] = 'A';
  auto blob = [](std::vector<uint8_t> b) { return std::make_shared<const std::vector<uint8_t>>(std::move(b)); };
  CScanSettingDialog model(CScanSettingDialog::kPrinter, blob(mode), blob({1}), NoScanner());
  int asked = 0;
  // Plays the system's print dialog: it replaces both blobs and returns true, without which the
  // page would ignore them.
  ChoosePrinter choose = [&](PrinterBlob& devMode, PrinterBlob& devNames) {
    ++asked;
    std::vector<uint8_t> chosen(156, 0);
    chosen[0] = 'B';
    devMode = std::make_shared<const std::vector<uint8_t>>(chosen);
    devNames = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{2});
    return true;
  };
  CScanSettingView view(model, nullptr, choose);
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    for (int id : {CScanSettingDialog::kSplitCheck, CScanSettingDialog::kRotateCheck, CScanSettingDialog::kSchemaButton})
      EXPECT_FALSE(d.Control(id)->isVisible()) << id;
    QPushButton* settings = nullptr;
    // The printer's settings button sits on the child page and is recognised by its caption, text
    // 585.
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == CVortaDialog::Text(585)) settings = b;
    ASSERT_NE(settings, nullptr);
    settings->click();
    // The click above has already run the chooser, so OK stores B and not the A the model started
    // with.
    d.ControlAs<QPushButton>(IDOK)->click();
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(model.m_PrinterPage.PrinterName(), "B");
  EXPECT_EQ(StoredText("Print_Name"), "B");
}

}  // namespace
}  // namespace vorta3
