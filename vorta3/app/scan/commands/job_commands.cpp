#include "vorta3/app/scan/commands/job_commands.h"

#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {

CJobCommands::CJobCommands(CVorta3App& app, CScanRun& run, CJobFile& jobs, IJobDialogs& dialogs, JobCommandHost host)
    : app_(app), run_(run), jobs_(jobs), dialogs_(dialogs), host_(std::move(host)) {}

bool CJobCommands::Handles(int command) const { return command == ID_JOB_TOOL || command == ID_RUN_JOB; }

bool CJobCommands::IsCommandEnabled(int command) const {
  if (!Handles(command) || !IsEnabledWhenIdle(app_.m_nScanState)) return false;
  return command != ID_RUN_JOB || jobs_.m_bNoTitle == 0;
}

void CJobCommands::OnCommand(int command) {
  if (!IsCommandEnabled(command)) return;
  if (command == ID_JOB_TOOL) OnJobTool();
  if (command == ID_RUN_JOB) OnRunJob();
}

void CJobCommands::OnJobTool() {
  WriteAppLog("OnJobTool in");
  if (ScanMaybeLoad() < 0) return;
  // The settings dialogs load a job's driver tags into the driver; the
  // driver gets its own back afterwards.
  SaveScannerTags({});
  jobs_.SetJobNo(app_.m_nJobNo);
  dialogs_.JobTool(jobs_, app_.m_nJobNo);
  app_.m_nJobNo = jobs_.GetJobNo();
  // A first job, or the last one deleted, changes what Run Job may do.
  jobs_.CheckNoTitle();
  if (host_.showJobs) host_.showJobs(app_.m_nJobNo);
  LoadScannerTags({}, false);
  WriteAppLog("OnJobTool out");
}

void CJobCommands::OnRunJob() {
  if (app_.m_nScanState != kScanIdle || ScanMaybeLoad() < 0) return;
  const int job = host_.chosenJob ? host_.chosenJob() : app_.m_nJobNo;
  // The scan commands run the application's job: the one whose function is read here.
  app_.m_nJobNo = job;
  jobs_.SetJobNo(job);
  run_.m_nJobRun = jobs_.ReadInt("Function");
  SaveScannerTags({});
  int command = 0;
  switch (run_.m_nJobRun) {
    case kJobScanToFolder: command = ID_SCAN_BATCH; break;
    case kJobScanToMail: command = ID_SCAN_MAIL; break;
    case kJobScanToPrinter: command = ID_SCAN_PRINT; break;
    default:
      // No scan runs, so no later scan may take itself for this job.
      run_.m_nJobRun = 0;
      AppMessageBox(nullptr, kUnknownFunctionText, false);
      return;
  }
  if (!host_.postCommand) {
    run_.m_nJobRun = 0;
    return;
  }
  host_.postCommand(command);
}

}  // namespace vorta3
