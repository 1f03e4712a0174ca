// The program as a user starts it, in this process and off-screen: a new
// profile, the real start-up, and commands through the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QListWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <set>
#include <chrono>
#include <fstream>
#include <thread>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <memory>
#include <functional>
#include <optional>
#include <string>

#include "imagingkit/scanner/device_settings_view.h"
#include "imagingkit/scanner/sane_test_config.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "platform/com/com_registry.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/com/com_runtime.h"
#include "testing/file_size_limit.h"
#include "testing/program_home.h"
#include "testing/tool_run.h"
#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/file_exists.h"
#include "vorta3/app/dialogs/file_exists_view.h"
#include "vorta3/app/dialogs/page_scan_view.h"
#include "vorta3/app/dialogs/pdf_security_dialog.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/dialogs/scan_batch_file_view.h"
#include "vorta3/app/dialogs/select_scanner_view.h"
#include "vorta3/app/edit/edit_test_support.h"
#include "vorta3/app/print/print_commands.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/app/views/main_frame.h"
#include "vorta3/app/views/main_frame_tables.h"
#include "vorta3/app/views/thumbnail_pane.h"
#include "vorta3/app/views/vorta3_startup.h"
#include "vorta3/app/scan/pipeline/scan_session.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pages/output_folder.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pdf/pdf_test_support.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;
using S = CPdfSecurityDialog;

class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<vd::test::ProgramHome>();
    qt_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    program_.reset();
    // The scanner chosen and the catalogue are the process's: a program
    // started next reads its choice from its own profile, as a new process does.
    ScanMaybeUnload();
    GetPxnScanner().ClearRequest();
    GetPxnScanner().SetEnumerator({});
    qt_.reset();
    home_.reset();
  }
  // Starts the program as its main() does, with `args` as its command line.
  void Start(const std::vector<std::string>& args) {
    program_ = std::make_unique<Vorta3Program>();
    int exit_code = -1;
    ASSERT_TRUE(program_->InitInstance(args, exit_code));
    ASSERT_NE(program_->frame(), nullptr);
  }
  fs::path Folder() const { return home_->home(); }
  // SimScanners of scripts of the test's own as the catalogue, the first
  // the profile's choice.
  static void UseSimScanners(const std::vector<std::pair<std::string, std::string>>& scanners) {
    ASSERT_EQ(vd::scanner::RegisterScannerDrivers(), PIX_OK);
    std::vector<PxnEntry> entries;
    for (const auto& [driver, script] : scanners) {
      const std::string name = "DIRURO " + driver + " S-1";
      ASSERT_EQ(vd::scanner::RegisterSimScannerScript(driver, "name \"" + name + "\"\n" + script, nullptr), PIX_OK);
      entries.push_back({name, driver});
    }
    GetPxnScanner().SetEnumerator([entries] { return entries; });
    ASSERT_TRUE(vd::platform::WriteProfileString("General", "SelectPxn", scanners.front().first));
  }
  // Runs `run` and, once a dialog of type View is in front (a scanner list
  // still being made may keep it back a while), does `act` on it; whether
  // one came.
  template <class View>
  static bool Answer(const std::function<void()>& run, const std::function<void(View&)>& act) {
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* view = dynamic_cast<View*>(QApplication::activeModalWidget());
      if (view == nullptr || shown) return;
      shown = true;
      poll.stop();
      act(*view);
    });
    poll.start();
    run();
    poll.stop();
    return shown;
  }
  static intptr_t ScannerTag(uint32_t tag) {
    intptr_t value = -1;
    VorPixTagGetLong(&g_ScannerDriver, tag, 0, &value);
    return value;
  }

  std::unique_ptr<vd::test::ProgramHome> home_;
  int argc_ = 1;
  char name_[24] = "program_start_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<Vorta3Program> program_;
};

// On a new profile the program registers its own PDF engine, so a PDF file
// of its own can be edited at once: a page deleted from the file, and
// security set that another program reads back.
TEST_F(ProgramStartTest, OnANewProfileItsOwnPdfFilesAreEditedAndSecured) {
  const fs::path pdf = Folder() / "three pages.pdf";
  ASSERT_TRUE(pdftest::MakeOwnPdf(pdf, 3, 400, 500, 100));
  ASSERT_FALSE(fs::exists(vd::com::KeyTree::ClassesRoot().store().path())) << "a profile of its own";
  edit_testing::ScriptedBoxes boxes;
  Start({pdf.string()});
  vd::com::CLSID clsid{};
  EXPECT_EQ(vd::com::CLSIDFromProgID(u"Folvex.CPDFDoc", &clsid), vd::com::S_OK);
  ASSERT_EQ(g_PdfAccess.GetCapabilities(), kPdfAllCapabilities) << "the program's own engine";
  ASSERT_EQ(g_PageManager.GetCount(), 3);

  CMainFrame& frame = *program_->frame();
  frame.OnCommand(ID_PAGE_DELETE);
  EXPECT_EQ(g_PageManager.GetCount(), 2);
  EXPECT_EQ(pdftest::PdfinfoPages(pdf), 2) << "the page left the file";

  // The Edit menu offers the PDF security items, as the engine can secure files.
  QAction* security = frame.Action(ID_PDF_SECURITY);
  ASSERT_NE(security, nullptr);
  EXPECT_TRUE(security->isVisible());
  ASSERT_TRUE(security->isEnabled());
  dialog_testing::WhileModal(
      [&] {
        security->trigger();
        return 0;
      },
      [](CVortaDialog& d) {
        dialog_testing::Click(d, S::kOpenCheck);
        d.ControlAs<QLineEdit>(S::kUserEdit)->setText("reader");
        d.ControlAs<QLineEdit>(S::kUserAgainEdit)->setText("reader");
        dialog_testing::Click(d, S::kPermissionCheck);
        d.ControlAs<QLineEdit>(S::kOwnerEdit)->setText("keeper");
        d.ControlAs<QLineEdit>(S::kOwnerAgainEdit)->setText("keeper");
        d.ControlAs<QComboBox>(S::kKeyList)->setCurrentIndex(S::kKey128);
        dialog_testing::Click(d, IDOK);
      });
  const vd::test::ToolRun shown =
      vd::test::RunTool({"qpdf", "--show-encryption", "--password=keeper", pdf.string()});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("R = 3"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("User password = reader"), std::string::npos) << shown.out;
  EXPECT_EQ(pdftest::PdfinfoPages(pdf, "reader"), 2);
}

