// The job tool and the job editor on an off-screen display: the list and
// details, a job made through the editor, Cancel, and delete.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/job_edit_view.h"
#include "vorta3/app/dialogs/job_scan_batch_file_dialog.h"
#include "vorta3/app/dialogs/output_settings.h"
#include "vorta3/app/dialogs/scan_batch_file_view.h"
#include "vorta3/app/dialogs/job_tool_view.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {
namespace {

using dialog_testing::RecordingBoxes;
using T = CJobToolDialog;
using E = CJobEditDialog;

// Gives each test a job file in a folder under the base fixture's. Dialogs run modally, so the
// code acting on them is handed over before they open: RunTool does this for the tool and
// EditFromTool for the editor opened from it. Message boxes are recorded, which lets a test check
// that none appeared.
class JobViewsTest : public dialog_testing::QtDialogTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, as the job folder is placed inside its folder_.
    QtDialogTest::SetUp();
    std::filesystem::create_directories(folder_ / "jobs");
    jobs_ = std::make_unique<CJobFile>((folder_ / "jobs").string() + "/", CJobFile::PrinterQuery());
  }
  // The job file stays on `job` afterwards; the former current job is not put back.
  std::string Key(int job, const char* key) {
    jobs_->SetJobNo(job);
    return jobs_->ReadString(key);
  }
  // Runs the tool on `job`; `act` acts on it while it is in front.
  int RunTool(int job, const std::function<void(CVortaDialog&)>& act) {
    // Declared before the view, which refers to it, so that it is destroyed after the view.
    T model;
    model.SetJobFile(jobs_.get(), job);
    CJobToolView view(model, *jobs_, nullptr, {});
    return WhileModal([&] { return view.DoModal(); }, act);
  }
  // Clicks `button` of the tool and does `act` on the editor it opens.
  static void EditFromTool(CVortaDialog& tool, const std::function<void(CVortaDialog&)>& act) {
    // The click below returns only when the editor has closed, so `act` is queued first and runs
    // in the editor's own event loop. It is captured by copy because it runs later.
    QTimer::singleShot(0, [act] {
      auto* editor = dynamic_cast<CVortaDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(editor, nullptr);
      ASSERT_EQ(editor->TemplateNumber(), E::kTemplate);
      act(*editor);
    });
    Click(tool, T::kEditButton);
  }
  std::unique_ptr<CJobFile> jobs_;
  RecordingBoxes boxes_;
};

