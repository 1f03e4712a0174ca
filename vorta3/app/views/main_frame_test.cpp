// The main frame driven off-screen: files from the command line, navigation
// through the page windows, zoom, the refusals while a scan runs, and the
// page area's pixels against the kit's own painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <functional>
#include <map>
#include <set>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <future>
#include <thread>
#include <sys/mount.h>
#include <unistd.h>
#include <string>

#include "imagingkit/pixm_paint.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "platform/profile.h"
#include "testing/files.h"
#include "testing/small_disk.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_test_support.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/commands/scan_commands.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/pdf/pagelift_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/app/views/thumbnail_model.h"
#include "vorta3/app/views/thumbnail_pane.h"
#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/app/shell/page_zoom.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/app/views/child_frame.h"
#include "vorta3/app/views/help_commands.h"
#include "vorta3/app/views/main_frame.h"
#include "vorta3/app/views/page_painter.h"
#include "vorta3/app/views/splash_window.h"
#include "vorta3/app/views/views_test_support.h"
#include "vorta3/app/views/window_test_support.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/kit/kit_test_env.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pages/output_folder.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/settings/datalog/data_log_file.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace fs = std::filesystem;
using namespace vorta3;
using vorta3::views_testing::Fixtures;

namespace {

class MainFrameTest : public vorta3::views_testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    frame_ = std::make_unique<CMainFrame>(app_);
    frame_->resize(1000, 800);
    frame_->show();
  }
  void TearDown() override {
    frame_.reset();
    WindowTest::TearDown();
  }
  void Open(std::vector<std::string> files, int rows = 1, int columns = 1) {
    app_.m_nRows = rows;
    app_.m_nColumns = columns;
    app_.m_nWindows = rows * columns;
    frame_->SetPageWindowLayout(rows, columns);
    QApplication::processEvents();
    app_.m_arrFiles = std::move(files);
    app_.OpenCommandLineFiles();
    QApplication::processEvents();
  }
  std::string Title() const { return frame_->windowTitle().toStdString(); }
  std::string Shown(int window) const { return frame_->PageWindow(window)->document().reference(); }

  CVorta3App app_;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace

TEST_F(MainFrameTest, CommandLineFilesAreListedInOrder) {
  const std::string tif = (Fixtures() / "three.tif").string(), jpg = (Fixtures() / "photo.jpg").string();
  // A PDF written by the program's PDF writer plug-in, read through the page reader.
  ASSERT_EQ(LoadLumbraModule(), PIX_OK);
  const std::string pdf = (Fixtures() / ("scan-" + std::to_string(::getpid()) + ".pdf")).string();
  {
    PIXM_PAGE page = nullptr;
    ASSERT_EQ(GetPixmPagefromFile(jpg, page), 0);
    ASSERT_EQ(SetPixmPagetoFile(pdf, "", page, 0, 0), 0);
    VorPixmPageFree(page);
  }
  UnloadLumbraModule();
  views_testing::PageliftPdf reader;
  app_.SetPdfAccess(&reader);
  pagefiles::SetPdfPageImageReader(&reader);

  Open({tif, jpg, pdf, (Fixtures() / "missing.tif").string()});
  ASSERT_EQ(g_PageManager.GetCount(), 5);
  EXPECT_STREQ(g_PageManager.GetFileName(0), (tif + "(1)").c_str());
  EXPECT_STREQ(g_PageManager.GetFileName(2), (tif + "(3)").c_str());
  EXPECT_STREQ(g_PageManager.GetFileName(3), jpg.c_str());
  EXPECT_STREQ(g_PageManager.GetFileName(4), pdf.c_str());
  EXPECT_EQ(Title(), tif + "(1) - Vortadesk 3.0");
  EXPECT_EQ(app_.m_nPageCount, 5);
  EXPECT_EQ(app_.m_nPdfFiles, 1);
  EXPECT_TRUE(port_.shown.empty()) << "files without pages are skipped silently at start";

  // The PDF page shows like any other.
  app_.GoToPage(5);
  EXPECT_EQ(Shown(0), pdf);
  EXPECT_NE(frame_->PageWindow(0)->document().page(), nullptr);
  pagefiles::SetPdfPageImageReader(nullptr);
  app_.SetPdfAccess(nullptr);
}

TEST_F(MainFrameTest, FourWindowsElevenPages) {
  const std::string eleven = (Fixtures() / "eleven.tif").string();
  Open({eleven}, 2, 2);
  ASSERT_EQ(g_PageManager.GetCount(), 11);
  EXPECT_EQ(frame_->PageWindowCount(), 4);
  EXPECT_TRUE(frame_->IsCommandEnabled(ID_NEXT_PAGE));
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_FIRST_PAGE));

  frame_->OnCommand(ID_LAST_PAGE);
  EXPECT_EQ(app_.m_nFirstPage, 8);
  EXPECT_EQ(frame_->GetActiveWindowIndex(), 2);
  EXPECT_EQ(Shown(2), eleven + "(11)");
  EXPECT_EQ(Shown(3), "") << "the fourth window stays empty";
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_NEXT_PAGE));
  EXPECT_EQ(Title(), eleven + "(11) - Vortadesk 3.0");

  // Four windows to one keeps the current page.
  frame_->OnCommand(ID_VIEW_ONE);
  EXPECT_EQ(frame_->PageWindowCount(), 1);
  EXPECT_EQ(Shown(0), eleven + "(11)");
  frame_->OnCommand(ID_VIEW_FOUR);
  EXPECT_EQ(frame_->PageWindowCount(), 4);
  EXPECT_EQ(Shown(0), eleven + "(9)");

  frame_->OnCommand(ID_FIRST_PAGE);
  EXPECT_EQ(app_.m_nFirstPage, 0);
  EXPECT_EQ(Shown(0), eleven + "(1)");
  frame_->OnCommand(ID_NEXT_PAGE);
  EXPECT_EQ(Shown(0), eleven + "(5)");
  frame_->OnCommand(ID_PREV_PAGE);
  EXPECT_EQ(Shown(0), eleven + "(1)");

  // Go to page 0 and past the end: text 132 with the count, then page 1 or the last.
  const std::string told = GetLocalize().FormatMessageText(132, {11});
  for (const auto& [page, group, window] : {std::tuple{0, 0, 0}, std::tuple{99, 8, 2}}) {
    port_.shown.clear();
    app_.GoToPage(page);
    ASSERT_EQ(port_.shown.size(), 1u);
    EXPECT_EQ(port_.shown[0], told);
    EXPECT_EQ(app_.m_nFirstPage, group);
    EXPECT_EQ(frame_->GetActiveWindowIndex(), window);
  }
}

