// The review scan (32832) in the program: full-screen mode and the page
// windows of the main frame, the scan status window, and Save As and Close
// All of the page edits.
#pragma once

#include <memory>

#include "vorta3/app/scan/commands/review_scan.h"
#include "vorta3/app/shell/command_group.h"

namespace vorta3 {

class CEditCommands;
class CMainFrame;
class CPageDialogCommands;
class CScanStatusDialog;

class CReviewScanCommands final : public ICommandGroup, public IReviewScanHost {
 public:
  CReviewScanCommands(CMainFrame& frame, CVorta3App& app, CScanRun& run, CScanSession& session,
                      CScanCommands& commands, CEditCommands& edits, CPageDialogCommands& pageDialogs);
  ~CReviewScanCommands() override;

  // Esc while the review scan runs.
  void OnEscape() { review_.OnEscape(); }
  void OnScanContinue() { review_.OnScanContinue(); }
  void OnPageBack() { review_.OnPageBack(); }

  bool Handles(int command) const override { return command == ID_REVIEW_SCAN_COMMAND; }
  bool IsCommandEnabled(int command) const override {
    return command == ID_REVIEW_SCAN_COMMAND && review_.IsCommandEnabled();
  }
  void OnCommand(int command) override;

  bool IsFullScreen() const override;
  void SetFullScreen(bool on) override;
  void Layout(int command) override;
  void HideBrightness() override;
  bool OpenStatus(const std::string& text) override;
  void StatusText(const std::string& text) override;
  void StatusToLowerRight() override;
  void StatusToCenter() override;
  void CloseStatus() override;
  int SaveAs() override;
  void CloseAll() override;

 private:
  CMainFrame& frame_;
  CVorta3App& app_;
  CEditCommands& edits_;
  CPageDialogCommands& pageDialogs_;
  CReviewScan review_;
  std::unique_ptr<CScanStatusDialog> status_;
};

}  // namespace vorta3
