// The page dialogs opened from the menu over the main frame, off-screen:
// go to page moves the page windows, the image properties show the shown
// page, and the correction dialog walks the pages in one window and puts the
// layout back.
#include "vorta3/app/views/page_dialog_commands.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "vorta3/app/dialogs/brightness_view.h"
#include "vorta3/app/dialogs/data_log_correct.h"
#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/goto_page.h"
#include "vorta3/app/dialogs/insert_file_view.h"
#include "vorta3/app/dialogs/image_property.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/views/child_frame.h"
#include "vorta3/app/views/main_frame.h"
#include "vorta3/app/views/views_test_support.h"
#include "vorta3/app/views/window_test_support.h"
#include "testing/tool_run.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

using views_testing::Fixtures;

// Gives each test an app, a shown main frame and a command group hooked into it, with an enabled
// barcode log in the test's folder. The group starts without an OCR log, edit commands or PDF
// access; a test that needs them swaps in a group of its own.
class PageDialogCommandsTest : public views_testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    frame_ = std::make_unique<CMainFrame>(app_);
    frame_->resize(1000, 800);
    frame_->show();
    barcode_.SetEnable(1);
    barcode_.SetFilePath((folder_ / "barcode.csv").string());
    // A fixed time keeps the records the same from run to run.
    barcode_.SetDateTimeSource([] { return std::string("2026/12/17 10:00:00"); });
    commands_ = std::make_unique<CPageDialogCommands>(app_, *frame_, &barcode_, nullptr, nullptr, nullptr);
    frame_->AddCommandGroup(commands_.get());
  }
  void TearDown() override {
    // The order matters: the frame lets go of the group before the group is destroyed, and the
    // group, which holds a reference to the frame, goes before the frame does.
    frame_->RemoveCommandGroup(commands_.get());
    commands_.reset();
    frame_.reset();
    WindowTest::TearDown();
  }
  // Lays out one row of `columns` page windows and opens `file` by the command line route. The
  // app's counts and the frame's layout are set to the same numbers, and the events in between let
  // the windows settle before the file arrives.
  void Open(const std::string& file, int columns) {
    app_.m_nRows = 1;
    app_.m_nColumns = columns;
    app_.m_nWindows = columns;
    frame_->SetPageWindowLayout(1, columns);
    QApplication::processEvents();
    app_.m_arrFiles = {file};
    app_.OpenCommandLineFiles();
    QApplication::processEvents();
  }
  // Runs the command; `act` works the dialog it opens.
  void RunWithDialog(int command, const std::function<void(CVortaDialog&)>& act) {
    bool acted = false;
    // OnCommand does not return while a modal dialog is up, so the work is queued first and runs
    // inside the dialog's own event loop. `acted` stays false when the active modal widget is not
    // a CVortaDialog.
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CVortaDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      acted = true;
      act(*dialog);
      // A dialog that `act` leaves open is cancelled here, or OnCommand would keep waiting for it.
      if (dialog->isVisible()) dialog->done(IDCANCEL);
    });
    frame_->OnCommand(command);
    EXPECT_TRUE(acted);
  }

  CVorta3App app_;
  std::unique_ptr<CMainFrame> frame_;
  CDataLogFile barcode_;
  std::unique_ptr<CPageDialogCommands> commands_;
};

TEST_F(PageDialogCommandsTest, GoToPageAndImageProperties) {
  const std::string file = (Fixtures() / "three.tif").string();
  Open(file, 1);
  ASSERT_TRUE(frame_->IsCommandEnabled(ID_GOTO_PAGE));
  RunWithDialog(ID_GOTO_PAGE, [](CVortaDialog& d) {
    auto* edit = d.ControlAs<QLineEdit>(CGotoPageDialog::kPageEdit);
    EXPECT_EQ(edit->text(), "1");
    edit->setText("3");
    d.ControlAs<QPushButton>(IDOK)->click();
  });
  // The dialog counts pages from 1 and the app from 0, so a typed 3 becomes index 2, while the
  // document's reference carries the 3.
  EXPECT_EQ(app_.GetCurrentPageIndex(), 2);
  EXPECT_EQ(frame_->PageWindow(0)->document().reference(), file + "(3)");

  ASSERT_TRUE(frame_->IsCommandEnabled(ID_IMAGE_PROPERTY));
  RunWithDialog(ID_IMAGE_PROPERTY, [](CVortaDialog& d) {
    using I = CImagePropertyDialog;
    EXPECT_EQ(d.ControlAs<QLabel>(I::kWidthValue)->text(), "400");
    EXPECT_EQ(d.ControlAs<QLabel>(I::kHeightValue)->text(), "500");
    EXPECT_EQ(d.ControlAs<QLabel>(I::kTypeValue)->text(), "Black and White");
    EXPECT_FALSE(d.ControlAs<QLabel>(I::kSizeValue)->text().isEmpty());
    d.ControlAs<QPushButton>(IDOK)->click();
  });

  // The state is set by hand, so no scanner is needed, and goes back to idle at the end of the
  // test.
  app_.m_nScanState = 1;
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_DATALOG_CORRECT)) << "refused while a scan runs";
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_IMAGE_PROPERTY));
  app_.m_nScanState = kScanIdle;
}