TEST_F(JobViewsTest, TheToolListsTheJobsAndMakesOneThroughTheEditor) {
  // Job 2 is written straight into the job file, so the list is checked against data that the
  // editor did not produce. Function 441 is the mail job, named by text 490.
  jobs_->SetJobNo(2);
  ASSERT_EQ(jobs_->WriteString("Title", "Mail job"), 0);
  ASSERT_EQ(jobs_->WriteInt("Function", 441), 0);
  ASSERT_EQ(jobs_->WriteString("ScanMail_FileName", "scan"), 0);
  const int result = RunTool(2, [&](CVortaDialog& tool) {
    for (int id : {T::kListLabel, T::kList, T::kDetails, T::kEditButton, T::kDeleteButton, IDOK})
      EXPECT_NE(tool.Control(id), nullptr) << id;
    EXPECT_EQ(tool.windowTitle(), CVortaDialog::Text(T::kCaptionText));
    auto* list = tool.ControlAs<QTableWidget>(T::kList);
    ASSERT_EQ(list->rowCount(), 99);
    // The starting job 2 is row 1.
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(1, 1)->text(), "Mail job");
    EXPECT_EQ(list->item(1, 2)->text(), CVortaDialog::Text(490));
    // For a mail job the details are built from ScanMail_FileName, stored above as "scan".
    EXPECT_TRUE(tool.ControlAs<QPlainTextEdit>(T::kDetails)->toPlainText().contains("scan"));
    EXPECT_TRUE(tool.Control(T::kDeleteButton)->isEnabled());
    // A new job in row 5: title and function typed in the editor.
    list->setCurrentCell(4, 0);
    // Row 4 has no function name, so there is nothing to delete. Moving the current cell also made
    // job 5 current, which is the job the editor opens on.
    EXPECT_FALSE(tool.Control(T::kDeleteButton)->isEnabled());
    EditFromTool(tool, [](CVortaDialog& editor) {
      EXPECT_EQ(editor.windowTitle(), CVortaDialog::Text(E::kCaptionText));
      auto* title = editor.ControlAs<QLineEdit>(E::kTitleEdit);
      title->setText(" ");
      EXPECT_EQ(title->text(), "") << "a leading blank empties the title";
      title->setText("Printing");
      // Index 2 is the last entry of kFunctionCodes, the printer function, stored as 442 and shown
      // as text 491.
      editor.ControlAs<QComboBox>(E::kFunctionList)->setCurrentIndex(2);
      Click(editor, IDOK);
    });
    // The row is read back from the job file after the editor closes, so this also shows that the
    // title was stored.
    EXPECT_EQ(list->item(4, 1)->text(), "Printing");
    EXPECT_EQ(list->item(4, 2)->text(), CVortaDialog::Text(491));
    EXPECT_TRUE(tool.Control(T::kDeleteButton)->isEnabled());
    Click(tool, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Key(5, "Title"), "Printing");
  EXPECT_EQ(Key(5, "Function"), "442");
  // Nothing in this test sets this key, so it shows that OK stores the function's settings along
  // with the title.
  EXPECT_EQ(Key(5, "Common_MultiPage"), "1");
  EXPECT_EQ(jobs_->GetJobNo(), 5) << "the job last in focus";
}

// The labels' "&" marks their mnemonic: it takes the user to the control
// the label names, and is not shown as an ampersand.
TEST_F(JobViewsTest, LabelMnemonicsGoToTheControlTheyName) {
  // No job has been written here, so this also opens the editor on an empty row.
  const int result = RunTool(1, [&](CVortaDialog& tool) {
    auto* label = tool.ControlAs<QLabel>(T::kListLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), CVortaDialog::Text(T::kListLabelText));
    EXPECT_EQ(label->buddy(), tool.Control(T::kList));
    EditFromTool(tool, [](CVortaDialog& editor) {
      const std::pair<int, int> labels[] = {{E::kTitleLabel, E::kTitleEdit}, {E::kFunctionLabel, E::kFunctionList}};
      for (const auto& [labelId, controlId] : labels) {
        auto* l = editor.ControlAs<QLabel>(labelId);
        ASSERT_NE(l, nullptr) << labelId;
        EXPECT_EQ(l->buddy(), editor.Control(controlId)) << l->text().toStdString();
      }
      // The editor has to close before the click that opened it returns and the tool can be closed
      // in turn.
      Click(editor, IDCANCEL);
    });
    Click(tool, IDOK);
  });
  EXPECT_EQ(result, IDOK);
}

// The title is changed but cancelled, so the row and the stored job must both keep "Three" until
// Delete is clicked.
TEST_F(JobViewsTest, CancelInTheEditorStoresNothingAndDeleteRemovesTheJob) {
  jobs_->SetJobNo(3);
  ASSERT_EQ(jobs_->WriteString("Title", "Three"), 0);
  ASSERT_EQ(jobs_->WriteInt("Function", 440), 0);
  RunTool(3, [&](CVortaDialog& tool) {
    EditFromTool(tool, [](CVortaDialog& editor) {
      EXPECT_EQ(editor.ControlAs<QLineEdit>(E::kTitleEdit)->text(), "Three");
      editor.ControlAs<QLineEdit>(E::kTitleEdit)->setText("Changed");
      Click(editor, IDCANCEL);
    });
    auto* list = tool.ControlAs<QTableWidget>(T::kList);
    // A cancelled edit makes OnEdit return false, and the row is then neither read nor drawn
    // again.
    EXPECT_EQ(list->item(2, 1)->text(), "Three");
    Click(tool, T::kDeleteButton);
    // Deleting empties a row but does not remove it: ReadRow clears the title and function and
    // leaves the number, so row 2 still reads "03".
    EXPECT_EQ(list->item(2, 0)->text(), "03");
    EXPECT_EQ(list->item(2, 1)->text(), "");
    // Without a function name ShowDetails finds no function code and returns an empty text.
    EXPECT_EQ(tool.ControlAs<QPlainTextEdit>(T::kDetails)->toPlainText(), "");
    Click(tool, IDOK);
  });
  EXPECT_EQ(Key(3, "Title"), "");
  // Neither the cancel nor the delete asks or reports anything; a failed delete would have left a
  // message here.
  EXPECT_TRUE(boxes_.shown.empty());
}


