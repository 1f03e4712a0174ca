// The job commands' dialog on screen.
#pragma once

#include "vorta3/app/dialogs/scan_setting_view.h"
#include "vorta3/app/scan/commands/job_commands.h"

class QWidget;

namespace vorta3 {

// Keeps the main window and the printer chooser between calls and hands both to the view that each
// JobTool call opens.
class CQtJobDialogs final : public IJobDialogs {
 public:
  CQtJobDialogs(QWidget* mainWindow, ChoosePrinter choosePrinter)
      : mainWindow_(mainWindow), choosePrinter_(std::move(choosePrinter)) {}
  void JobTool(CJobFile& jobs, int job) override;

 private:
  // Borrowed, not deleted here; it must outlive the calls to JobTool.
  QWidget* mainWindow_;
  ChoosePrinter choosePrinter_;
};

}  // namespace vorta3