// SANE's frontend tester chosen as the scanner: its resolution and mode are
// changed in its own settings window (Scan > Scan Settings...), and the page
// Scan > Scan Page brings in has that size and those samples.
TEST_F(ProgramStartTest, TheTesterScannersSettingsShowInTheScannedPage) {
  if (!vd::scanner::testing::UseProjectSaneConfig()) GTEST_SKIP() << "SANE tester backend not available";
  ASSERT_TRUE(vd::platform::WriteProfileString("General", "SelectPxn", std::string("sane:test:0")));
  edit_testing::ScriptedBoxes boxes;
  Start({});
  CMainFrame& frame = *program_->frame();
  // The tester's modes are colour and grey; grey of depth 1 is bilevel.
  const struct {
    const char* mode;
    const char* depth;
    int dpi;
    int samples, bits;
  } cases[] = {{"Color", "8", 100, 3, 8}, {"Gray", "8", 75, 1, 8}, {"Gray", "1", 50, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.depth);
    bool shown = false;
    // The window comes up once the scanner is in hand: looked for until then.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* view = dynamic_cast<vd::scanner::DeviceSettingsView*>(QApplication::activeModalWidget());
      if (view == nullptr) return;
      poll.stop();
      shown = true;
      auto* mode = qobject_cast<QComboBox*>(view->Editor("mode"));
      ASSERT_NE(mode, nullptr);
      mode->setCurrentText(c.mode);
      QCoreApplication::sendPostedEvents();  // the window is built anew for the mode
      auto* depth = qobject_cast<QComboBox*>(view->Editor("depth"));
      ASSERT_NE(depth, nullptr);
      depth->setCurrentText(c.depth);
      QCoreApplication::sendPostedEvents();
      auto* resolution = qobject_cast<QDoubleSpinBox*>(view->Editor("resolution"));
      auto* picture = qobject_cast<QComboBox*>(view->Editor("test-picture"));
      ASSERT_TRUE(resolution && picture);
      resolution->setValue(c.dpi);
      picture->setCurrentText("Color pattern");
      EXPECT_TRUE(view->Message().isEmpty()) << view->Message().toStdString();
      view->accept();
    });
    poll.start();
    frame.OnCommand(ID_SCAN_SETTINGS);
    poll.stop();
    ASSERT_TRUE(shown) << "the scanner's settings window";
    g_PageManager.RemoveAll();
    boxes.shown.clear();
    frame.OnCommand(ID_SCAN_PAGE);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
    ASSERT_EQ(g_PageManager.GetCount(), 1);
    const std::string page = g_PageManager.GetFileName(0);
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", page});
    const auto field = [&](const std::string& key) {
      const auto at = info.out.find(key);
      return at == std::string::npos ? -1 : std::atoi(info.out.c_str() + at + key.size());
    };
    // The tester's page is 80 mm wide.
    EXPECT_NEAR(field("Image Width: "), 80 / 25.4 * c.dpi, 1) << info.out;
    EXPECT_EQ(field("Resolution: "), c.dpi) << info.out;
    EXPECT_EQ(field("Samples/Pixel: "), c.samples) << info.out;
    EXPECT_EQ(field("Bits/Sample: "), c.bits) << info.out;
  }
}

// A page brought in by Scan > Scan Page is an untitled document until it is
// saved: the title names the program alone, never the page's staging file.
TEST_F(ProgramStartTest, AScannedPageIsUntitledInTheTitle) {
  if (!vd::scanner::testing::UseProjectSaneConfig()) GTEST_SKIP() << "SANE tester backend not available";
  ASSERT_TRUE(vd::platform::WriteProfileString("General", "SelectPxn", std::string("sane:test:0")));
  const fs::path tif = Folder() / "kept.tif";
  vd::test::RunToolChecked({"convert", "-size", "40x30", "xc:gray50", "-depth", "8", "-compress", "none", tif.string()});
  edit_testing::ScriptedBoxes boxes;
  Start({tif.string()});
  CMainFrame& frame = *program_->frame();
  ASSERT_NE(frame.windowTitle().toStdString().find("kept.tif"), std::string::npos);
  frame.OnCommand(ID_SCAN_PAGE);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
  ASSERT_EQ(g_PageManager.GetCount(), 1);
  EXPECT_EQ(frame.windowTitle().toStdString(), kAppTitle) << "page file " << g_PageManager.GetFileName(0);
  // Shown again, the page keeps the same title.
  program_->app().GoToPage(1);
  EXPECT_EQ(frame.windowTitle().toStdString(), kAppTitle);
}

