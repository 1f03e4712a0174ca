/*
 * Decides from the scan state, page count and full-screen flag which full-screen commands are
 * available, and passes the actual switching to the main frame.
 */
#include "vorta3/app/views/full_screen_commands.h"

#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/app/views/main_frame.h"

namespace vorta3 {

bool CFullScreenCommands::Handles(int command) const {
  return command == ID_FULL_SCREEN || command == ID_ESCAPE || command == ID_ONE_WINDOW_FULL_SCREEN;
}

bool CFullScreenCommands::IsCommandEnabled(int command) const {
  switch (command) {
    case ID_FULL_SCREEN: return !app_.IsFullScreen();
    case ID_ESCAPE: return app_.m_nScanState == kScanIdle || app_.m_nScanState == kScanReview;
    case ID_ONE_WINDOW_FULL_SCREEN: return app_.m_nScanState == kScanIdle && app_.m_nPageCount > 0;
    default: return false;
  }
}

bool CFullScreenCommands::IsCommandChecked(int command) const {
  return command == ID_FULL_SCREEN && app_.IsFullScreen();
}

void CFullScreenCommands::OnCommand(int command) {
  // During a review scan Esc belongs to the scan, so the full-screen mode stays as it is even when
  // no handler is installed.
  if (command == ID_ESCAPE && app_.m_nScanState == kScanReview) {
    if (reviewEscape_) reviewEscape_();
    return;
  }
  // Goes through the application's own command first, so the layout is requested before the frame
  // switches.
  if (command == ID_ONE_WINDOW_FULL_SCREEN) app_.OnCommand(ID_VIEW_ONE);
  frame_.ToggleFullScreen();
}

}  // namespace vorta3