TEST_F(MainFrameTest, ZoomStepsStopAtTheLimits) {
  EXPECT_EQ(StepZoom({12, 100}, false), static_cast<int>(PixmRatio(1, 10, 1)));
  EXPECT_EQ(StepZoom({350, 100}, true), static_cast<int>(PixmRatio(4, 1, 1)));
  EXPECT_EQ(StepZoom({1, 1}, true), static_cast<int>(PixmRatio(5, 4, 1)));

  Open({(Fixtures() / "photo.jpg").string()});
  CVorta3View* view = frame_->PageWindow(0)->view();
  for (int i = 0; i < 30; ++i) view->OnCommand(ID_ZOOM_IN);
  EXPECT_EQ(view->GetMagnification(), 400);
  EXPECT_FALSE(view->IsCommandEnabled(ID_ZOOM_IN));
  for (int i = 0; i < 40; ++i) view->OnCommand(ID_ZOOM_OUT);
  EXPECT_EQ(view->GetMagnification(), 10);
  EXPECT_EQ(g_PageManager.GetInt(0, kTagZoom), static_cast<int>(PixmRatio(1, 10, 1)));
}

TEST_F(MainFrameTest, WhileScanningCloseAndDropsAreRefused) {
  Open({(Fixtures() / "photo.jpg").string()});
  app_.m_nScanState = 1;
  EXPECT_FALSE(frame_->close());
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0], GetLocalize().GetMessageText(287));
  EXPECT_TRUE(frame_->isVisible());

  EXPECT_FALSE(app_.AddFilesToPageList({(Fixtures() / "three.tif").string()}));
  frame_->OnOpenFiles({(Fixtures() / "three.tif").string()});
  EXPECT_EQ(g_PageManager.GetCount(), 1);
  app_.m_nScanState = 0;
  frame_->OnOpenFiles({(Fixtures() / "three.tif").string()});
  EXPECT_EQ(g_PageManager.GetCount(), 4);
  EXPECT_EQ(Shown(0), (Fixtures() / "photo.jpg").string()) << "the current page stays shown";
}

// Each letter underlined in a menu leads to one item only: Alt+S, T was
// both Scan Settings and Stop, Alt+V, W both Fit Width and Windows.
TEST_F(MainFrameTest, NoTwoItemsOfAMenuShareTheirMnemonic) {
  const auto mnemonic = [](const QString& text) -> QChar {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != u'&') continue;
      if (text[i + 1] != u'&') return text[i + 1].toLower();
      ++i;
    }
    return QChar();
  };
  std::function<void(QMenu*, const std::string&)> check = [&](QMenu* menu, const std::string& path) {
    std::map<QChar, std::string> taken;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isVisible()) continue;
      const std::string text = action->text().toStdString();
      if (const QChar m = mnemonic(action->text()); !m.isNull()) {
        const auto [at, fresh] = taken.emplace(m, text);
        EXPECT_TRUE(fresh) << path << ": \"" << text << "\" and \"" << at->second << "\"";
      }
      if (action->menu() != nullptr) check(action->menu(), path + " > " + text);
    }
  };
  QMenu bar;
  for (QAction* top : frame_->menuBar()->actions()) {
    bar.addAction(top);
    if (top->menu() != nullptr) check(top->menu(), top->text().toStdString());
  }
  check(&bar, "menu bar");
}

// A drop with names too long to keep tells it once and still adds the others.
TEST_F(MainFrameTest, ADropWithANameTooLongAddsTheOtherNames) {
  Open({(Fixtures() / "photo.jpg").string()});
  const std::string tooLong = "/" + std::string(300, 'x') + ".tif";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tooLong)),
                QUrl::fromLocalFile(QString::fromStdString((Fixtures() / "three.tif").string())),
                QUrl::fromLocalFile(QString::fromStdString(tooLong + "y"))});
  // As a drag arrives on the window: entering, then the drop.
  const QPoint at(frame_->width() / 2, frame_->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &drop);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0], GetLocalize().GetMessageText(777));
  EXPECT_EQ(g_PageManager.GetCount(), 4) << "the three pages of the short name are added";
  EXPECT_EQ(Shown(0), (Fixtures() / "photo.jpg").string());
}

TEST_F(MainFrameTest, PageAreaIsTheKitsPaintingPixelForPixel) {
  const std::string tif = (Fixtures() / "three.tif").string(), jpg = (Fixtures() / "photo.jpg").string();
  for (const int rows : {1, 2}) {
    g_PageManager.RemoveAll();
    Open({tif, jpg, tif}, rows, rows);
    for (int w = 0; w < frame_->PageWindowCount(); ++w) {
      CVorta3View* view = frame_->PageWindow(w)->view();
      CVorta3Doc& doc = view->document();
      if (!doc.page()) continue;
      const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      // The kit's own painting: the whole page fitted into the window,
      // centred on the grey background.
      const QSize client = view->viewport()->size();
      intptr_t w0 = 0, h0 = 0;
      VorPixmPageGet(doc.page(), 256, &w0);
      VorPixmPageGet(doc.page(), 257, &h0);
      const int64_t scale = std::min<int64_t>(client.width() * 1000LL / w0, client.height() * 1000LL / h0);
      const int left = (client.width() - static_cast<int>(w0 * scale / 1000)) / 2;
      const int top = (client.height() - static_cast<int>(h0 * scale / 1000)) / 2;
      QImage expected(client, QImage::Format_RGB32);
      expected.fill(QColor(0x80, 0x80, 0x80));
      PixSurface surface{reinterpret_cast<uint32_t*>(expected.bits()), expected.width(), expected.height(),
                         static_cast<int32_t>(expected.bytesPerLine())};
      const PixRect dest{left, top, left + client.width(), top + client.height()};
      ASSERT_EQ(PixmRectPaint(&surface, doc.page(), doc.settings(), 0, &dest, nullptr, nullptr, 0, 7, 0, nullptr),
                PIX_OK);
      EXPECT_EQ(shot.size(), expected.size());
      EXPECT_TRUE(shot == expected) << rows * rows << " windows, window " << w;
    }
  }
}

