// The stored-job commands: the job tool (32829), where the user manages the
// jobs, and Run Job (32811), which runs the job chosen in the tool bar by
// its function. The job tool is reached through IJobDialogs and the main
// window through JobCommandHost, so the rules run without a display.
#pragma once

#include <functional>

#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/shell/command_group.h"
#include "vorta3/app/shell/vorta3_app.h"

namespace vorta3 {

class CJobFile;

inline constexpr int ID_JOB_TOOL = 32829;
inline constexpr int ID_RUN_JOB = 32811;

class IJobDialogs {
 public:
  virtual ~IJobDialogs() = default;
  // The job tool on `jobs`, starting on job `job`; afterwards the job
  // file's current job is the job last in focus.
  virtual void JobTool(CJobFile& jobs, int job) = 0;
};

// What the commands ask of the main window.
struct JobCommandHost {
  std::function<int()> chosenJob;       // the job chosen in the tool bar's job box
  std::function<void(int)> showJobs;    // refill the job box, choosing this job
  std::function<void(int)> postCommand; // run a command once this one is done
};

class CJobCommands final : public ICommandGroup {
 public:
  // The text Run Job shows for a job without a known function.
  static constexpr const char* kUnknownFunctionText = " What's Job ? ";

  CJobCommands(CVorta3App& app, CScanRun& run, CJobFile& jobs, IJobDialogs& dialogs, JobCommandHost host);

  bool Handles(int command) const override;
  bool IsCommandEnabled(int command) const override;
  void OnCommand(int command) override;

  void OnJobTool();
  void OnRunJob();

 private:
  CVorta3App& app_;
  CScanRun& run_;
  CJobFile& jobs_;
  IJobDialogs& dialogs_;
  JobCommandHost host_;
};

}  // namespace vorta3