TEST_F(PageDialogCommandsTest, TheCorrectionWalksOnePageWindowAndPutsTheLayoutBack) {
  const std::string file = (Fixtures() / "three.tif").string();
  Open(file, 2);
  // Only the second page gets a record, so CODE2 can turn up in the dialog only once Next has
  // moved there.
  ASSERT_EQ(barcode_.WriteLine(file + "(2)", "CODE2"), 0);
  ASSERT_TRUE(frame_->IsCommandEnabled(ID_DATALOG_CORRECT));
  RunWithDialog(ID_DATALOG_CORRECT, [&](CVortaDialog& d) {
    using C = CDataLogCorrectDialog;
    // These checks run while the dialog is open: the two windows asked for by Open are down to one
    // until it closes.
    EXPECT_EQ(frame_->PageWindowCount(), 1) << "one page at a time";
    EXPECT_EQ(d.ControlAs<QLineEdit>(C::kFileEdit)->text().toStdString(), file) << "a first page shows as its file";
    d.ControlAs<QPushButton>(C::kNext)->click();
    EXPECT_EQ(d.ControlAs<QLineEdit>(C::kLineEdits[0])->text(), "CODE2");
    EXPECT_EQ(frame_->PageWindow(0)->document().reference(), file + "(2)") << "the main window follows";
    d.ControlAs<QPushButton>(IDOK)->click();
  });
  EXPECT_EQ(frame_->PageWindowCount(), 2) << "the layout comes back";
}

TEST_F(PageDialogCommandsTest, TheBrightnessToolFollowsTheActivePageWindow) {
  using B = CBrightnessDialog;
  const std::string file = (Fixtures() / "three.tif").string();
  Open(file, 2);
  ASSERT_TRUE(frame_->IsCommandEnabled(ID_BRIGHTNESS));
  // The tool is not modal, so OnCommand returns with it open and RunWithDialog is not needed.
  frame_->OnCommand(ID_BRIGHTNESS);
  CBrightnessView* tool = commands_->BrightnessTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(tool->isVisible());
  const CVorta3Doc& doc = frame_->PageWindow(0)->document();
  intptr_t kit = 0;
  VorPixmSettingsGet(doc.settings(), B::kKitBrightness, 0, &kit);
  const auto bar = [&] { return tool->ControlAs<QScrollBar>(B::kBrightnessBar); };
  // The bar runs against the kit's value: a kit brightness of 100 would put the bar at 256 - 100 =
  // 156.
  EXPECT_EQ(bar()->value(), 256 - kit) << "a 1-bit page";

  // One step on the bar must change the settings of window 0 and the record of page 0 together;
  // both are read back and compared.
  bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  VorPixmSettingsGet(doc.settings(), B::kKitBrightness, 0, &kit);
  EXPECT_EQ(bar()->value(), 256 - kit) << "the move reached the window's settings";
  EXPECT_EQ(g_PageManager.GetAt(0)->nBrightness, kit) << "and the page list's record";

  // The second window becomes active, then goes away with the layout.
  frame_->ActivatePageWindow(1);
  // Going to one window closes the window the tool has just begun to follow. The page step that
  // follows must then work without that window's settings.
  app_.OnCommand(ID_VIEW_ONE);
  QApplication::processEvents();
  bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);  // touches no settings of a closed window
  EXPECT_EQ(frame_->PageWindowCount(), 1);

  commands_->HideBrightnessTool();
  EXPECT_FALSE(tool->isVisible()) << "hidden, not gone";
  // While the tool is hidden, the Left key command must not be both enabled and handled by this
  // group, so the view can keep its key.
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_VIEW_KEY_LEFT) && commands_->Handles(ID_VIEW_KEY_LEFT));
  frame_->OnCommand(ID_BRIGHTNESS);
  // The pointer fetched at the start is still the tool: hiding keeps the object, and the command
  // shows the same one again.
  EXPECT_TRUE(tool->isVisible());
  app_.m_nScanState = 1;
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_BRIGHTNESS)) << "not while a scan runs";
  app_.m_nScanState = kScanIdle;
}