TEST_F(MainFrameTest, ScanStateTakesTheShutdownBlockWhereLogindIsThere) {
  app_.SetScanState(1);
  const CShutdownBlock& block = frame_->ShutdownBlock();
  if (block.Active()) {
    EXPECT_EQ(block.Reason(), GetLocalize().GetMessageText(375));
  } else {
    // No logind here: a logged no-op with the old "not supported" code.
    EXPECT_EQ(block.LastError(), kInhibitNotSupported);
    EXPECT_NE(NewLog().find("Inhibit shutdown:sleep"), std::string::npos);
  }
  app_.SetScanState(0);
  EXPECT_FALSE(block.Active());
  EXPECT_TRUE(block.Reason().empty());

  // A scan command's keep-awake scope: held where logind is, released with the scope.
  const bool logind = block.LastError() != kInhibitNotSupported;
  {
    CKeepAwake awake;
    EXPECT_EQ(awake.held(), logind);
  }
}

TEST_F(MainFrameTest, WindowPlacementRoundTrip) {
  const QString nine = "0,1,-1,-1,-1,-1,10,20,810";
  EXPECT_FALSE(frame_->ApplyWindowPlacement(nine));
  EXPECT_FALSE(frame_->ApplyWindowPlacement(""));
  EXPECT_FALSE(frame_->ApplyWindowPlacement("0,1,-1,-1,-1,-1,10,20,810,x"));
  ASSERT_TRUE(frame_->ApplyWindowPlacement("2,3,-1,-1,-1,-1,10,20,810,620"));
  EXPECT_EQ(frame_->geometry().size(), QSize(800, 600));
  EXPECT_TRUE(frame_->WindowPlacementText().endsWith(",810,620"));
}

TEST_F(MainFrameTest, TilingFormulaAndHelpFile) {
  // Equal integer cells; the last row and column take what is left.
  const QRect area(0, 0, 801, 601);
  EXPECT_EQ(CChildFrame::CellRect(area, 0, 2, 2), QRect(0, 0, 401, 301));
  EXPECT_EQ(CChildFrame::CellRect(area, 3, 2, 2), QRect(401, 301, 400, 300));
  EXPECT_EQ(CChildFrame::CellRect(area, 1, 1, 2), QRect(401, 0, 400, 601));
  EXPECT_EQ(HelpFilePath("/opt/v", "English"), fs::path("/opt/v/Vorta3E.html"));
  EXPECT_EQ(HelpFilePath("/opt/v", "Japanese"), fs::path("/opt/v/Vorta3J.html"));
}

