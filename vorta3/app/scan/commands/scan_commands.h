// The scan commands of the application object: the one-page scan into the
// window, the batch scan into files with its continue loop, the start and
// end of every scan run, and the small commands around them (stop, the
// scan-continue switch). Dialogs and windows are reached through the scan
// session's ports, so tests run them without a display.
#pragma once

#include <functional>
#include <memory>

#include "vorta3/app/scan/pipeline/scan_dialogs.h"
#include "vorta3/app/scan/pipeline/scan_session.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/shell/vorta3_app.h"

namespace vorta3 {

class CJobFile;

// The split mode of the output: 0 none; value 0 gives 2, value 1 gives 1.
int MapOutputSubMode(int splitOn, int splitValue);

class CScanCommands {
 public:
  CScanCommands(CVorta3App& app, CScanRun& run, CScanSession& session);

  void SetHost(IPageWindowHost* host);
  void SetDialogs(IScanDialogs* dialogs);
  // The stored jobs a batch runs when the run-job command asks for one.
  void SetJobFile(CJobFile* jobs);
  CJobFile* JobFile() const { return jobs_; }
  // Keeps the machine awake while the returned token lives.
  std::shared_ptr<void> KeepAwake() const { return app_.KeepAwake(); }

  // ---- the command catalogue ------------------------------------------------
  static bool Handles(int command);
  bool IsCommandEnabled(int command) const;
  bool IsCommandChecked(int command) const;
  void OnCommand(int command);

  // ---- the commands ------------------------------------------------------------
  void OnScanPage();
  void OnScanBatch();
  void OnScanStop();
  // Pages scanned into the current page's file: in front of or behind the
  // current page or at the end (append), or over the pages from the current
  // one on (replace).
  void OnAppendPage();
  void OnReplacePage();

  // ---- start and end of a run -------------------------------------------------
  // Resets the document and sets the scan state; for a scanning state also
  // prepares the separation naming: 1 go on. 0 for state 0.
  int BeginScanBatch(int state);
  void EndScanBatch();
  void EndScanPage();

  // The batch pipeline the settings call for, run once.
  int RunPipeline(int compression, int rotation, int split);

  // After one pass of a pipeline: the pages scanned go into a multi-page PDF
  // (also after an error or a stop), the safe replacements end. False when
  // the run is over. `pdfMode` and `pdfIndex` place the pages as PdfEdit
  // does: behind the last page (1), after page `pdfIndex` (2, 0-based) or
  // over the pages from page `pdfIndex` on (3, 1-based).
  bool EndPass(bool pdfFile, int pdfMode = 1, int pdfIndex = 0);
  // The question whether to scan on, in the scan-settings dialog's `mode`
  // (0: a batch's own, with or without two streams); its answers become the
  // run's. False when the user stops.
  bool AskContinue(int mode = 0);

  // Rotation and split of the batch's output.
  int m_nRotateOn = 0, m_nRotateType = 0, m_nSplitOn = 0, m_nSplitValue = 0;

 private:
  void ResetDocument();
  // The run's and the application's scan state move together.
  void SetState(int state);
  void ReadBatchSettings(const BatchFileChoice& choice);
  // A stored job's output settings; false (nothing to scan) when the job
  // cannot be read or its output folder is gone.
  bool ReadJobSettings();
  // Whether the output folder can take the batch's files (it exists, may be
  // written and has room); else the user is told why, naming the folder,
  // before any sheet is fed.
  bool OutputFolderUsable();
  void ScanIntoFile(bool replace);

  CVorta3App& app_;
  CScanRun& run_;
  CScanSession& session_;
  IPageWindowHost* host_ = nullptr;
  IScanDialogs* dialogs_ = nullptr;
  CJobFile* jobs_ = nullptr;
};

}  // namespace vorta3
