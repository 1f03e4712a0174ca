/*
 * Runs four page-related dialogs of the main window: go to page, image properties, data log
 * correction and the brightness tool. A command passes through IsCommandEnabled and then to its
 * handler, which takes the page from the frame's active window or from g_PageManager. Three
 * dialogs are modal and live only for one call, while the brightness model and its view are built
 * on first use and kept. A hook set on the frame keeps that tool on the page being shown, so the
 * frame must outlive this object.
 */
#include "vorta3/app/views/page_dialog_commands.h"

#include "vorta3/app/dialogs/brightness_view.h"
#include "vorta3/app/dialogs/data_log_correct_view.h"
#include "vorta3/app/dialogs/goto_page_view.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/app/views/child_frame.h"
#include "vorta3/app/views/main_frame.h"
#include "vorta3/app/views/vorta3_view.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {

namespace {

// The main window's side of the correction dialog.
class CCorrectionHost final : public IDataLogCorrectHost {
 public:
  CCorrectionHost(CVorta3App& app, CEditCommands* edit, IPdfPageAccess* pdf) : app_(app), edit_(edit), pdf_(pdf) {}
  std::string PageReference(int index) override {
    const char* reference = g_PageManager.GetFileName(index);
    return reference ? reference : "";
  }
  int FilePageCount(const std::string& file) override { return GetFilePageCount(file, pdf_); }
  // SetFileName4DataLogFile answers 0 on success, which becomes true here. Without edit commands
  // the rename counts as failed.
  bool RenamePageFile(const std::string& oldReference, const std::string& newPath) override {
    return edit_ != nullptr && edit_->SetFileName4DataLogFile(oldReference, newPath) == 0;
  }
  void BarcodeRevised(const std::string& reference, const std::string& text) override {
    if (edit_) edit_->ReviseBarcodeUndo(reference, text);
  }
  void OcrRevised(const std::string& reference, const std::string& text) override {
    if (edit_) edit_->ReviseOcrUndo(reference, text);
  }
  void ShowNextPage() override { app_.OnCommand(ID_NEXT_PAGE); }
  void ShowPreviousPage() override { app_.OnCommand(ID_PREV_PAGE); }

 private:
  CVorta3App& app_;
  CEditCommands* edit_;
  IPdfPageAccess* pdf_;
};

}  // namespace

CPageDialogCommands::CPageDialogCommands(CVorta3App& app, CMainFrame& frame, CDataLogFile* barcodeLog,
                                         CDataLogFile* ocrLog, CEditCommands* edit, IPdfPageAccess* pdf)
    : app_(app), frame_(frame), barcodeLog_(barcodeLog), ocrLog_(ocrLog), edit_(edit), pdf_(pdf) {
  // The hook captures this, which is why the destructor replaces it with an empty one.
  frame_.SetPageShownHook([this] { OnPageShown(); });
}

CPageDialogCommands::~CPageDialogCommands() { frame_.SetPageShownHook({}); }

bool CPageDialogCommands::Handles(int command) const {
  switch (command) {
    case ID_GOTO_PAGE:
    case ID_IMAGE_PROPERTY:
    case ID_DATALOG_CORRECT:
    case ID_BRIGHTNESS: return true;
    // The view's keys, only while the tool window is there to take them.
    case ID_VIEW_KEY_LEFT:
    case ID_VIEW_KEY_RIGHT: return brightnessView_ != nullptr && brightnessView_->isVisible();
    default: return false;
  }
}

bool CPageDialogCommands::IsCommandEnabled(int command) const {
  const bool idle = app_.m_nScanState == kScanIdle;
  switch (command) {
    case ID_GOTO_PAGE: return app_.IsCommandEnabled(command);
    case ID_IMAGE_PROPERTY: {
      CChildFrame* shown = frame_.PageWindow(frame_.GetActiveWindowIndex());
      return idle && shown != nullptr && shown->document().page() != nullptr;
    }
    case ID_DATALOG_CORRECT: return idle && g_PageManager.GetCount() > 0;
    case ID_BRIGHTNESS: return idle || app_.m_nScanState == kScanReview;
    // The view's answer gates the keys even when the brightness tool would take them: if the view
    // declines, OnCommand returns before StepFocused is tried.
    case ID_VIEW_KEY_LEFT:
    case ID_VIEW_KEY_RIGHT: {
      const CChildFrame* shown = frame_.PageWindow(frame_.GetActiveWindowIndex());
      return shown != nullptr && shown->view()->IsCommandEnabled(command);
    }
    default: return false;
  }
}

