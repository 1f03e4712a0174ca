// The choice of the scanner the program loads: the catalogue's scanners in
// a sorted list with the current one chosen, the chosen driver's own
// settings, and the scanner recorded as its driver's "Model" in SETSCAN.INI.
// Only OK keeps a choice: Cancel puts back any "Model" the settings button
// had to write for the driver's own dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vorta3/services/scanner/pxn_scanner.h"

namespace vorta3 {

class CSelectScannerDialog {
 public:
  static constexpr int kSettingsButton = 1495, kList = 1470, kListLabel = 1494, kLookAgainButton = 1496;
  static constexpr int kCaptionText = 587, kListLabelText = 588, kSettingsText = 298, kLookAgainText = 877;

  // Shows a driver's own settings dialog over `owner`.
  using ConfigureDriver = std::function<void(const std::string& driver, intptr_t owner)>;

  explicit CSelectScannerDialog(std::string currentName, CPxnScanner& catalogue = GetPxnScanner(),
                                CSetScanIni& ini = GetSetScanIni());

  // Lists the scanners and chooses the current one (any case).
  void OnInitDialog();
  const std::vector<std::string>& Names() const { return names_; }
  // -1 when no entry is chosen: then only Cancel closes.
  int CurrentEntry() const { return current_; }
  bool CanConfirm() const { return current_ >= 0; }
  void OnSelect(int entry);
  // Asks the drivers for their scanners again (the list is otherwise kept
  // for the whole run) and lists them, the current one chosen again when it
  // is still there.
  void OnLookAgain();
  // The settings button: the driver learns the chosen model first.
  void OnSettings(intptr_t owner, const ConfigureDriver& configure = LoadAndConfigure);
  // Records the choice; false when it could not be written.
  bool OnOK();
  void OnCancel();

  const std::string& GetScannerName() const { return name_; }
  // Writes the chosen scanner as its driver's "Model"; false when the
  // scanner has no driver in the catalogue or the file refused it.
  bool SaveModel();

  // The driver's configuration dialog (ConfigureScannerDriver): the loaded
  // scanner itself, or the driver loaded for it with its saved tags.
  static void LoadAndConfigure(const std::string& driver, intptr_t owner);

 private:
  CPxnScanner& catalogue_;
  CSetScanIni& ini_;
  std::string name_;
  std::vector<std::string> names_;
  int current_ = -1;
  // Sections whose "Model" this dialog wrote, with the value they had before.
  std::vector<std::pair<std::string, std::string>> written_;
};

}  // namespace vorta3