TEST_F(PageDialogCommandsTest, TheInsertFilePreviewShowsPdfPagesThroughThePdfLayer) {
  // Pages written by the program's PDF writer plug-in: black, then white.
  ASSERT_EQ(LoadLumbraModule(), PIX_OK);
  std::vector<std::string> pdfs;
  for (const char* grey : {"black", "white"}) {
    // Each round makes a one-colour 200 x 300 picture with the external convert tool, loads it as
    // a page and writes that page to a PDF of its own. The two colours make it plain later which
    // file is being previewed.
    const std::string image = (folder_ / (std::string(grey) + ".tif")).string();
    pdfs.push_back((folder_ / (std::string(grey) + ".pdf")).string());
    ASSERT_TRUE(vd::test::RunToolChecked({"convert", "-size", "200x300", std::string("xc:") + grey, "-type",
                                          "Grayscale", "-depth", "8", image}));
    PIXM_PAGE page = nullptr;
    ASSERT_EQ(GetPixmPagefromFile(image, page), 0);
    ASSERT_EQ(SetPixmPagetoFile(pdfs.back(), "", page, 0, 0), 0);
    // The loaded page belongs to the caller, so every round frees its own.
    VorPixmPageFree(page);
  }
  UnloadLumbraModule();
  views_testing::PageliftPdf reader;
  // The reader is a local registered by its address, so it has to be taken out again before this
  // test ends.
  pagefiles::SetPdfPageImageReader(&reader);
  CInsertFileDialog model(pdfs);
  CInsertFileView view(model, frame_.get());
  std::vector<QRgb> centres;
  // Queued ahead of DoModal for the same reason as in RunWithDialog: it runs once the dialog's
  // event loop has started.
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<CVortaDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    const auto centre = [&] {
      const QImage shown = dialog->ControlAs<QLabel>(CPageFileDialog::kPreview)->pixmap().toImage();
      // A missing preview counts as mid grey, 128, which fails both the black check (below 16) and
      // the white check (above 240), so it cannot pass for either page.
      return shown.isNull() ? qRgb(128, 128, 128) : shown.pixel(shown.width() / 2, shown.height() / 2);
    };
    EXPECT_TRUE(dialog->Control(IDOK)->isEnabled());
    centres.push_back(centre());
    dialog->ControlAs<QPushButton>(CPageFileDialog::kNext)->click();
    centres.push_back(centre());
    dialog->done(IDCANCEL);
  });
  EXPECT_EQ(view.DoModal(), IDCANCEL);
  // Unregistered before the next ASSERT, which may leave the test early and would otherwise keep a
  // pointer to a dead reader.
  pagefiles::SetPdfPageImageReader(nullptr);
  ASSERT_EQ(centres.size(), 2u);
  EXPECT_LT(qGray(centres[0]), 16) << "the first page is black";
  EXPECT_GT(qGray(centres[1]), 240) << "the second is white";
}

// Message boxes answered Yes.
class YesBoxes final : public MessageBoxPort {
 public:
  // Keeps the text of every question, so a test can count how many were asked as well as have them
  // answered.
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    shown.emplace_back(text);
    return IDYES;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override { return {}; }
  std::vector<std::string> shown;
};

TEST_F(PageDialogCommandsTest, ACorrectionRenamesTheOnePageFileAndTheLogsFollow) {
  namespace fs = std::filesystem;
  const fs::path folder = folder_ / "ABC123";
  fs::create_directories(folder);
  // The code ABC123 stands in both the folder's name and the file's name, so the test can tell a
  // renamed file from a renamed folder.
  const fs::path old = folder / "scan ABC123.tif";
  // Works on a copy, since the correction renames the file on disk.
  fs::copy_file(Fixtures() / "p1.tif", old);
  CDataLogFile ocr;
  CEditCommands edit(app_, barcode_, ocr);
  edit.SetHost(frame_.get());
  // The fixture's group has no edit commands to rename with. It is unhooked first because the
  // assignment below destroys it; its replacement gets both logs and the edit commands.
  frame_->RemoveCommandGroup(commands_.get());
  commands_ = std::make_unique<CPageDialogCommands>(app_, *frame_, &barcode_, &ocr, &edit, nullptr);
  frame_->AddCommandGroup(commands_.get());
  Open(old.string(), 1);
  ASSERT_EQ(barcode_.WriteLine(old.string(), "ABC123"), 0);

  YesBoxes yes;
  SetMessageBoxPort(&yes);
  RunWithDialog(ID_DATALOG_CORRECT, [&](CVortaDialog& d) {
    using C = CDataLogCorrectDialog;
    EXPECT_EQ(d.ControlAs<QLineEdit>(C::kLineEdits[0])->text(), "ABC123");
    d.ControlAs<QLineEdit>(C::kLineEdits[0])->setText("XYZ9");
    d.ControlAs<QPushButton>(C::kChange)->click();
    d.ControlAs<QPushButton>(IDOK)->click();
  });
  // The fixture's own port comes back before `yes` goes out of scope.
  SetMessageBoxPort(&port_);
  const fs::path renamed = folder / "scan XYZ9.tif";
  ASSERT_EQ(yes.shown.size(), 1u) << "one question: the rename";
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::is_directory(folder)) << "the folder of the old code stays";
  // The rename has to reach three places: the disk, the page list and the log.
  EXPECT_EQ(g_PageManager.GetFileName(0), renamed.string());
  std::string text;
  ASSERT_EQ(barcode_.GetString(renamed.string(), text, 1024), 0);
  EXPECT_EQ(text, "XYZ9") << "the correction is the renamed page's newest record";
  // GetString gives 0 when it finds a record and a negative number when there is none.
  EXPECT_LT(barcode_.GetString(old.string(), text, 1024), 0) << "no record names the old file";
}

}  // namespace
}  // namespace vorta3