void CPageDialogCommands::OnCommand(int command) {
  if (!IsCommandEnabled(command)) return;
  switch (command) {
    case ID_GOTO_PAGE: OnGotoPage(); break;
    case ID_IMAGE_PROPERTY: OnImageProperty(); break;
    case ID_DATALOG_CORRECT: OnDataLogCorrect(); break;
    case ID_BRIGHTNESS: OnBrightness(); break;
    case ID_VIEW_KEY_LEFT:
    case ID_VIEW_KEY_RIGHT:
      // The tool gets the key first, and the view only if StepFocused returns false.
      // brightnessView_ is not tested here, so callers must ask Handles first.
      if (!brightnessView_->StepFocused(command == ID_VIEW_KEY_RIGHT)) {
        frame_.PageWindow(frame_.GetActiveWindowIndex())->view()->OnCommand(command);
      }
      break;
    default: break;
  }
}

// Toggles the tool: the first call builds and shows it, later calls hide it or bring it back,
// refreshed from the active page.
void CPageDialogCommands::OnBrightness() {
  if (brightnessView_) {
    if (brightnessView_->isVisible()) {
      brightnessView_->hide();
    } else {
      OnPageShown();
      brightnessView_->ShowTool();
    }
    return;
  }
  // Copied into both callbacks, which outlive this call; each use therefore asks for the window
  // active at that moment.
  const auto active = [this]() -> CChildFrame* { return frame_.PageWindow(frame_.GetActiveWindowIndex()); };
  brightness_ = std::make_unique<CBrightnessDialog>(
      [active]() -> PageInfo* {
        CChildFrame* shown = active();
        if (!shown || shown->document().reference().empty()) return nullptr;
        return g_PageManager.FindByFileName(shown->document().reference().c_str());
      },
      [active] {
        if (CChildFrame* shown = active()) shown->document().UpdateView();
      });
  if (CChildFrame* shown = active()) brightness_->SetPage(shown->document().settings(), shown->document().page());
  brightnessView_ = std::make_unique<CBrightnessView>(*brightness_);
  brightnessView_->ShowTool();
}

void CPageDialogCommands::HideBrightnessTool() {
  // OnBrightness is a toggle, so without the visibility test this would open a hidden tool.
  if (brightnessView_ && brightnessView_->isVisible()) OnBrightness();
}

void CPageDialogCommands::OnPageShown() {
  // Nothing to update until the tool has been opened once; after that a hidden tool follows the
  // page too.
  if (!brightness_) return;
  CChildFrame* shown = frame_.PageWindow(frame_.GetActiveWindowIndex());
  if (!shown || !shown->document().page()) {
    brightness_->Detach();
    return;
  }
  brightnessView_->UpdateFromPage(shown->document().settings(), shown->document().page());
}

void CPageDialogCommands::OnGotoPage() {
  CGotoPageDialog model;
  // The index counts from 0 and the dialog from 1: index 4 is offered as page 5, and GoToPage
  // receives the dialog's number unchanged.
  model.SetPage(app_.GetCurrentPageIndex() + 1);
  if (CGotoPageView(model, &frame_).DoModal() == IDOK) app_.GoToPage(model.GetPage());
}

void CPageDialogCommands::OnImageProperty() {
  CChildFrame* shown = frame_.PageWindow(frame_.GetActiveWindowIndex());
  if (!shown) return;
  CImagePropertyDialog model;
  model.SetPageInfo(shown->document().page(), shown->document().reference(), CImagePropertyView::LocaleTime);
  CImagePropertyView(model, &frame_).DoModal();
}

void CPageDialogCommands::OnDataLogCorrect() {
  // The dialog walks the pages one at a time.
  const int rows = app_.m_nRows, columns = app_.m_nColumns;
  if (app_.m_nWindows != 1) app_.OnCommand(ID_VIEW_ONE);
  CCorrectionHost host(app_, edit_, pdf_);
  CDataLogCorrectDialog model(host, barcodeLog_, ocrLog_, g_PageManager.GetCount(), app_.GetCurrentPageIndex(),
                              &frame_);
  CDataLogCorrectView(model, &frame_).DoModal();
  if (rows * columns == 2) app_.OnCommand(ID_VIEW_TWO);
  if (rows * columns == 4) app_.OnCommand(ID_VIEW_FOUR);
}

}  // namespace vorta3
