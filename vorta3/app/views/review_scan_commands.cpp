/*
 * Runs the review scan command by passing it to review_, and serves as the host that review_ calls
 * back for everything outside the scan itself. Those calls go on to the frame, the app, the page
 * dialogs or the edits, and no result is altered on the way. The status window is held here, from
 * a successful OpenStatus until CloseStatus.
 */
#include "vorta3/app/views/review_scan_commands.h"

#include "vorta3/app/dialogs/scan_status_dialog.h"
#include "vorta3/app/dialogs/window_placement.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/views/main_frame.h"
#include "vorta3/app/views/page_dialog_commands.h"

namespace vorta3 {

// review_ receives *this before status_, declared after it, is built, so the constructor of
// CReviewScan may keep the host but must not call it.
CReviewScanCommands::CReviewScanCommands(CMainFrame& frame, CVorta3App& app, CScanRun& run, CScanSession& session,
                                         CScanCommands& commands, CEditCommands& edits,
                                         CPageDialogCommands& pageDialogs)
    : frame_(frame),
      app_(app),
      edits_(edits),
      pageDialogs_(pageDialogs),
      review_(app, run, session, commands, *this) {
  review_.SetPageHost(&frame);
}

// Defined here because unique_ptr needs the complete CScanStatusDialog, which the header only
// forward-declares.
CReviewScanCommands::~CReviewScanCommands() = default;

void CReviewScanCommands::OnCommand(int command) {
  if (command == ID_REVIEW_SCAN_COMMAND) review_.OnReviewScan();
}

bool CReviewScanCommands::IsFullScreen() const { return app_.IsFullScreen(); }

void CReviewScanCommands::SetFullScreen(bool on) {
  // The frame can only toggle, so the state is compared first and a repeated request changes
  // nothing.
  if (app_.IsFullScreen() != on) frame_.ToggleFullScreen();
}

void CReviewScanCommands::Layout(int command) { app_.OnCommand(command); }

void CReviewScanCommands::HideBrightness() { pageDialogs_.HideBrightnessTool(); }

bool CReviewScanCommands::OpenStatus(const std::string& text) {
  status_ = std::make_unique<CScanStatusDialog>();
  status_->SetInitialText(QString::fromStdString(text));
  if (status_->Create()) return true;
  // With the failed dialog dropped, later StatusText calls find null and do nothing.
  status_.reset();
  return false;
}

void CReviewScanCommands::StatusText(const std::string& text) {
  if (status_) status_->SetMessage(QString::fromStdString(text));
}

void CReviewScanCommands::StatusToLowerRight() { MoveWindowToLowerRight(status_.get()); }

void CReviewScanCommands::StatusToCenter() { MoveWindowToCenter(status_.get()); }

void CReviewScanCommands::CloseStatus() { status_.reset(); }

int CReviewScanCommands::SaveAs() { return edits_.FileSaveAs(); }

void CReviewScanCommands::CloseAll() { edits_.OnCloseAll(); }

}  // namespace vorta3