// The manual where nothing can show it: the user is told why, with the
// manual's file and the opener's conclusion (not every program it tried),
// whether the opener ends with a failure (no browser) or cannot start at all.
TEST_F(MainFrameTest, AManualThatCannotBeOpenedSaysWhy) {
  const fs::path opener = folder_ / "opener";
  vd::test::WriteFile(opener,
                      "#!/bin/sh\nfor b in firefox chromium lynx; do echo \"opener: 882: $b: not found\" >&2; done\n"
                      "echo 'no method available for opening' \"$1\" >&2\necho >&2\nexit 3\n");
  fs::permissions(opener, fs::perms::owner_all);
  struct Case {
    std::string opener, words;
  } cases[] = {{opener.string(), "no method available for opening"}, {(folder_ / "no-such-opener").string(), ""}};
  for (const Case& c : cases) {
    std::optional<std::string> reason;
    OpenHelp([&](const std::string& r) { reason = r; }, c.opener);
    for (int i = 0; i < 500 && !reason; ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      if (!reason) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(reason) << c.opener;
    EXPECT_EQ(reason->rfind(GetLocalize().GetMessageText(871), 0), 0u) << *reason;
    // The manual of the user's language (English in the C locale).
    const std::string manual =
        HelpFilePath(vd::platform::ProgramFolder(), GetLocalize().GetLocaleLanguage()).filename().string();
    EXPECT_NE(reason->find(manual), std::string::npos) << *reason;
    EXPECT_NE(reason->find(c.words), std::string::npos) << *reason;
    EXPECT_EQ(reason->find("not found"), std::string::npos) << *reason;
  }
}

// The page pane: "n/count" over a page; while scanning the page coming in
// and the pages so far (never "1/0"); nothing over a window without a page.
TEST_F(MainFrameTest, ThePagePaneNamesOnlyPagesThatAreThere) {
  const fs::path a = folder_ / "three.tif";
  fs::copy_file(Fixtures() / "three.tif", a);
  Open({a.string()});
  EXPECT_EQ(frame_->StatusPaneText(2), "1/3");
  app_.m_nScanState = 1;
  frame_->ActivatePageWindow(0);
  EXPECT_EQ(frame_->StatusPaneText(2), "Scanning page 4 (3 so far)");
  g_PageManager.RemoveAll();
  frame_->ActivatePageWindow(0);
  EXPECT_EQ(frame_->StatusPaneText(2), "Scanning page 1 (0 so far)");
  app_.m_nScanState = 0;
  frame_->ReleasePage(0);
  EXPECT_EQ(frame_->StatusPaneText(2), "---");
}

// View > Toolbar is checked while the tool bar shows.
TEST_F(MainFrameTest, TheToolbarItemIsCheckedWhileTheToolbarShows) {
  QApplication::processEvents();
  frame_->OnCommand(59392);
  EXPECT_FALSE(frame_->Action(59392)->isChecked());
  frame_->OnCommand(59392);
  EXPECT_TRUE(frame_->Action(59392)->isChecked());
}

TEST_F(MainFrameTest, JobListShowsTitledJobsAndConfirmsOne) {
  const fs::path folder = Fixtures() / ("jobs-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  CJobFile jobs(folder.string() + "/", nullptr);
  frame_->SetJobFile(&jobs);

  // No titled job: an empty, disabled list, and job 1 becomes current.
  app_.m_nJobNo = 9;
  frame_->SetCurrentJob(5);
  QApplication::processEvents();
  EXPECT_EQ(frame_->JobList()->count(), 0);
  EXPECT_FALSE(frame_->JobList()->isEnabled());
  EXPECT_EQ(app_.m_nJobNo, 1);

  for (const auto& [job, title] : {std::pair{3, "Letters"}, std::pair{7, "Invoices"}}) {
    jobs.SetJobNo(job);
    ASSERT_GE(jobs.WriteString("Title", title), 0);
  }
  // Job 5 has no title: the first item, job 3, is shown and confirmed.
  frame_->SetCurrentJob(5);
  QApplication::processEvents();
  ASSERT_EQ(frame_->JobList()->count(), 2);
  EXPECT_TRUE(frame_->JobList()->isEnabled());
  EXPECT_EQ(frame_->JobList()->currentText(), "Letters");
  EXPECT_EQ(app_.m_nJobNo, 3);
  EXPECT_EQ(frame_->GetCurrentJob(), 3);
  // Job 7 is titled: it is shown, nothing is confirmed.
  frame_->SetCurrentJob(7);
  QApplication::processEvents();
  EXPECT_EQ(frame_->JobList()->currentText(), "Invoices");
  EXPECT_EQ(app_.m_nJobNo, 3);
  // Choosing it in the list makes it the application's job.
  emit frame_->JobList()->activated(1);
  QApplication::processEvents();
  EXPECT_EQ(app_.m_nJobNo, 7);
  frame_->SetJobFile(nullptr);
}

TEST_F(MainFrameTest, SplashGoesAtTheFirstKeyAndTakesIt) {
  CSplashWindow::SetSplashEnabled(false);
  CSplashWindow::ShowSplashWindow();
  EXPECT_EQ(CSplashWindow::Current(), nullptr);
  CSplashWindow::SetSplashEnabled(true);
  CSplashWindow::ShowSplashWindow();
  QPointer<CSplashWindow> splash = CSplashWindow::Current();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->pixmap().size(), QSize(500, 300));
  // The key press is taken: the zoom command behind "+" does not run.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, "+");
  EXPECT_TRUE(QApplication::sendEvent(frame_.get(), &press));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(splash.isNull());
  CSplashWindow::SetSplashEnabled(false);
}

TEST_F(MainFrameTest, ClosingWhenIdleWritesTheProfile) {
  Open({(Fixtures() / "photo.jpg").string()}, 1, 2);
  frame_->ShowThumbnailBar();
  ASSERT_TRUE(frame_->ApplyWindowPlacement("0,1,-1,-1,-1,-1,30,40,930,740"));
  // The job bar's posted job change from start-up lands first, so it cannot
  // overwrite the number set here while the window closes.
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  app_.m_nJobNo = 4;
  EXPECT_TRUE(frame_->close());
  EXPECT_TRUE(app_.m_bClosing);
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_EQ(vd::platform::GetProfileInt("General", "MViews", 0), 1);
  EXPECT_EQ(vd::platform::GetProfileInt("General", "NViews", 0), 2);
  EXPECT_EQ(vd::platform::GetProfileInt("General", "JobNo", 0), 4);
  EXPECT_EQ(vd::platform::GetProfileInt("General", "ThumbNail", 0), 1);
  const std::string placement = vd::platform::GetProfileString("Settings", "WindowPos");
  EXPECT_EQ(placement, "0,1,-1,-1,-1,-1,30,40,930,740");
}

TEST_F(MainFrameTest, RotatingPagesOfTheListTurnsEveryWindow) {
  const std::string tif = (Fixtures() / "three.tif").string();
  Open({tif}, 1, 2);
  const auto orientation = [&](int window) {
    intptr_t value = 0;
    VorPixmSettingsGet(frame_->PageWindow(window)->document().settings(), 274, 0, &value);
    return value;
  };
  frame_->OnCommand(ID_ROTATE_ALL_RIGHT);
  QApplication::processEvents();
  for (int page = 0; page < 3; ++page) EXPECT_EQ(g_PageManager.GetInt(page, kTagOrientation), 2) << page;
  EXPECT_EQ(orientation(0), 2);
  EXPECT_EQ(orientation(1), 2);
  // Odd page numbers (the first and third) back to upright.
  frame_->OnCommand(ID_ROTATE_ODD_LEFT);
  QApplication::processEvents();
  EXPECT_EQ(g_PageManager.GetInt(0, kTagOrientation), 1);
  EXPECT_EQ(g_PageManager.GetInt(1, kTagOrientation), 2);
  EXPECT_EQ(g_PageManager.GetInt(2, kTagOrientation), 1);
  EXPECT_EQ(orientation(0), 1);
  EXPECT_EQ(orientation(1), 2);
  // While a scan runs nothing turns.
  app_.m_nScanState = 1;
  frame_->OnCommand(ID_ROTATE_EVEN_RIGHT);
  EXPECT_EQ(g_PageManager.GetInt(1, kTagOrientation), 2);
  app_.m_nScanState = 0;
}

// The page-edit commands run through the frame: Delete Page, the Undo
// item's text naming the edit, Undo, and the keep-or-revert question that a
// Cancel answers by keeping the window open.
TEST_F(MainFrameTest, PageEditCommandsRunThroughTheFrame) {
  const fs::path a = folder_ / "three.tif";
  fs::copy_file(Fixtures() / "three.tif", a);
  const std::string before = vd::test::ReadFile(a);
  CDataLogFile barcode, ocr;
  CEditCommands edit(app_, barcode, ocr);
  edit.SetHost(frame_.get());
  frame_->SetEditCommands(&edit);
  Open({a.string()});
  edit_testing::ScriptedBoxes boxes;
  frame_->OnCommand(ID_PAGE_DELETE);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{GetLocalize().GetMessageText(647)});
  EXPECT_EQ(g_PageManager.GetCount(), 2);
  EXPECT_EQ(frame_->Action(ID_EDIT_UNDO)->text().toStdString(), "Undo - Delete Pages");
  frame_->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(g_PageManager.GetCount(), 3);
  EXPECT_EQ(vd::test::ReadFile(a), before);
  EXPECT_EQ(frame_->Action(ID_EDIT_REDO)->text().toStdString(), "Redo - Delete Pages");
  boxes.answers = {IDCANCEL};
  EXPECT_FALSE(frame_->close());
  EXPECT_TRUE(frame_->isVisible());
  boxes.answers = {IDYES};
  EXPECT_TRUE(frame_->close());
  frame_->SetEditCommands(nullptr);
}// The thumbnail menu's replace-by-scanning runs only on a page of a
// multi-page file, and only when replacing by scanning is allowed there.
// Batches with the thumbnail bar shown, into one multi-page TIFF and one
// multi-page PDF (each written under a working name until it ends): no page
// is read back from a file that is still being written, so no box is
// raised, and every page's thumbnail is its scanned picture.
// The tool bar's page and zoom buttons follow the page shown, without a menu
// opened first: files from the command line, and a page gone to.
TEST_F(MainFrameTest, TheToolBarFollowsThePageShown) {
  const auto enabled = [this](int command) { return frame_->Action(command)->isEnabled(); };
  EXPECT_FALSE(enabled(ID_NEXT_PAGE));
  EXPECT_FALSE(enabled(32776)) << "zoom in without a page";
  Open({(Fixtures() / "three.tif").string()});
  EXPECT_TRUE(enabled(ID_NEXT_PAGE));
  EXPECT_TRUE(enabled(ID_LAST_PAGE));
  EXPECT_FALSE(enabled(ID_FIRST_PAGE));
  EXPECT_TRUE(enabled(32776)) << "zoom in over a page";
  app_.GoToPage(3);
  EXPECT_FALSE(enabled(ID_NEXT_PAGE));
  EXPECT_TRUE(enabled(ID_FIRST_PAGE));
}

