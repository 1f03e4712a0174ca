// The server's windows on screen: the wizard's pages in their client forms
// end with next, back or cancel and hand the edited record back only when
// they are not cancelled; all of them belong to the client's stand-in.
#include "vorta3/api/qt/vtapi_client_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMetaObject>
#include <QTimer>

#include "vorta3/app/dialogs/data_log_settings.h"
#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/folder_capacity_dialog.h"
#include "vorta3/app/dialogs/ocr_setting_dialog.h"
#include "vorta3/app/dialogs/scan_batch_file_view.h"

namespace vorta3::api {
namespace {

class VtApiClientDialogsTest : public dialog_testing::QtDialogTest {};

// Each page with each way out: next and back keep what the page shows (the
// check box ticked), cancel leaves the record as it came.
TEST_F(VtApiClientDialogsTest, PagesEndWithNextBackOrCancel) {
  VtApiClientDialogs dialogs;
  struct Case {
    const char* what;
    int button;  // clicked after ticking the page's check box
    WizardStep step;
    int enabled;  // the record's switch afterwards
  } cases[] = {
      {"next", IDOK, WizardStep::kNext, 1},
      {"back", 1490, WizardStep::kBack, 1},
      {"cancel", IDCANCEL, WizardStep::kCancel, 0},
  };
  for (const Case& c : cases) {
    const auto act = [&](int check) {
      return [&c, check](CVortaDialog& d) {
        auto* box = d.ControlAs<QAbstractButton>(check);
        ASSERT_NE(box, nullptr);
        if (!box->isChecked()) box->click();
        EXPECT_EQ(d.Control(1490)->isEnabled(), true) << "a page lies before";
        Click(d, c.button);
      };
    };
    OCRSettings ocr;
    EXPECT_EQ(WhileModal([&] { return static_cast<int>(dialogs.OcrPage(ocr, true)); },
                         act(COCRSettingDialog::kOcrCheck)),
              static_cast<int>(c.step))
        << c.what;
    EXPECT_EQ(ocr.Enable, c.enabled) << "OCR " << c.what;
    KeikokuSettings limits;
    limits.Path[0] = folder_.string();  // a ticked limit needs its folder
    limits.Size[0] = 10;
    EXPECT_EQ(WhileModal([&] { return static_cast<int>(dialogs.FolderCapacityPage(limits, true)); },
                         act(CFolderCapacityDialog::kCheck)),
              static_cast<int>(c.step))
        << c.what;
    EXPECT_EQ(limits.Enable[0], c.enabled) << "folder limits " << c.what;
  }
}

// The first page is the batch dialog over the client's window: it starts
// from the record's output and gives back the record with what was chosen.
TEST_F(VtApiClientDialogsTest, FilePageIsTheBatchDialogsClientForm) {
  VtApiClientDialogs dialogs;
  ScanFileSetting file;
  file.FileName = (folder_ / "scan.tif").string();
  file.FileFormatIndex = 0;
  file.PagesPerFile = 7;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* view = dynamic_cast<CScanBatchFileView*>(QApplication::activeModalWidget());
    ASSERT_NE(view, nullptr) << "no batch dialog in front";
    seen = true;
    EXPECT_EQ(view->parentWidget(), dialogs.OwnerWidget());
    view->selectFile(QString::fromStdString((folder_ / "chosen.tif").string()));
    QMetaObject::invokeMethod(view, "accept");
  });
  EXPECT_EQ(dialogs.FileSettingsPage(file), WizardStep::kNext);
  EXPECT_TRUE(seen);
  EXPECT_EQ(file.FileName, (folder_ / "chosen.tif").string());
  EXPECT_EQ(file.PagesPerFile, 7) << "the record's other values stay";
  // Closed without OK: cancelled, the record as it was.
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  EXPECT_EQ(dialogs.FileSettingsPage(file), WizardStep::kCancel);
  EXPECT_EQ(file.FileName, (folder_ / "chosen.tif").string());
}

// The first page shown has no way back; without a file form the file page
// is cancelled.
TEST_F(VtApiClientDialogsTest, NoBackOnTheFirstPageAndNoFilePageWithoutItsForm) {
  VtApiClientDialogs dialogs;
  BarcodeOcrSetting logs;
  EXPECT_EQ(WhileModal([&] { return static_cast<int>(dialogs.DataLogPage(logs, false, true)); },
                       [](CVortaDialog& d) {
                         EXPECT_FALSE(d.Control(CDataLogSettingDialog::kBack)->isEnabled());
                         Click(d, IDCANCEL);
                       }),
            static_cast<int>(WizardStep::kCancel));
  ScanFileSetting file;
  dialogs.SetFileSettingsForm({});
  EXPECT_EQ(dialogs.FileSettingsPage(file), WizardStep::kCancel);
  dialogs.SetFileSettingsForm([](ScanFileSetting& s, QWidget* owner) {
    EXPECT_NE(owner, nullptr);
    s.FileFormatIndex = 3;
    return WizardStep::kNext;
  });
  EXPECT_EQ(dialogs.FileSettingsPage(file), WizardStep::kNext);
  EXPECT_EQ(file.FileFormatIndex, 3);
  // Whatever the client's window, the owner is the program's stand-in.
  EXPECT_EQ(dialogs.Owner(0x1234), dialogs.OwnerWidget());
  EXPECT_EQ(dialogs.Owner(0), dialogs.OwnerWidget());
}

}  // namespace
}  // namespace vorta3::api
