// The menu commands that open the page dialogs: go to page, the shown
// page's properties and the correction of the data logs page by page. The
// main frame asks this group before its own commands.
#pragma once

#include <string>

#include "vorta3/app/shell/command_group.h"
#include "vorta3/app/shell/vorta3_app.h"

namespace vorta3 {

class CDataLogFile;
class CEditCommands;
class CMainFrame;
class IPdfPageAccess;

inline constexpr int ID_IMAGE_PROPERTY = 32840;
inline constexpr int ID_DATALOG_CORRECT = 32842;

class CPageDialogCommands final : public ICommandGroup {
 public:
  // The logs may be none; `edit` (may be none) renames files and keeps the
  // undo copies of the logs in step with a correction.
  CPageDialogCommands(CVorta3App& app, CMainFrame& frame, CDataLogFile* barcodeLog, CDataLogFile* ocrLog,
                      CEditCommands* edit, IPdfPageAccess* pdf);

  bool Handles(int command) const override;
  bool IsCommandEnabled(int command) const override;
  void OnCommand(int command) override;

  void OnGotoPage();
  void OnImageProperty();
  void OnDataLogCorrect();

 private:
  CVorta3App& app_;
  CMainFrame& frame_;
  CDataLogFile* barcodeLog_;
  CDataLogFile* ocrLog_;
  CEditCommands* edit_;
  IPdfPageAccess* pdf_;
};

}  // namespace vorta3