// The strip in the main window's dock is as wide as its items: every label
// is read whole, without a horizontal scroll bar, whether the strip is shown
// with pages listed already or the pages come after it.
TEST_F(MainFrameTest, TheThumbnailStripShowsItsLabelsWhole) {
  const fs::path file = folder_ / "huge1000.tif";
  fs::copy_file(Fixtures() / "three.tif", file);
  for (const bool pagesFirst : {true, false}) {
    SCOPED_TRACE(pagesFirst ? "pages first" : "strip first");
    frame_ = std::make_unique<CMainFrame>(app_);
    frame_->resize(1000, 800);
    frame_->show();
    g_PageManager.RemoveAll();
    if (pagesFirst) Open({file.string()});
    frame_->ShowThumbnailBar();
    QApplication::processEvents();
    if (!pagesFirst) Open({file.string()});
    frame_->ThumbnailPane()->Refresh(0);
    QApplication::processEvents();
    CThumbnailListctrl* list = frame_->ThumbnailPane()->List();
    ASSERT_EQ(list->model()->rowCount(), 3);
    // The list is seen whole in its pane, not cut off at the pane's edge.
    EXPECT_TRUE(frame_->ThumbnailPane()->rect().contains(list->geometry()))
        << "pane " << frame_->ThumbnailPane()->width() << " wide, list " << list->width();
    const QFontMetrics metrics(list->font());
    for (int row = 0; row < 3; ++row) {
      const QModelIndex item = list->model()->index(row, 0);
      const QString label = list->model()->data(item, Qt::DisplayRole).toString();
      EXPECT_GE(list->viewport()->width(), metrics.horizontalAdvance(label)) << label.toStdString();
      EXPECT_GE(list->viewport()->width(), list->visualRect(item).right()) << label.toStdString();
    }
  }
}

// Scan commands of the frame, scanning with the SimScanner script of
// `driver` into files the read-only PDF engine lists; all of it is let go
// at the end.
class ScanningFrame {
 public:
  struct Parts {
    CScanRun& run;
    CScanCommands& scan;
    scancommands::testing::ScriptedDialogs& dialogs;
  };
  ScanningFrame(CVorta3App& app, CMainFrame& frame, const char* driver)
      : frame_(frame), session_(app, run_), scan_(app, run_, session_) {
    g_PdfAccess.SetEngine(std::make_unique<CPageliftPdfEngine>());
    g_PdfAccess.Register();
    EXPECT_EQ(vd::scanner::RegisterScannerDrivers(), PIX_OK);
    GetPxnScanner().SetEnumerator(
        [driver = std::string(driver)] { return std::vector<PxnEntry>{{"DIRURO SimBatch S-1", driver}}; });
    vd::platform::WriteProfileInt("General", "ScanContinue", 0);
    scan_.SetHost(&frame);
    frame.SetScanCommands(&scan_);
    scan_.SetDialogs(&dialogs_);
  }
  ~ScanningFrame() {
    ScanMaybeUnload();
    GetPxnScanner().ClearRequest();
    frame_.SetScanCommands(nullptr);
    pagefiles::SetPdfPageAccess(nullptr);
    pagefiles::SetPdfPageImageReader(nullptr);
    g_PdfAccess.SetEngine(nullptr);
  }
  ScanningFrame(const ScanningFrame&) = delete;
  ScanningFrame& operator=(const ScanningFrame&) = delete;
  Parts parts() { return {run_, scan_, dialogs_}; }

 private:
  CMainFrame& frame_;
  CScanRun run_;
  CScanSession session_;
  CScanCommands scan_;
  scancommands::testing::ScriptedDialogs dialogs_;
};

TEST_F(MainFrameTest, ThumbnailsOfScannedPagesComeFromThePagesInHand) {
  ScanningFrame scanning(app_, *frame_, "SIMTHUMB");
  ASSERT_FALSE(HasFailure());
  auto [run, scan, dialogs] = scanning.parts();
  vd::platform::WriteProfileInt("General", "MultiPage", 1);
  vd::platform::WriteProfileInt("General", "TIFFCOMP_B", 4);
  frame_->ShowThumbnailBar();
  QApplication::processEvents();
  ASSERT_FALSE(frame_->ThumbnailPane()->List()->viewport()->rect().isEmpty()) << "the strip shows no item";
  for (const auto& [name, filter] : {std::pair{"doc.tif", 1}, std::pair{"doc.pdf", 3}}) {
    SCOPED_TRACE(name);
    std::string script = "name \"DIRURO SimBatch S-1\"\n";
    for (int i = 1; i <= 8; ++i) script += "sheet kind=bw barcode=6:\"P-" + std::to_string(i) + "\"@40,40\n";
    ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMTHUMB", script, nullptr), PIX_OK);
    ScanMaybeUnload();
    ASSERT_EQ(GetPxnScanner().SetReqPxn("SIMTHUMB"), 1);
    ASSERT_EQ(ScanMaybeLoad(), 0);
    for (const auto& [tag, value] : {std::pair{TAG_PAGESIZE, 2}, std::pair{TAG_XRESOLUTION, 300},
                                     std::pair{TAG_SAMPLESPERPIXEL, 1}, std::pair{TAG_BITSPERSAMPLE, 1}})
      ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, tag, 0, value), 0);
    port_.shown.clear();
    dialogs.path = (folder_ / name).string();
    dialogs.filterIndex = filter;
    scan.OnScanBatch();
    QApplication::processEvents();
    EXPECT_EQ(run.m_nLastScanError, 0);
    EXPECT_TRUE(port_.shown.empty()) << port_.shown.size() << " boxes, the first: " << port_.shown.front();
    CThumbnailDialog* pane = frame_->ThumbnailPane();
    ASSERT_EQ(pane->ItemCount(), 8);
    const auto* model = pane->List()->model();
    for (int row = 0; row < 8; ++row) {
      const QImage picture =
          model->data(model->index(row, 0), Qt::DecorationRole).value<QPixmap>().toImage();
      // A scanned page's thumbnail shows the page's marks; a blank one is white.
      int marked = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) marked += qGray(picture.pixel(x, y)) < 200 ? 1 : 0;
      EXPECT_GT(marked, 0) << "thumbnail " << row << " is blank";
      // The same picture as the page read from its file, now that it is named.
      EXPECT_EQ(picture, DrawThumbnail(pane->List()->model()->data(model->index(row, 0), Qt::ToolTipRole)
                                           .toString()
                                           .toStdString()))
          << "thumbnail " << row;
    }
  }
}

