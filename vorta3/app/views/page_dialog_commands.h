// The menu commands that open the page dialogs: go to page, the shown
// page's properties, the correction of the data logs page by page, and the
// brightness and contrast tool window (which follows the active page window
// and takes the view's Left and Right keys while one of its bars has the
// focus). The main frame asks this group before its own commands.
#pragma once

#include <memory>
#include <string>

#include "vorta3/app/shell/command_group.h"
#include "vorta3/app/shell/vorta3_app.h"

namespace vorta3 {

class CBrightnessDialog;
class CBrightnessView;
class CDataLogFile;
class CEditCommands;
class CMainFrame;
class IPdfPageAccess;

inline constexpr int ID_IMAGE_PROPERTY = 32840;
inline constexpr int ID_DATALOG_CORRECT = 32842;
inline constexpr int ID_BRIGHTNESS = 32814;
inline constexpr int ID_VIEW_KEY_LEFT = 6402;
inline constexpr int ID_VIEW_KEY_RIGHT = 6403;

class CPageDialogCommands final : public ICommandGroup {
 public:
  // The logs may be none; `edit` (may be none) renames files and keeps the
  // undo copies of the logs in step with a correction.
  CPageDialogCommands(CVorta3App& app, CMainFrame& frame, CDataLogFile* barcodeLog, CDataLogFile* ocrLog,
                      CEditCommands* edit, IPdfPageAccess* pdf);
  ~CPageDialogCommands() override;

  bool Handles(int command) const override;
  bool IsCommandEnabled(int command) const override;
  void OnCommand(int command) override;

  void OnGotoPage();
  void OnImageProperty();
  void OnDataLogCorrect();
  void OnBrightness();
  // The active page window shows another page (or none).
  void OnPageShown();
  CBrightnessView* BrightnessTool() const { return brightnessView_.get(); }
  // The append- and replace-by-scan commands hide the tool before their dialog.
  void HideBrightnessTool();

 private:
  CVorta3App& app_;
  CMainFrame& frame_;
  CDataLogFile* barcodeLog_;
  CDataLogFile* ocrLog_;
  CEditCommands* edit_;
  IPdfPageAccess* pdf_;
  std::unique_ptr<CBrightnessDialog> brightness_;
  std::unique_ptr<CBrightnessView> brightnessView_;
};

}  // namespace vorta3
