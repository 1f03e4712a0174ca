// The scan-to-files save dialog on screen: Qt's file dialog with the batch
// panel below it.
#include <QComboBox>
#include <QLineEdit>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/scan_batch_file_view.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using dialog_testing::RecordingBoxes;
using ScanBatchFileViewTest = QtDialogTest;

ScanSettingServices NoScanner() {
  ScanSettingServices s;
  s.isBinaryImage = [] { return false; };
  s.jobRunning = [] { return false; };
  s.batchSep = {[](std::vector<uint16_t>& list) {
                  list = {0, 1};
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

TEST_F(ScanBatchFileViewTest, ConfirmingANameChecksThePanelAndStoresIt) {
  RecordingBoxes boxes;
  Store("MultiPage", 2);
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
  emit view.filterSelected(CScanBatchFileView::Filters()[3]);
  EXPECT_EQ(panel->ControlAs<QComboBox>(CScanBatchFileDialog::kMultiList)->count(), 1);
}

}  // namespace
}  // namespace vorta3