// How far a picture is from grey: the largest difference between two colour
// channels of one pixel.
int Colourfulness(const QImage& picture) {
  int most = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qGreen(p)), std::abs(qGreen(p) - qBlue(p)),
                       std::abs(qRed(p) - qBlue(p))});
    }
  return most;
}

// The thumbnails the strip shows while a batch of colour pages runs: each
// page's picture is in colour as soon as it is shown, as after the batch.
CThumbnailDialog* g_watchedPane = nullptr;
std::vector<int> g_colourSeen;
void WatchThumbnails() {
  if (g_watchedPane == nullptr) return;
  const auto* model = g_watchedPane->List()->model();
  for (int row = static_cast<int>(g_colourSeen.size()); row < model->rowCount(); ++row) {
    const QVariant shown = model->data(model->index(row, 0), Qt::DecorationRole);
    g_colourSeen.push_back(Colourfulness(shown.value<QPixmap>().toImage()));
  }
}

TEST_F(MainFrameTest, ThumbnailsOfColourPagesAreInColourWhileTheBatchRuns) {
  ScanningFrame scanning(app_, *frame_, "SIMCOLOUR");
  ASSERT_FALSE(HasFailure());
  auto [run, scan, dialogs] = scanning.parts();
  vd::platform::WriteProfileInt("General", "MultiPage", 0);
  frame_->ShowThumbnailBar();
  QApplication::processEvents();
  const struct {
    const char* name;
    int filter, colourCompression;  // 1 (none) takes the pipeline through the page source
    bool asEachSheetIs;             // the scanner's automatic page type
  } cases[] = {{"jpeg.tif", 1, 6, false}, {"plain.tif", 1, 1, false}, {"page.jpg", 2, 6, false},
               {"page.pdf", 3, 6, false}, {"auto.tif", 1, 6, true},   {"auto-plain.tif", 1, 1, true},
               {"auto.jpg", 2, 6, true},  {"auto.pdf", 3, 6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vd::platform::WriteProfileInt("General", "TIFFCOMP_C", c.colourCompression);
    ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMCOLOUR", "name \"DIRURO SimBatch S-1\"\nsheets 4 kind=colour\n",
                                                    nullptr),
              PIX_OK);
    ScanMaybeUnload();
    ASSERT_EQ(GetPxnScanner().SetReqPxn("SIMCOLOUR"), 1);
    ASSERT_EQ(ScanMaybeLoad(), 0);
    for (const auto& [tag, value] : {std::pair{TAG_XRESOLUTION, 100}, std::pair{TAG_SAMPLESPERPIXEL, 3},
                                     std::pair{TAG_BITSPERSAMPLE, 8}})
      ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, tag, 0, value), 0);
    ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, 5792, 0, c.asEachSheetIs ? 1 : 0), 0);
    g_watchedPane = frame_->ThumbnailPane();
    g_colourSeen.clear();
    SetEventPump(&WatchThumbnails);
    port_.shown.clear();
    dialogs.path = (folder_ / c.name).string();
    dialogs.filterIndex = c.filter;
    scan.OnScanBatch();
    SetEventPump(nullptr);
    g_watchedPane = nullptr;
    EXPECT_EQ(run.m_nLastScanError, 0);
    EXPECT_TRUE(port_.shown.empty()) << port_.shown.size() << " boxes, the first: " << port_.shown.front();
    ASSERT_GE(g_colourSeen.size(), 3u) << "thumbnails seen while the batch ran";
    for (std::size_t row = 0; row < g_colourSeen.size(); ++row)
      EXPECT_GT(g_colourSeen[row], 64) << "thumbnail " << row << " shown in grey while the batch ran";
    // And after it, drawn from the files.
    QApplication::processEvents();
    const auto* model = frame_->ThumbnailPane()->List()->model();
    ASSERT_EQ(model->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
      EXPECT_GT(Colourfulness(model->data(model->index(row, 0), Qt::DecorationRole).value<QPixmap>().toImage()), 64)
          << "thumbnail " << row << " after the batch";
  }
}

// A batch scan whose dialog is cancelled leaves the open document as it
// was: its pages, the page shown, the title, and the tool bar and menu that
// follow them, whatever page was shown before.
TEST_F(MainFrameTest, ACancelledBatchLeavesTheDocumentOpen) {
  ScanningFrame scanning(app_, *frame_, "SIMCANCEL");
  ASSERT_FALSE(HasFailure());
  auto [run, scan, dialogs] = scanning.parts();
  ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMCANCEL", "name \"DIRURO SimBatch S-1\"\nsheets 2\n", nullptr),
            PIX_OK);
  ASSERT_EQ(GetPxnScanner().SetReqPxn("SIMCANCEL"), 1);
  ASSERT_EQ(ScanMaybeLoad(), 0);
  const int commands[] = {ID_FIRST_PAGE, ID_PREV_PAGE, ID_NEXT_PAGE, ID_LAST_PAGE, ID_GOTO_PAGE, 32776};
  for (const int page : {1, 2, 3}) {
    SCOPED_TRACE("page " + std::to_string(page) + " shown before");
    g_PageManager.RemoveAll();  // the document the last round left open
    Open({(Fixtures() / "three.tif").string()});
    app_.GoToPage(page);
    const std::string title = Title();
    ASSERT_NE(title, kAppTitle);
    std::vector<bool> enabled;
    for (const int command : commands) enabled.push_back(frame_->IsCommandEnabled(command));
    dialogs.path.clear();  // the dialog is cancelled
    frame_->OnCommand(ID_SCAN_BATCH);
    EXPECT_EQ(dialogs.batchFileQuestions, page);
    EXPECT_EQ(g_PageManager.GetCount(), 3) << "a cancelled dialog leaves the document open";
    EXPECT_EQ(app_.GetCurrentPageIndex(), page - 1);
    for (std::size_t i = 0; i < std::size(commands); ++i) {
      EXPECT_EQ(frame_->Action(commands[i])->isEnabled(), enabled[i]) << "tool bar or menu item " << commands[i];
      EXPECT_EQ(frame_->IsCommandEnabled(commands[i]), enabled[i]) << "command " << commands[i];
    }
    EXPECT_EQ(Title(), title);
  }
}