// File > Print... to "Print to File (PDF)", the only printer of a machine
// without print queues: the pages go drawn into the file named in the print
// dialog; a file that cannot be written whole (the disk fills up: here a
// file-size limit) is told, and not left looking finished.
TEST_F(ProgramStartTest, PrintingToAFileWritesThePagesOrSaysItCouldNot) {
  const fs::path pdf = Folder() / "three pages.pdf";
  ASSERT_TRUE(pdftest::MakeOwnPdf(pdf, 3, 400, 500, 100));
  edit_testing::ScriptedBoxes boxes;
  Start({pdf.string()});
  ASSERT_EQ(g_PageManager.GetCount(), 3);
  CMainFrame& frame = *program_->frame();
  const fs::path printed = Folder() / "printed.pdf";
  const struct {
    std::string file;
    bool written;
  } cases[] = {{printed.string(), true}, {(Folder() / "cut short.pdf").string(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    boxes.shown.clear();
    bool asked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* front = QApplication::activeModalWidget();
      // Overwrite an existing file: yes.
      if (auto* question = qobject_cast<QMessageBox*>(front)) {
        question->button(QMessageBox::Yes)->click();
        return;
      }
      auto* dialog = qobject_cast<QPrintDialog*>(front);
      if (dialog == nullptr || asked) return;
      asked = true;
      for (QComboBox* printers : dialog->findChildren<QComboBox*>()) {
        const int file = printers->findText("Print to File (PDF)");
        if (file >= 0) printers->setCurrentIndex(file);
      }
      auto* name = dialog->findChild<QLineEdit*>("filename");
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(c.file));
      dialog->accept();
    });
    poll.start();
    {
      std::optional<vd::test::FileSizeLimit> limit;
      if (!c.written) {
        SetAppLogLevel(0);  // the debug log would reach the limit first
        limit.emplace(4096);
      }
      frame.OnCommand(ID_FILE_PRINT);
    }
    poll.stop();
    ASSERT_TRUE(asked) << "the print dialog";
    if (!c.written) {
      EXPECT_EQ(boxes.shown, std::vector<std::string>{GetLocalize().GetMessageText(870)});
      EXPECT_FALSE(fs::exists(c.file)) << "no file that looks finished";
      continue;
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
    EXPECT_EQ(pdftest::PdfinfoPages(printed), 3);
    // The first sheet drawn: the page's marks are on it.
    const std::string drawn =
        vd::test::RunTool({"pdftoppm", "-f", "1", "-l", "1", "-r", "20", "-gray", printed.string()}).out;
    const std::size_t header = drawn.find("255\n");
    ASSERT_NE(header, std::string::npos);
    const std::string_view pixels = std::string_view(drawn).substr(header + 4);
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](char v) { return static_cast<uint8_t>(v) < 128; }))
        << "the sheet is blank";
  }
}

// Scan > Scan Batch... into a folder that cannot take the files: a missing
// folder, a disk mounted read-only and a disk that fills up part-way each
// give one box that says what is wrong, naming the folder or the file. The
// two disks are small tmpfs mounts of this test's own.
TEST_F(ProgramStartTest, ABatchIntoAFolderThatCannotTakeItSaysWhy) {
  ASSERT_EQ(vd::scanner::RegisterScannerDrivers(), PIX_OK);
  ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMDISK", "name \"DIRURO SimDisk S-1\"\n", nullptr), PIX_OK);
  GetPxnScanner().SetEnumerator([] { return std::vector<PxnEntry>{{"DIRURO SimDisk S-1", "SIMDISK"}}; });
  ASSERT_TRUE(vd::platform::WriteProfileString("General", "SelectPxn", std::string("SIMDISK")));
  ASSERT_TRUE(vd::platform::WriteProfileInt("General", "MultiPage", 1));
  ASSERT_TRUE(vd::platform::WriteProfileInt("General", "ScanContinue", 0));
  edit_testing::ScriptedBoxes boxes;
  Start({});
  CMainFrame& frame = *program_->frame();
  // The disks: mounted for this thread only, which runs the batch.
  const fs::path readOnly = Folder() / "read-only", small = Folder() / "small";
  fs::create_directories(readOnly);
  fs::create_directories(small);
  const bool disks = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                     ::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=256k") == 0 &&
                     ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") == 0;
  const struct {
    fs::path target;
    FolderTrouble trouble;
    fs::path named;
  } cases[] = {{Folder() / "gone" / "scan.tif", FolderTrouble::kMissing, Folder() / "gone"},
               {readOnly / "scan.tif", FolderTrouble::kReadOnly, readOnly},
               {small / "scan.tif", FolderTrouble::kFull, small / "scan.tif"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.string());
    // The missing folder comes first and is always tried.
    if (c.trouble != FolderTrouble::kMissing && !disks) GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMDISK", "name \"DIRURO SimDisk S-1\"\nsheets 12 kind=grey\n",
                                                    nullptr),
              PIX_OK);
    ScanMaybeUnload();
    // Grey pages of 8 bits, as the scanner's settings would give them.
    ASSERT_EQ(ScanMaybeLoad(), 0);
    ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, 8), 0);
    boxes.shown.clear();
    bool asked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* view = dynamic_cast<CScanBatchFileView*>(QApplication::activeModalWidget());
      if (view == nullptr || asked) return;
      asked = true;
      // Typed into the file name box, as a user does.
      auto* name = view->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      // The TIFF type chosen from the list, as a user does.
      const QString tiff = CScanBatchFileView::Filters().front();
      view->selectNameFilter(tiff);
      emit view->filterSelected(tiff);
      name->setText(QString::fromStdString(c.target.string()));
      static_cast<QDialog*>(view)->accept();
    });
    poll.start();
    frame.OnCommand(ID_SCAN_BATCH);
    poll.stop();
    ASSERT_TRUE(asked) << "the batch dialog";
    EXPECT_EQ(boxes.shown, std::vector<std::string>{FolderTroubleMessage(c.trouble, c.named.string())});
  }
  if (disks) {
    ::umount(readOnly.c_str());
    ::umount(small.c_str());
  }
}

