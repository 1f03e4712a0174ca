// Full-screen mode of the main frame: the pages fill the screen without the
// window's menu, bars and frame, and the window comes back as it was.
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "vorta3/app/views/child_frame.h"
#include "vorta3/app/views/main_frame.h"
#include "vorta3/app/views/vorta3_view.h"

namespace vorta3 {

void CMainFrame::ToggleFullScreen() {
  const bool entering = !m_app.IsFullScreen();
  if (entering) m_savedShowState = windowState() & Qt::WindowMaximized;
  statusBar()->setVisible(!entering);
  for (QToolBar* bar : findChildren<QToolBar*>()) bar->setVisible(!entering);
  menuBar()->setVisible(!entering);
  m_app.m_bFullScreen = entering;
  if (entering) {
    showFullScreen();
  } else if (m_savedShowState & Qt::WindowMaximized) {
    showMaximized();
  } else {
    showNormal();
  }
  UpdateCommands();
  for (CChildFrame* pane : m_children) pane->view()->viewport()->update();
}

}  // namespace vorta3