// The output folder goes while a batch is written (removed by another
// program after the first page), turns read-only or fills up: the user is
// told once what happened, in the program's words naming the file, whatever
// else failed after it; the batch stops there, and the page list holds the
// pages that were written and are still there, no other.
fs::path g_troubledFolder;
FolderTrouble g_comingTrouble = FolderTrouble::kNone;
void TroubleTheFolderOnceWritten() {
  std::error_code error;
  if (g_troubledFolder.empty() || !fs::exists(g_troubledFolder) || fs::is_empty(g_troubledFolder, error)) return;
  switch (g_comingTrouble) {
    case FolderTrouble::kMissing: fs::remove_all(g_troubledFolder, error); break;
    case FolderTrouble::kReadOnly:
      // A disk turns read-only once no file on it is open for writing:
      // between two files.
      if (::mount(nullptr, g_troubledFolder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return;
      break;
    case FolderTrouble::kFull: {
      // Another program takes every byte left.
      const std::string block(64 * 1024, 'x');
      FILE* filler = std::fopen((g_troubledFolder / ".filler").c_str(), "wb");
      if (filler == nullptr) return;
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
      }
      std::fclose(filler);
      break;
    }
    case FolderTrouble::kNone: break;
  }
  g_troubledFolder.clear();
}

TEST_F(MainFrameTest, AnOutputFolderThatGoesMidBatchIsToldOnceByName) {
  ScanningFrame scanning(app_, *frame_, "SIMGONE");
  ASSERT_FALSE(HasFailure());
  auto [run, scan, dialogs] = scanning.parts();
  frame_->ShowThumbnailBar();
  QApplication::processEvents();
  const struct {
    const char* name;
    int filter, multiPage, perFile;
    bool closedBetweenPages;  // so its disk can be turned read-only mid-batch
    int tiffCompression;      // 1 (none) takes the pipeline through the page source
  } cases[] = {{"page.pdf", 3, 0, 1, true, 4},
               {"pairs.pdf", 3, 2, 2, true, 4},
               {"all.pdf", 3, 1, 0, false, 4},
               {"doc.tif", 1, 1, 0, true, 4},
               {"page.tif", 1, 0, 0, true, 4},
               {"plain.tif", 1, 0, 0, true, 1}};
  // What went wrong with one batch into `folder` that goes (or turns
  // read-only, or fills up) once its first file is begun; empty when all is well.
  const auto batch = [&](const auto& c, const fs::path& folder, FolderTrouble trouble) {
    std::string problems;
    vd::platform::WriteProfileInt("General", "MultiPage", c.multiPage);
    vd::platform::WriteProfileInt("General", "PagesPerFile", c.perFile);
    vd::platform::WriteProfileInt("General", "TIFFCOMP_B", c.tiffCompression);
    if (vd::scanner::RegisterSimScannerScript("SIMGONE", "name \"DIRURO SimBatch S-1\"\nsheets 6 kind=bw\n",
                                              nullptr) != PIX_OK)
      return std::string("no script");
    ScanMaybeUnload();
    if (GetPxnScanner().SetReqPxn("SIMGONE") != 1 || ScanMaybeLoad() != 0) return std::string("no scanner");
    fs::create_directories(folder);
    g_troubledFolder = folder;
    g_comingTrouble = trouble;
    SetEventPump(&TroubleTheFolderOnceWritten);
    port_.shown.clear();
    g_PageManager.RemoveAll();
    dialogs.path = (folder / c.name).string();
    dialogs.filterIndex = c.filter;
    scan.OnScanBatch();
    QApplication::processEvents();
    SetEventPump(nullptr);
    if (!g_troubledFolder.empty()) problems += "the folder stayed as it was\n";
    if (run.m_nLastScanError >= 0) problems += "the batch ended well\n";
    // One box: what happened to the folder, naming the file it was to take.
    const std::string named = port_.shown.empty() ? "" : port_.shown[0].substr(0, port_.shown[0].find('\n'));
    if (port_.shown.size() != 1 || named.rfind(folder.string() + "/", 0) != 0 ||
        port_.shown[0] != FolderTroubleMessage(trouble, named)) {
      problems += std::to_string(port_.shown.size()) + " boxes:\n";
      for (const auto& box : port_.shown) problems += box + "\n--\n";
    }
    // The batch stopped at the failure: sheets are left in the feeder (a
    // file written whole at the end fails only there).
    intptr_t feeder = 0;
    if (c.closedBetweenPages &&
        (VorPixTagGetLong(&g_ScannerDriver, TAG_FEEDER, 0, &feeder) < 0 || (feeder & PIX_FEEDER_LOADED) == 0))
      problems += "the batch went on to the last sheet\n";
    // Listed are the files written and still there, and only those (a
    // staged copy stays behind on a disk that turned read-only).
    std::set<std::string> listed, written;
    for (int i = 0; i < g_PageManager.GetCount(); ++i) listed.insert(FileOfReference(g_PageManager.GetFileName(i)));
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.' && name.rfind("~~$", 0) != 0) written.insert(entry.path().string());
    }
    for (const std::string& file : listed)
      if (!written.count(file)) problems += "listed but not there: " + file + "\n";
    for (const std::string& file : written)
      if (!listed.count(file)) problems += "written but not listed: " + file + "\n";
    if (frame_->IsThumbnailBarVisible() && frame_->ThumbnailPane()->ItemCount() != g_PageManager.GetCount())
      problems += "the strip shows " + std::to_string(frame_->ThumbnailPane()->ItemCount()) + " pages of " +
                  std::to_string(g_PageManager.GetCount()) + "\n";
    return problems;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " multi-page " + std::to_string(c.multiPage));
    EXPECT_EQ(batch(c, folder_ / ("going-" + std::string(c.name)), FolderTrouble::kMissing), "");
  }
  // The same folders turning read-only (a disk remounted so, as root writes
  // through permission bits; a disk with a file open for writing stays as it
  // is), and a disk filling up while one file per page is written.
  const fs::path report = folder_ / "report.txt";
  // The strip is not drawn in the child that has the small disk: a page
  // file's picture may need a thread the child has not.
  frame_->ShowThumbnailBar();
  ASSERT_FALSE(frame_->IsThumbnailBarVisible());
  for (const auto& c : cases) {
    for (const FolderTrouble trouble : {FolderTrouble::kReadOnly, FolderTrouble::kFull}) {
      if (trouble == FolderTrouble::kReadOnly && !c.closedBetweenPages) continue;
      if (trouble == FolderTrouble::kFull && c.multiPage != 0) continue;
      const bool locked = trouble == FolderTrouble::kReadOnly;
      SCOPED_TRACE(std::string(c.name) + " multi-page " + std::to_string(c.multiPage) +
                   (locked ? ", read-only" : ", full"));
      const fs::path disk = folder_ / ((locked ? "locked-" : "full-") + std::string(c.name));
      const int result = vd::test::RunOnSmallDisk(disk, 4 * 1024 * 1024, [&] {
        vd::test::WriteFile(report, batch(c, disk, trouble));
        return 0;
      });
      if (result == vd::test::kNoSmallDisk) GTEST_SKIP() << "no small disk can be mounted here";
      ASSERT_EQ(result, 0);
      EXPECT_EQ(vd::test::ReadFile(report), "");
    }
  }
}

