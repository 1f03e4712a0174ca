// Scan to mail and scan to printer: batches that are not kept as files of
// the user's choice. A mail scan writes its pages into the temporary folder
// and hands them to the user's mail program; a printer scan writes one
// temporary multi-page TIFF and prints every page as it arrives.
#pragma once

#include "vorta3/app/scan/commands/scan_commands.h"
#include "vorta3/app/shell/command_group.h"
#include "vorta3/services/mail/mail_sender.h"
#include "vorta3/services/print/page_printer.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

// The scan-settings question these commands ask when no stored job runs.
class IScanSettingsQuestion {
 public:
  virtual ~IScanSettingsQuestion() = default;
  // Shows the scan settings in `mode` (1 mail, 2 printer); what the user
  // chooses is stored in the profile. False when the user cancels.
  virtual bool AskScanSettings(int mode) = 0;
};

class CScanOutputCommands final : public ICommandGroup {
 public:
  CScanOutputCommands(CVorta3App& app, CScanRun& run, CScanSession& session, CScanCommands& commands,
                      print::IPagePrinter& printer, mail::CMailSender& mail);

  void SetQuestion(IScanSettingsQuestion* question) { question_ = question; }
  bool Handles(int command) const override;
  bool IsCommandEnabled(int command) const override;
  void OnCommand(int command) override;

  void OnScanMail();
  void OnScanPrint();

 private:
  // An idle program with its scanner loaded; else the job run ends.
  bool PrepareIdleScan();
  bool ReadMailJob();
  bool ReadMailProfile();
  void RemovePageOverTheLimit();

  CVorta3App& app_;
  CScanRun& run_;
  CScanSession& session_;
  CScanCommands& commands_;
  print::IPagePrinter& printer_;
  mail::CMailSender& mail_;
  IScanSettingsQuestion* question_ = nullptr;
};

}  // namespace vorta3
