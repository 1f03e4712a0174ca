// The settings commands of the Scan and Settings menus: the scanner choice,
// the driver's own settings, the TIFF, PDF and JPEG output settings, the
// data logs, the folder-size warnings and the OCR settings. The dialogs are reached through
// ISettingsDialogs, so the rules around them run without a display.
#pragma once

#include <optional>
#include <string>

#include "imagingkit/pixm.h"
#include "vorta3/app/scan/pipeline/scan_session.h"
#include "vorta3/app/shell/command_group.h"
#include "vorta3/app/shell/vorta3_app.h"

namespace vorta3 {

class ISettingsDialogs {
 public:
  virtual ~ISettingsDialogs() = default;
  // The scanner choice starting from `requested`; the chosen scanner, or
  // nothing when the user cancels.
  virtual std::optional<std::string> SelectScanner(const std::string& requested) = 0;
  // The loaded driver's own settings dialog over the main window.
  virtual void ScannerSettings(PIXM_PAGE preview) = 0;
  // The TIFF (32783), PDF (32784) or JPEG (32785) output settings.
  virtual void OutputSettings(int command) = 0;
  virtual void DataLogSettings(bool barcodeSupported) = 0;
  virtual void FolderCapacitySettings() = 0;
  virtual void MultiStreamSettings() = 0;
  // The OCR settings, their area drawn on the page at `pageReference`
  // (none when empty); true when confirmed.
  virtual bool OcrSettings(const std::string& pageReference) = 0;
};

class CSettingsCommands final : public ICommandGroup {
 public:
  CSettingsCommands(CVorta3App& app, CScanSession& session, ISettingsDialogs& dialogs);

  bool Handles(int command) const override;
  bool IsCommandEnabled(int command) const override;
  void OnCommand(int command) override;

  void OnSelectScanner();
  void OnScansettings();
  void OnDataLogSettings();
  void OnMultiStreamSettings();
  void OnOcrSettings();

 private:
  // The page shown first in the page windows; empty without pages.
  std::string ShownPageReference() const;
  CVorta3App& app_;
  CScanSession& session_;
  ISettingsDialogs& dialogs_;
};

}  // namespace vorta3
