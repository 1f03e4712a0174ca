// The scan-to-files save dialog on screen: Qt's file dialog with the batch
// panel below it.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "imagingkit/pixkit.h"
#include "vorta3/app/dialogs/barcode_sep_set_dialog.h"
#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/scan_batch_file_view.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using dialog_testing::RecordingBoxes;
using ScanBatchFileViewTest = QtDialogTest;

// Services that need no scanner: pages are not 1-bit, no job runs, and the mode lists are fixed.
// The modes are captured by value because the model calls the functions after this one has
// returned.
ScanSettingServices NoScanner(std::vector<uint16_t> newFileModes = {0, 1}) {
  ScanSettingServices s;
  s.isBinaryImage = [] { return false; };
  s.jobRunning = [] { return false; };
  s.batchSep = {[newFileModes](std::vector<uint16_t>& list) {
                  list = newFileModes;
                  return 0;
                },
                [](int mode) { return "mode " + std::to_string(mode); },
                [](std::vector<uint16_t>& list) {
                  list = {0};
                  return 0;
                },
                [](int) { return 0; }};
  return s;
}

// Walks one dialog through a refused count, an accepted one and a change of file type.
TEST_F(ScanBatchFileViewTest, ConfirmingANameChecksThePanelAndStoresIt) {
  RecordingBoxes boxes;
  Store("MultiPage", 2);
  // The empty text with mode 2 stored is read as a count of 2, which the edit box is expected to
  // show below.
  StoreText("PagesPerFile", "");
  CScanBatchFileDialog model(NoScanner(), {false, false, false});
  CScanBatchFileView view(model, nullptr, folder_.string(), "batch", 0);
  EXPECT_EQ(CScanBatchFileView::Filters().size(), 4);
  CScanBatchPanel* panel = view.Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->ControlAs<QComboBox>(CScanBatchFileDialog::kMultiList)->count(), 3);
  auto* count = panel->ControlAs<QLineEdit>(CScanBatchFileDialog::kCountEdit);
  EXPECT_EQ(count->text(), "2");

  count->setText("1");
  // accept() is protected in the view but public in QDialog. The call through the base is virtual
  // and still reaches the view's own version.
  QDialog& dialog = view;
  dialog.accept();
  EXPECT_EQ(view.result(), 0) << "a count of 1 keeps the dialog open";
  ASSERT_EQ(boxes.shown.size(), 1u);

  count->setText("12");
  dialog.accept();
  EXPECT_EQ(view.result(), QDialog::Accepted);
  EXPECT_EQ(view.Path(), (folder_ / "batch.tif").string());
  EXPECT_EQ(Stored("PagesPerFile"), 12);

  // Choosing JPEG leaves one multi-page entry.
  view.selectNameFilter(CScanBatchFileView::Filters()[3]);
  // selectNameFilter does not emit filterSelected, so the test emits it to reach the handler a
  // user's choice would reach.
  emit view.filterSelected(CScanBatchFileView::Filters()[3]);
  EXPECT_EQ(panel->ControlAs<QComboBox>(CScanBatchFileDialog::kMultiList)->count(), 1);
}

// The barcode button opens the profile's separation options: OK stores
// them at once, Cancel stores nothing.
TEST_F(ScanBatchFileViewTest, TheBarcodeButtonOpensTheProfilesSeparationOptions) {
  using O = CBarcodeSepSetDialog;
  Store("BatchSeparateItemValue", 200);
  Store("MultiPage", 1);
  Store("BarcodeSepSet_CreateDir", 0);
  Store("BarcodeSepSet_SeparateAlways", 1);
  // 200 joins the modes on offer so that the stored separation has an entry to select; the default
  // modes are 0 and 1 only.
  CScanBatchFileDialog model(NoScanner({0, 1, 200}), {false, false, false});
  CScanBatchFileView view(model, nullptr, folder_.string(), "batch", 0);
  auto* barcode = view.Panel()->ControlAs<QPushButton>(CScanBatchFileDialog::kBarcodeButton);
  ASSERT_TRUE(barcode->isEnabled()) << "the stored barcode separation is the current entry";

  // Cancel comes first: it stores nothing, so the OK round opens with the same 0 and 1 and the
  // checks inside the dialog hold for both.
  const struct {
    int button;
    int createDir;
  } cases[] = {{IDCANCEL, 0}, {IDOK, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // The click does not return until the dialog closes, so the second function works on the open
    // dialog and must end by pressing a button.
    WhileModal(
        [&] {
          barcode->click();
          return 0;
        },
        [&](CVortaDialog& d) {
          EXPECT_EQ(d.windowTitle(), "Barcode Separation");
          EXPECT_FALSE(d.ControlAs<QCheckBox>(O::kCreateFolderCheck)->isChecked());
          EXPECT_TRUE(d.ControlAs<QCheckBox>(O::kSeparateAlwaysCheck)->isChecked());
          // Turns the folder choice from 0 to 1, which is the difference that Cancel must drop and
          // OK must store.
          Click(d, O::kCreateFolderCheck);
          Click(d, c.button);
        });
    EXPECT_EQ(Stored("BarcodeSepSet_CreateDir"), c.createDir);
    EXPECT_EQ(Stored("BarcodeSepSet_SeparateAlways"), 1);
  }
}

// The scanner's own settings preview the current page and take General's
// JPEG quality, which is stored as the driver leaves it.
TEST_F(ScanBatchFileViewTest, TheScannerButtonPreviewsTheCurrentPageAndHandsTheJpegQualityOver) {
  ASSERT_EQ(PixdfltInit(), PIX_OK);
  Store("JPEG_Value", 60);
  // Index 1 is the second page of the two-page file.
  const std::string page = dialog_testing::MultiPageTiff(folder_, 2)[1];
  CScanBatchFileDialog model(NoScanner(), {false, false, false});
  // Both start at values the checks below reject, so the test fails if the scanner's dialog is
  // never run.
  int seenQuality = 0;
  bool hadPage = false;
  CScanBatchFileView view(model, nullptr, folder_.string(), "batch", 0, page,
                          [&](const void*, PIXM_PAGE preview, int& quality) {
                            // Stands in for the driver's dialog: it notes the quality it was
                            // given, 60, and leaves 35 in its place through the reference.
                            seenQuality = quality;
                            hadPage = preview != nullptr;
                            quality = 35;
                          });
  view.Panel()->ControlAs<QPushButton>(CScanBatchFileDialog::kScannerButton)->click();
  EXPECT_EQ(seenQuality, 60);
  EXPECT_TRUE(hadPage);
  EXPECT_EQ(Stored("JPEG_Value"), 35);
  // The quality type is stored along with the value, and for 35 it is 3.
  EXPECT_EQ(Stored("JPEG_QType"), 3);
  PixdfltDone();
}

}  // namespace
}  // namespace vorta3