// A PDF file another program wrote is refused by design: the message says
// that the program opens the PDF files it wrote itself, and names the file.
TEST_F(ProgramStartTest, APdfFileOfAnotherProgramIsRefusedWithTheReason) {
  const fs::path foreign = Folder() / "other.pdf";
  pdftest::MakeInfoPdf(foreign, "cairo 1.16.0", "cairo 1.16.0");
  edit_testing::ScriptedBoxes boxes;
  Start({});
  ASSERT_EQ(g_PdfAccess.GetCapabilities(), kPdfAllCapabilities);
  program_->app().AddFilesToPageList({foreign.string()});
  EXPECT_EQ(g_PageManager.GetCount(), 0);
  // One box, naming the file and the reason.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].find("opens only the PDF files it wrote itself"), std::string::npos) << boxes.shown[0];
  EXPECT_NE(boxes.shown[0].find(foreign.string()), std::string::npos) << boxes.shown[0];
}

// File > Open as the user meets it: the open document stays when the dialog
// is cancelled, and a PDF file of another program is told once, by its
// reason, with no second box that its page could not be loaded.
TEST_F(ProgramStartTest, FileOpenKeepsTheDocumentOnCancelAndTellsARefusalOnce) {
  const fs::path tif = Folder() / "kept.tif", foreign = Folder() / "other.pdf";
  vd::test::RunToolChecked({"convert", "-size", "40x30", "xc:gray50", "-depth", "8", "-compress", "none", tif.string()});
  pdftest::MakeInfoPdf(foreign, "cairo 1.16.0", "cairo 1.16.0");
  edit_testing::ScriptedBoxes boxes;
  Start({tif.string()});
  CMainFrame& frame = *program_->frame();
  const QString title = frame.windowTitle();
  ASSERT_EQ(g_PageManager.GetCount(), 1);
  // The open dialog, answered by `answer` once it is in front.
  const auto open = [&](const std::function<void(QFileDialog&)>& answer) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      answer(*dialog);
    });
    frame.OnCommand(ID_FILE_OPEN);
  };
  open([](QFileDialog& d) { d.reject(); });
  EXPECT_EQ(g_PageManager.GetCount(), 1) << "a cancelled dialog leaves the document open";
  EXPECT_EQ(frame.windowTitle(), title);

  boxes.shown.clear();
  open([&](QFileDialog& d) {
    d.selectFile(QString::fromStdString(foreign.string()));
    QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);  // Open pressed
  });
  EXPECT_EQ(g_PageManager.GetCount(), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].find("opens only the PDF files it wrote itself"), std::string::npos) << boxes.shown[0];
  EXPECT_NE(boxes.shown[0].find(foreign.string()), std::string::npos) << boxes.shown[0];
  const std::string notLoaded = GetLocalize().GetMessageText(65);
  for (const std::string& text : boxes.shown) EXPECT_EQ(text.find(notLoaded), std::string::npos) << text;
}

