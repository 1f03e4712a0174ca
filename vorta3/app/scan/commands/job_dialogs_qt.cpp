/*
 * Shows the job tool as a modal window over a model made anew for each call and set to the given
 * job.
 */
#include "vorta3/app/scan/commands/job_dialogs_qt.h"

#include "vorta3/app/dialogs/job_tool_view.h"

namespace vorta3 {

void CQtJobDialogs::JobTool(CJobFile& jobs, int job) {
  CJobToolDialog model;
  model.SetJobFile(&jobs, job);
  CJobToolView(model, jobs, mainWindow_, choosePrinter_).DoModal();
}

}  // namespace vorta3