// Delete in the list removes the job of the row in focus; Enter there opens
// the editor rather than closing the tool.
TEST_F(JobViewsTest, KeysInTheListActOnTheJob) {
  jobs_->SetJobNo(6);
  ASSERT_EQ(jobs_->WriteString("Title", "Six"), 0);
  ASSERT_EQ(jobs_->WriteInt("Function", 441), 0);
  // sendEvent delivers the key at once and through the view's event filter, so the list does not
  // need the keyboard focus.
  const auto key = [](QWidget* widget, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
  };
  const int result = RunTool(6, [&](CVortaDialog& tool) {
    auto* list = tool.ControlAs<QTableWidget>(T::kList);
    key(list, Qt::Key_Delete);
    // Job 6 is row 5, which had the focus from the start, so no row has to be chosen first.
    EXPECT_EQ(list->item(5, 1)->text(), "");
    // Queued before the key is sent, because Enter opens the editor modally and sendEvent returns
    // only once it has closed.
    QTimer::singleShot(0, [] {
      auto* editor = dynamic_cast<CVortaDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->TemplateNumber(), E::kTemplate);
      // Rejecting stores nothing, so job 6 is still empty when its title is checked at the end.
      editor->reject();
    });
    key(list, Qt::Key_Return);
    EXPECT_TRUE(tool.isVisible()) << "Enter in the list leaves the tool open";
    Click(tool, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Key(6, "Title"), "");
}

// The batch dialog's job variant: its format buttons follow the file type,
// the TIFF button edits the job's values, and OK hands back the record
// with the confirmed path while General stays untouched.
TEST_F(JobViewsTest, TheJobVariantEditsTheRecordAndNotTheProfile) {
  using J = CJobScanBatchFileDialog;
  ScanFileSetting record;
  jobs_->SetJobNo(4);
  jobs_->ReadSettingFile(record);
  // Format 0 is the TIFF type here; it gives the confirmed path its .tif ending.
  record.FileFormatIndex = 0;
  std::vector<std::string> tags;
  CJobScanBatchFileDialog model((folder_ / "parked.dat").string(),
                                dialog_testing::FixedScanner({0, 1}, [] { return false; }, [] { return false; }),
                                {false, false, false},
                                {[&](const std::filesystem::path& p) { tags.push_back("load " + p.string()); },
                                 [&](const std::filesystem::path& p) { tags.push_back("save " + p.string()); }});
  // The model takes a copy, so `record` keeps the starting values for the comparison after Cancel.
  model.SetSetting(record);
  model.SetOkCaption("Take");
  CScanBatchFileView view(model, nullptr, folder_.string(), "job", 0);
  EXPECT_EQ(view.labelText(QFileDialog::Accept), "Take");
  CScanBatchPanel* panel = view.Panel();
  ASSERT_EQ(panel->TemplateNumber(), J::kTemplate);
  auto* format = panel->ControlAs<QPushButton>(J::kFileSettingsButton);
  auto* jpeg = panel->ControlAs<QPushButton>(J::kJpegButton);
  ASSERT_NE(format, nullptr);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(format->text(), CVortaDialog::Text(J::kFileSettingsText));
  // Each entry is a file type and whether the format and JPEG buttons are enabled for it: neither
  // for 1, only JPEG for 3, both for 0. Type 0 comes last because the format button is clicked
  // next.
  const std::pair<int, std::pair<bool, bool>> types[] = {{1, {false, false}}, {3, {false, true}}, {0, {true, true}}};
  for (const auto& [type, enabled] : types) {
    // Emitting the signal stands for the user picking that filter in the file dialog.
    emit view.filterSelected(CScanBatchFileView::Filters()[type]);
    EXPECT_EQ(format->isEnabled(), enabled.first) << type;
    EXPECT_EQ(jpeg->isEnabled(), enabled.second) << type;
  }
  // The TIFF button opens the TIFF settings; Cancel there changes nothing.
  QTimer::singleShot(0, [] {
    // This runs inside the TIFF dialog's own event loop, which the click below starts.
    auto* tiff = dynamic_cast<CVortaDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(tiff, nullptr);
    EXPECT_EQ(tiff->TemplateNumber(), kTemplateTiffSetting);
    tiff->reject();
  });
  format->click();
  EXPECT_EQ(model.m_Tiff, record.Tiff) << "Cancel changes nothing";
  // QFileDialog declares accept() protected, while it is public in QDialog, so the call goes
  // through the base class and still reaches the override.
  QDialog& dialog = view;
  dialog.accept();
  ASSERT_EQ(view.result(), QDialog::Accepted);
  EXPECT_EQ(model.GetSetting().FileName, (folder_ / "job.tif").string());
  EXPECT_EQ(model.GetSetting().FileFormatIndex, 0);
  // Exactly one load, from LoadSettings, and one save, from SaveSettings: neither the filter
  // changes nor the cancelled TIFF dialog touched the tags.
  EXPECT_EQ(tags, (std::vector<std::string>{"load " + (folder_ / "parked.dat").string(),
                                            "save " + (folder_ / "parked.dat").string()}));
  EXPECT_EQ(Stored("MultiPage"), -12345);
}

}  // namespace
}  // namespace vorta3