// A copy of one of the program's own PDF files that was damaged (one page
// object overwritten, or the file cut short) opens with the pages that can
// still be read, and the user is told the file is damaged, by its name.
TEST_F(ProgramStartTest, ADamagedPdfOfItsOwnIsNamedAsDamaged) {
  const fs::path whole = Folder() / "nine pages.pdf";
  ASSERT_TRUE(pdftest::MakeOwnPdf(whole, 9, 400, 500, 100));
  const std::string bytes = vd::test::ReadFile(whole);
  // The fourth page object: the first "/Type /Page" after three others.
  std::size_t page = 0;
  for (int i = 0; i < 4; ++i) {
    page = bytes.find("/Type /Page", page + 1);
    while (page != std::string::npos && bytes.compare(page, 12, "/Type /Pages") == 0) page = bytes.find("/Type /Page", page + 1);
    ASSERT_NE(page, std::string::npos);
  }
  const std::size_t object = bytes.rfind(" obj", page);
  ASSERT_NE(object, std::string::npos);
  std::string overwritten = bytes;
  overwritten.replace(object, 4, " xxx");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"one page object overwritten", overwritten}, {"cut short", bytes.substr(0, bytes.size() * 2 / 3)}};
  edit_testing::ScriptedBoxes boxes;
  Start({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path damaged = Folder() / (std::string(c.name) + ".pdf");
    vd::test::WriteFile(damaged, c.bytes);
    g_PageManager.RemoveAll();
    boxes.shown.clear();
    program_->app().AddFilesToPageList({damaged.string()});
    const int listed = g_PageManager.GetCount();
    EXPECT_GT(listed, 0) << "the pages that can be read are listed";
    EXPECT_LT(listed, 9);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{damaged.string() + "\n" + GetLocalize().GetMessageText(878)});
    // Told once: a page edit counts the pages again without a word.
    boxes.shown.clear();
    EXPECT_EQ(g_PdfAccess.GetPageCount(damaged.string()), listed);
    EXPECT_TRUE(boxes.shown.empty());
  }
  // A whole file says nothing.
  g_PageManager.RemoveAll();
  boxes.shown.clear();
  program_->app().AddFilesToPageList({whole.string()});
  EXPECT_EQ(g_PageManager.GetCount(), 9);
  EXPECT_TRUE(boxes.shown.empty());
}

// A copy of one of the program's own PDF files cut short before its
// cross-reference table (which the engine does not rebuild) gives no page:
// the user is told the file is damaged and could not be opened, by its name,
// in one box that speaks of no page shown.
TEST_F(ProgramStartTest, AnOwnPdfCutBeforeItsCrossReferencesIsToldAsDamaged) {
  const fs::path whole = Folder() / "one page.pdf";
  ASSERT_TRUE(pdftest::MakeOwnPdf(whole, 1, 400, 500, 100));
  const std::string bytes = vd::test::ReadFile(whole);
  edit_testing::ScriptedBoxes boxes;
  Start({});
  for (const int percent : {60, 99}) {
    SCOPED_TRACE(percent);
    const fs::path cut = Folder() / ("cut at " + std::to_string(percent) + ".pdf");
    vd::test::WriteFile(cut, bytes.substr(0, bytes.size() * static_cast<std::size_t>(percent) / 100));
    g_PageManager.RemoveAll();
    boxes.shown.clear();
    program_->app().AddFilesToPageList({cut.string()});
    EXPECT_EQ(g_PageManager.GetCount(), 0);
    const std::string told = GetLocalize().GetMessageText(879);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{cut.string() + "\n" + told});
    EXPECT_NE(told.find("damaged"), std::string::npos) << told;
    EXPECT_EQ(told.find("shown"), std::string::npos) << told;
  }
}

// The program's own start loads the PDF writer plug-in and starts the PDF
// engine; its own end unloads the plug-in, frees the OCR text and shuts the
// engine down.
// On a new profile no scanner is chosen yet: a command that needs one asks
// for it with the scanner-choice dialog; cancelled, nothing is loaded.
TEST_F(ProgramStartTest, ACommandThatNeedsAScannerFirstAsksWhichOne) {
  edit_testing::ScriptedBoxes boxes;
  Start({});
  CMainFrame& frame = *program_->frame();
  for (const int command : {ID_SCAN_SETTINGS, ID_DATALOG_SETTINGS, ID_SCAN_PAGE}) {
    SCOPED_TRACE(command);
    bool asked = false;
    // Looked for until it is in front (the scanner list may be in the making).
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* choice = dynamic_cast<CSelectScannerView*>(QApplication::activeModalWidget());
      if (choice == nullptr) return;
      poll.stop();
      asked = true;
      choice->reject();
    });
    poll.start();
    frame.OnCommand(command);
    poll.stop();
    EXPECT_TRUE(asked) << "the scanner-choice dialog";
    EXPECT_STREQ(GetPxnScanner().GetLoadedPxn(), "");
    EXPECT_EQ(g_PageManager.GetCount(), 0);
  }
}

// A file named relative to the folder the program was started in is listed
// by its whole name, the name Save As and the edit commands compare with the
// names their dialogs give: saved over, its edits count as kept.
TEST_F(ProgramStartTest, AFileNamedRelativeToTheStartFolderIsListedWhole) {
  edit_testing::ScriptedBoxes boxes;
  fs::create_directories(Folder() / "in");
  vd::test::RunToolChecked({"convert", "-size", "40x30", "xc:white", "-monochrome", (Folder() / "in" / "a.tif").string()});
  {
    // The process's working folder is as a new process finds it afterwards.
    struct StartFolder {
      const fs::path before = fs::current_path();
      explicit StartFolder(const fs::path& folder) { fs::current_path(folder); }
      ~StartFolder() { fs::current_path(before); }
    } in(Folder());
    Start({"in/a.tif"});
  }
  ASSERT_EQ(g_PageManager.GetCount(), 1);
  EXPECT_EQ(std::string(g_PageManager.GetFileName(0)), (Folder() / "in" / "a.tif").string());
}

TEST_F(ProgramStartTest, StartAndEndTakeAndGiveBackTheKitsOwnParts) {
  edit_testing::ScriptedBoxes boxes;
  ASSERT_FALSE(IsLumbraModuleLoaded());
  Start({});
  EXPECT_TRUE(IsLumbraModuleLoaded()) << "the PDF writer plug-in is loaded at start";
  EXPECT_GT(vd::com::CoInitializeCount(), 0);
  program_.reset();
  EXPECT_FALSE(IsLumbraModuleLoaded()) << "and unloaded at the end";
  EXPECT_EQ(vd::com::CoInitializeCount(), 0) << "the PDF engine is shut down";
  EXPECT_EQ(GetOcrText(), nullptr);
}