TEST_F(MainFrameTest, ThumbnailReplaceByScanNeedsAMultiPageFile) {
  const fs::path tif = folder_ / "three.tif";
  fs::copy_file(Fixtures() / "three.tif", tif);
  CDataLogFile barcode, ocr;
  CEditCommands edit(app_, barcode, ocr);
  edit.SetHost(frame_.get());
  frame_->SetEditCommands(&edit);
  app_.SetEditGuard(&edit);
  CScanRun run;
  CScanSession session(app_, run);
  CScanCommands scan(app_, run, session);
  frame_->SetScanCommands(&scan);
  Open({tif.string(), (Fixtures() / "photo.jpg").string()});
  frame_->ShowThumbnailBar();
  frame_->ThumbnailPane()->SelectItem(0);
  EXPECT_TRUE(frame_->IsCommandEnabled(kCommandReplacePagesByScan));
  frame_->ThumbnailPane()->SelectItem(3);  // the JPEG: one page only
  EXPECT_FALSE(frame_->IsCommandEnabled(kCommandReplacePagesByScan));
  frame_->ThumbnailPane()->SelectItem(1);
  app_.m_nScanState = 1;
  EXPECT_FALSE(frame_->IsCommandEnabled(kCommandReplacePagesByScan));
  app_.m_nScanState = 0;
  frame_->SetScanCommands(nullptr);
  app_.SetEditGuard(nullptr);
  frame_->SetEditCommands(nullptr);
}



TEST_F(MainFrameTest, MarkingAnAreaWithTheMouseHandsItToTheCopyCommand) {
  struct Mark {
    std::optional<PixRect> area;
    bool click;
  };
  std::vector<Mark> marks;
  frame_->SetPageMarkHandler([&](const std::optional<PixRect>& area, bool click) { marks.push_back({area, click}); });
  Open({(Fixtures() / "three.tif").string()});
  CVorta3View* view = frame_->PageWindow(0)->view();
  QWidget* port = view->viewport();
  const PagePlacement place = PlacePage(view->document().page(), view->document().settings(), port->size());
  ASSERT_GT(place.drawnWidth, 0);
  // Window point of a page pixel of the fitted 400 x 500 page.
  const auto at = [&](int x, int y) {
    return QPointF(place.marginX + x * place.drawnWidth / 400.0, place.marginY + y * place.drawnHeight / 500.0);
  };
  const auto mouse = [&](QEvent::Type type, QPointF where) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, where, port->mapToGlobal(where), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(port, &event);
  };

  app_.m_nMousePoint = 32816;  // marking
  mouse(QEvent::MouseButtonPress, at(100, 100));
  mouse(QEvent::MouseMove, at(200, 150));
  mouse(QEvent::MouseMove, at(300, 250));
  mouse(QEvent::MouseButtonRelease, at(300, 250));
  ASSERT_EQ(marks.size(), 1u);
  ASSERT_TRUE(marks[0].area);
  EXPECT_TRUE(marks[0].click);
  EXPECT_NEAR(marks[0].area->left, 100, 2);
  EXPECT_NEAR(marks[0].area->top, 100, 2);
  EXPECT_NEAR(marks[0].area->right, 300, 2);
  EXPECT_NEAR(marks[0].area->bottom, 250, 2);

  // A press in the grey beside the page starts at the page's edge.
  mouse(QEvent::MouseButtonPress, QPointF(2, place.marginY + 10));
  mouse(QEvent::MouseButtonRelease, at(50, 60));
  ASSERT_EQ(marks.size(), 2u);
  ASSERT_TRUE(marks[1].area);
  EXPECT_EQ(marks[1].area->left, 0);

  // Zooming takes the marking away; a click marking nothing says so.
  view->OnCommand(ID_ZOOM_IN);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_FALSE(marks[2].area);
  EXPECT_FALSE(marks[2].click);
  mouse(QEvent::MouseButtonPress, at(120, 120));
  mouse(QEvent::MouseButtonRelease, at(120, 120));
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_FALSE(marks[3].area) << "no width, no height";
  EXPECT_TRUE(marks[3].click);

  // Panning marks nothing, but the click still ends a whole-page mark.
  app_.m_nMousePoint = 32815;
  mouse(QEvent::MouseButtonPress, at(120, 120));
  mouse(QEvent::MouseButtonRelease, at(150, 150));
  ASSERT_EQ(marks.size(), 5u);
  EXPECT_FALSE(marks[4].area);
  EXPECT_TRUE(marks[4].click);
}

// A scanner name handed over by another copy while the scanner list is still
// being made does not hold the window: the frame goes on at once, and the
// scanner is checked and loaded when the list is there.
TEST_F(MainFrameTest, HandedOverScannerWaitsForTheListWithoutHoldingTheWindow) {
  std::string error;
  ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMHANDOFF", "sheets 1\n", &error), PIX_OK) << error;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> listed_on;
  CPxnScanner& scanners = GetPxnScanner();
  scanners.SetEnumerator([&, released] {
    listed_on.set_value(std::this_thread::get_id());
    // Never forever: a frame that waits here would otherwise hang the case.
    released.wait_for(std::chrono::seconds(20));
    return std::vector<PxnEntry>{{"DIRURO Hand-off S-1", "SIMHANDOFF"}};
  });
  scanners.StartEnumeration();
  frame_->OnSetScanner("SIMHANDOFF");  // returns while the list is being made
  EXPECT_NE(listed_on.get_future().get(), std::this_thread::get_id());
  EXPECT_FALSE(scanners.IsListReady());
  EXPECT_STREQ(scanners.GetLoadedPxn(), "");
  release.set_value();
  for (int i = 0; i < 400 && std::string(scanners.GetLoadedPxn()).empty(); ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_STREQ(scanners.GetLoadedPxn(), "SIMHANDOFF");
  ScanMaybeUnload();
  scanners.ClearRequest();
  scanners.SetEnumerator({});
}
