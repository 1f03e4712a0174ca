// The scan's file-exists question on screen: each button of the prompt
// reaches the scan as its answer, and Rename brings back the name typed in
// the save dialog with the output's extension.
#include "vorta3/app/scan/commands/scan_dialogs_qt.h"

#include <QFileDialog>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/file_exists.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using ScanDialogsQtTest = QtDialogTest;

TEST_F(ScanDialogsQtTest, FileExistsButtonsAreTheScansAnswers) {
  struct Case {
    int button;
    FileExistsAnswer answer;
  } const cases[] = {
      {IDOK, FileExistsAnswer::kYes},
      {CFileExistsDialog::kAllButton, FileExistsAnswer::kAll},
      {IDCANCEL, FileExistsAnswer::kCancel},
  };
  CQtScanDialogs dialogs(nullptr);
  for (const Case& c : cases) {
    bool renameEnabled = true;
    FileExistsReply reply;
    WhileModal(
        [&] {
          reply = dialogs.AskFileExists({"/out/a.pdf", "/out", "a", "pdf", false});
          return 0;
        },
        [&](CVortaDialog& d) {
          renameEnabled = d.Control(CFileExistsDialog::kRenameButton)->isEnabled();
          Click(d, c.button);
        });
    EXPECT_EQ(reply.answer, c.answer) << c.button;
    EXPECT_FALSE(renameEnabled);
    EXPECT_TRUE(reply.newPath.empty());
  }
}

TEST_F(ScanDialogsQtTest, RenameTakesTheNameFromTheSaveDialog) {
  const std::string typed = (folder_ / "renamed").string();
  CQtScanDialogs dialogs(nullptr);
  FileExistsReply reply;
  WhileModal(
      [&] {
        reply = dialogs.AskFileExists({"/out/a.tif", "/out", "a", "tif", true});
        return 0;
      },
      [&](CVortaDialog& d) {
        QTimer::singleShot(0, [&typed] {
          auto* save = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
          ASSERT_NE(save, nullptr) << "no save dialog";
          save->selectFile(QString::fromStdString(typed));
          QMetaObject::invokeMethod(save, "accept");
        });
        Click(d, CFileExistsDialog::kRenameButton);
      });
  EXPECT_EQ(reply.answer, FileExistsAnswer::kRename);
  EXPECT_EQ(reply.newPath, typed + ".tif");
  EXPECT_EQ(reply.newFolder, folder_.string());
  EXPECT_EQ(reply.newTitle, "renamed");
}

// The continue question of a stored job's run stores the batch's own
// choices but leaves the profile's split, rotation and multi-page values.
TEST_F(ScanDialogsQtTest, ContinuingAJobLeavesTheProfilesBatchValues) {
  Store("Bunkatsu", 0);
  Store("Rotate", 0);
  CQtScanDialogs dialogs(nullptr);
  for (const bool job : {true, false}) {
    dialogs.SetJobRunning([job] { return job; });
    ContinueChoice choice;
    choice.splitOn = 1;
    choice.rotationOn = 1;
    choice.extension = "tif";
    bool accepted = false;
    WhileModal(
        [&] {
          accepted = dialogs.AskContinue(choice);
          return 0;
        },
        [&](CVortaDialog& d) { Click(d, IDOK); });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(Stored("Bunkatsu"), job ? 0 : 1) << job;
    EXPECT_EQ(Stored("Rotate"), job ? 0 : 1) << job;
  }
}

}  // namespace
}  // namespace vorta3