// On a new profile the program registers itself where the manual launcher
// looks, so Help opens the manual beside the program with no step of the
// user's.
TEST_F(ProgramStartTest, OnANewProfileTheManualLauncherFindsTheProgram) {
  edit_testing::ScriptedBoxes boxes;
  const fs::path store = Folder() / "config" / "App Paths.conf";
  ASSERT_FALSE(fs::exists(store));
  Start({});
  const auto registered = vd::platform::Profile(store).GetString("Vorta3", "@");
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(*registered, vd::platform::ProgramPath().string());

  // The launcher itself, with a recording desktop opener and no machine-wide
  // registration at all.
  const fs::path bin = Folder() / "bin", record = Folder() / "opened.txt", machine = Folder() / "machine";
  fs::create_directories(bin);
  fs::create_directories(machine);
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const vd::test::ToolRun run = vd::test::RunTool(
      {"env", "-u", "LC_ALL", "-u", "LC_MESSAGES", "PATH=" + bin.string() + ":/usr/bin:/bin",
       "VORTADESK_MACHINE_HOME=" + machine.string(), "LANG=en_US.UTF-8",
       (fs::path(VD_BINARY_DIR) / "bin" / "Helpshow").string(), "Guide.pdf"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(record);
  std::string opened;
  std::getline(in, opened);
  EXPECT_EQ(opened, (vd::platform::ProgramFolder() / "GuideE.pdf").string());
}

// Scanning into the open file asks first where the pages go: the add-pages
// dialog's choice (in front of the current page) is where they land, and
// the replace-pages dialog, reached from the thumbnail strip, scans nothing
// when cancelled.
TEST_F(ProgramStartTest, ScanningIntoTheOpenFileAsksWhereThePagesGo) {
  UseSimScanners({{"SIMFILE", "sheets 2 kind=bw\n"}});
  ASSERT_TRUE(vd::platform::WriteProfileInt("General", "ScanContinue", 0));
  ASSERT_TRUE(vd::platform::WriteProfileInt("General", "AddPage", 2));
  std::vector<std::string> tiffcp{"tiffcp"};
  for (int i = 0; i < 3; ++i) {
    const std::string piece = (Folder() / ("p" + std::to_string(i) + ".tif")).string();
    vd::test::RunToolChecked({"convert", "-size", std::to_string(41 + i) + "x30", "xc:white", "-monochrome", piece});
    tiffcp.push_back(piece);
  }
  const fs::path file = Folder() / "doc.tif";
  tiffcp.push_back(file.string());
  vd::test::RunToolChecked(tiffcp);
  edit_testing::ScriptedBoxes boxes;
  Start({file.string()});
  CMainFrame& frame = *program_->frame();
  frame.OnCommand(ID_NEXT_PAGE);
  ASSERT_EQ(program_->app().GetCurrentPageIndex(), 1);
  const auto widths = [&] {
    std::vector<int> out;
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", file.string()});
    const std::string key = "Image Width: ";
    for (auto at = info.out.find(key); at != std::string::npos; at = info.out.find(key, at + 1)) {
      const int w = std::atoi(info.out.c_str() + at + key.size());
      out.push_back(w > 1000 ? 0 : w);  // 0: a scanned page
    }
    return out;
  };
  EXPECT_TRUE(Answer<CAddPageView>([&] { frame.OnCommand(ID_APPEND_PAGE); },
                                   [](CAddPageView& dialog) {
                                     dialog_testing::Click(dialog, CAddPageDialog::kPositionRadios[0]);
                                     dialog_testing::Click(dialog, CScanPageOptions::kOkButton);
                                   }))
      << "the add-pages dialog";
  EXPECT_EQ(widths(), (std::vector<int>{41, 0, 0, 42, 43}));
  EXPECT_EQ(g_PageManager.GetCount(), 5);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();

  const std::string before = vd::test::ReadFile(file);
  frame.ShowThumbnailBar();
  frame.ThumbnailPane()->SelectItem(0);
  ASSERT_TRUE(frame.IsCommandEnabled(kCommandReplacePagesByScan));
  EXPECT_TRUE(Answer<CReplacePageView>([&] { frame.OnCommand(kCommandReplacePagesByScan); },
                                       [](CReplacePageView& dialog) {
                                         dialog_testing::Click(dialog, CScanPageOptions::kCancelButton);
                                       }))
      << "the replace-pages dialog";
  EXPECT_EQ(vd::test::ReadFile(file), before);
  EXPECT_EQ(g_PageManager.GetCount(), 5);
}

// More page windows than before are warned about, at start for the stored
// layout and when a layout command adds windows, until the user ticks not
// to be warned again; the special scanner's name is read at start too.
TEST_F(ProgramStartTest, MorePageWindowsAreWarnedAboutUntilTheUserSaysNoMore) {
  ASSERT_TRUE(vd::platform::WriteProfileInt("General", "MViews", 2));
  ASSERT_TRUE(vd::platform::WriteProfileInt("General", "NViews", 2));
  ASSERT_TRUE(vd::platform::WriteProfileString("General", "SpecialScanner", std::string("Diruro Sorter S-9")));
  edit_testing::ScriptedBoxes boxes;
  EXPECT_TRUE(Answer<CWarningView>([&] { Start({}); },
                                   [](CWarningView& dialog) { dialog_testing::Click(dialog, IDOK); }))
      << "the warning at start";
  ASSERT_NE(program_, nullptr);
  CMainFrame& frame = *program_->frame();
  EXPECT_EQ(frame.PageWindowCount(), 4);
  EXPECT_STREQ(GetPxnScanner().GetSpecialScanner(), "DIRURO SORTER S-9");
  const struct {
    int command;
    bool warned;
    bool noMore;  // the user ticks not to be warned again
  } steps[] = {{ID_VIEW_ONE, false, false},  {ID_VIEW_TWO, true, false}, {ID_VIEW_FOUR, true, false},
               {ID_VIEW_TWO, false, false},  {ID_VIEW_ONE, false, false}, {ID_VIEW_FOUR, true, true},
               {ID_VIEW_ONE, false, false},  {ID_VIEW_FOUR, false, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    EXPECT_EQ(Answer<CWarningView>([&] { frame.OnCommand(step.command); },
                                   [&](CWarningView& dialog) {
                                     if (step.noMore) dialog_testing::Click(dialog, CWarningDialog::kStopCheck);
                                     dialog_testing::Click(dialog, IDOK);
                                   }),
              step.warned);
  }
  EXPECT_EQ(vd::platform::GetProfileInt("General", "KEIKOKU", 0), 1);
}

// Every scanner load tells the main window whether the scanner reads
// barcodes: without a reader the barcode data log is switched off.
TEST_F(ProgramStartTest, AScannerWithoutABarcodeReaderSwitchesTheBarcodeLogOff) {
  if (!vd::scanner::testing::UseProjectSaneConfig()) GTEST_SKIP() << "SANE tester backend not available";
  ASSERT_TRUE(vd::platform::WriteProfileInt("General", "BarcodeLogFileEnable", 1));
  ASSERT_TRUE(vd::platform::WriteProfileString("General", "BarcodeLogFilePath", (Folder() / "barcodes.csv").string()));
  edit_testing::ScriptedBoxes boxes;
  Start({});
  CMainFrame& frame = *program_->frame();
  const CDataLogFile& log = program_->session()->m_Barcode;
  ASSERT_EQ(log.GetEnable(), 1) << "as the profile says";
  GetPxnScanner().WaitForEnumeration();
  frame.OnSetScanner("SimScanner");  // reads barcodes
  ASSERT_STREQ(GetPxnScanner().GetLoadedPxn(), "SimScanner");
  EXPECT_EQ(log.GetEnable(), 1);
  frame.OnSetScanner("sane:test:0");  // reads none
  ASSERT_STREQ(GetPxnScanner().GetLoadedPxn(), "sane:test:0");
  EXPECT_EQ(log.GetEnable(), 0);
}

// Another scanner asked for by a second start while the scanner's own
// dialog is open is passed over: the dialog's settings reach the scanner
// that showed it, and that scanner stays.
TEST_F(ProgramStartTest, AnotherScannerAskedForWhileTheScannersDialogIsOpenIsPassedOver) {
  UseSimScanners({{"SIMHERE", ""}, {"SIMTHERE", ""}});
  edit_testing::ScriptedBoxes boxes;
  Start({});
  CMainFrame& frame = *program_->frame();
  EXPECT_TRUE(Answer<vd::scanner::DeviceSettingsView>(
      [&] { frame.OnCommand(ID_SCAN_SETTINGS); },
      [&](vd::scanner::DeviceSettingsView& view) {
        frame.OnSetScanner("SIMTHERE");
        auto* resolution = qobject_cast<QComboBox*>(view.Editor("resolution"));
        ASSERT_NE(resolution, nullptr);
        resolution->setCurrentText("150");
        view.accept();
      }));
  EXPECT_STREQ(GetPxnScanner().GetLoadedPxn(), "SIMHERE");
  EXPECT_STREQ(GetPxnScanner().GetReqPxn(), "SIMHERE");
  EXPECT_EQ(ScannerTag(TAG_XRESOLUTION), 150);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
}

// Settings made for a scanner in Select Scanner > Driver Settings are the
// ones it scans with once chosen, also while another scanner named on the
// command line is still waiting for the scanner list: that one is current
// then, and its settings stay its own.
TEST_F(ProgramStartTest, DriverSettingsMadeInSelectScannerAreTheChosenScannersNext) {
  UseSimScanners({{"SIMFIRST", ""}, {"SIMCHOSEN", ""}});
  edit_testing::ScriptedBoxes boxes;
  Start({"/ISISDriverName:SIMFIRST"});
  CMainFrame& frame = *program_->frame();
  EXPECT_TRUE(Answer<CSelectScannerView>(
      [&] { frame.OnCommand(ID_SELECT_SCANNER); },
      [&](CSelectScannerView& select) {
        // The window goes on while the user looks at the list.
        for (int i = 0; i < 20; ++i) {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
          QThread::msleep(10);
        }
        auto* list = select.ControlAs<QListWidget>(CSelectScannerDialog::kList);
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems("DIRURO SIMCHOSEN S-1", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.front());
        EXPECT_TRUE(Answer<vd::scanner::DeviceSettingsView>(
            [&] { dialog_testing::Click(select, CSelectScannerDialog::kSettingsButton); },
            [](vd::scanner::DeviceSettingsView& view) {
              auto* mode = qobject_cast<QComboBox*>(view.Editor("mode"));
              ASSERT_NE(mode, nullptr);
              mode->setCurrentText("Colour");
              QCoreApplication::sendPostedEvents();  // the window is built anew for the mode
              auto* resolution = qobject_cast<QComboBox*>(view.Editor("resolution"));
              auto* path = qobject_cast<QComboBox*>(view.Editor("scan-type"));
              ASSERT_TRUE(resolution && path);
              resolution->setCurrentText("150");
              path->setCurrentText("Duplex");
              view.accept();
            }))
            << "the driver's settings";
        dialog_testing::Click(select, IDOK);
      }))
      << "Select Scanner";
  ASSERT_STREQ(GetPxnScanner().GetLoadedPxn(), "SIMCHOSEN");
  EXPECT_EQ(ScannerTag(TAG_SAMPLESPERPIXEL), 3);
  EXPECT_EQ(ScannerTag(TAG_XRESOLUTION), 150);
  EXPECT_EQ(ScannerTag(TAG_SCANTYPE), PIX_SCANTYPE_DUPLEX);
  // Scan Settings shows them.
  EXPECT_TRUE(Answer<vd::scanner::DeviceSettingsView>([&] { frame.OnCommand(ID_SCAN_SETTINGS); },
                                                      [](vd::scanner::DeviceSettingsView& view) {
                                                        auto* mode = qobject_cast<QComboBox*>(view.Editor("mode"));
                                                        ASSERT_NE(mode, nullptr);
                                                        EXPECT_EQ(mode->currentText().toStdString(), "Colour");
                                                        view.reject();
                                                      }));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
}

// A run killed during a batch left its staging files beside the user's;
// the next start removes them, and never those of a copy still running.
TEST_F(ProgramStartTest, TheNextStartRemovesWhatAKilledRunLeft) {
  edit_testing::ScriptedBoxes boxes;
  const fs::path killed = Folder() / "killed", going = Folder() / "going";
  fs::create_directories(killed);
  fs::create_directories(going);
  const std::string standin = (fs::path(VD_BINARY_DIR) / "bin" / "staging_standin").string();
  ASSERT_EQ(vd::test::RunTool({standin, killed.string(), "die"}).exit_code, 128 + SIGKILL);
  // A copy that goes on running while this one starts.
  std::thread running([&] { vd::test::RunTool({standin, going.string(), "wait"}); });
  while (!fs::exists(going / "wait.ready")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto names = [](const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  };
  const std::set<std::string> held = names(going);
  ASSERT_EQ(names(killed).size(), 4u);
  Start({});
  EXPECT_EQ(names(killed), std::set<std::string>{"die.ready"});
  EXPECT_EQ(names(going), held);
  std::ofstream(going / "end") << "";
  running.join();
}

// Every text of the menus, tool tips, status prompts and dialog templates is
// a line of the shipped language file, so none reads as the placeholder.
TEST_F(ProgramStartTest, EveryMenuCommandAndDialogTextIsInTheShippedFile) {
  edit_testing::ScriptedBoxes boxes;
  Start({});
  const std::string placeholder = kLocalizeFallback;
  const auto defined = [&](int id) { return GetLocalize().GetMessageText(id) != placeholder; };
  for (const MenuPopup& popup : MainMenu()) {
    EXPECT_TRUE(defined(popup.title)) << "menu " << popup.title;
    for (const MenuItem& item : popup.items) {
      if (item.text > 0) {
        EXPECT_TRUE(defined(item.text)) << "menu item " << item.text;
      }
    }
  }
  for (const auto table : {ToolTips(), StatusPrompts()})
    for (const CommandText& c : table) EXPECT_TRUE(defined(c.text)) << "command " << c.command << " text " << c.text;
  // What the window shows.
  QList<QAction*> actions = program_->frame()->menuBar()->actions();
  for (qsizetype i = 0; i < actions.size(); ++i) {
    EXPECT_FALSE(actions[i]->text().contains(QString::fromStdString(placeholder))) << i;
    if (QMenu* menu = actions[i]->menu()) actions.append(menu->actions());
  }
  // Every dialog template, built as the dialogs build it.
  int templates = 0;
  for (int number = 100; number < 400; ++number) {
    CVortaDialog dialog(number);
    if (!dialog.HasTemplate()) continue;
    ++templates;
    QStringList texts{dialog.windowTitle()};
    for (QLabel* w : dialog.findChildren<QLabel*>()) texts << w->text();
    for (QAbstractButton* w : dialog.findChildren<QAbstractButton*>()) texts << w->text();
    for (QGroupBox* w : dialog.findChildren<QGroupBox*>()) texts << w->title();
    for (const QString& t : texts)
      EXPECT_FALSE(t.contains(QString::fromStdString(placeholder))) << "template " << number;
  }
  EXPECT_GT(templates, 0) << "the templates were found";
}

}  // namespace
}  // namespace vorta3
