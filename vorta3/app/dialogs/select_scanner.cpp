/*
 * Keeps the scanner choice as plain data, without widgets, between a catalogue of scanners and the
 * INI file. Opening fills and sorts the names and finds the current one; the chosen name then
 * leads through the catalogue to its driver, whose section receives "Model". The settings step has
 * to write before OK, so each section's former value waits in written_ until OK drops it or Cancel
 * writes it back.
 */
#include "vorta3/app/dialogs/select_scanner.h"

#include <algorithm>

#include "platform/text_codec.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scanner_dialog.h"

namespace vorta3 {

namespace {

// Puts "alpha" before "Beta", where plain byte order would put the capital first.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return vd::platform::AsciiLower(x) < vd::platform::AsciiLower(y);
  });
}

}  // namespace

CSelectScannerDialog::CSelectScannerDialog(std::string currentName, CPxnScanner& catalogue, CSetScanIni& ini)
    : catalogue_(catalogue), ini_(ini), name_(std::move(currentName)) {}

void CSelectScannerDialog::OnInitDialog() {
  names_.clear();
  catalogue_.GetPxnScannerList(names_);
  std::stable_sort(names_.begin(), names_.end(), LessNoCase);
  const auto found = std::find_if(names_.begin(), names_.end(), [this](const std::string& name) {
    return vd::platform::EqualsIgnoreCase(name, name_);
  });
  // Without a match name_ stays as it was, so a later OnLookAgain can still find it; a match takes
  // the catalogue's spelling, "ALPHA" becoming "alpha".
  current_ = found == names_.end() ? -1 : static_cast<int>(found - names_.begin());
  if (current_ >= 0) name_ = names_[static_cast<size_t>(current_)];
}

void CSelectScannerDialog::OnLookAgain() {
  catalogue_.RefreshList();
  OnInitDialog();
}

void CSelectScannerDialog::OnSelect(int entry) {
  // A row of -1 keeps the earlier choice.
  if (entry < 0 || static_cast<size_t>(entry) >= names_.size()) return;
  current_ = entry;
  name_ = names_[static_cast<size_t>(entry)];
}

bool CSelectScannerDialog::SaveModel() {
  std::string driver;
  if (current_ < 0 || !catalogue_.ScannerToPxn(name_.c_str(), driver) || driver.empty()) return false;
  // The section is the driver's name, as the scanner loader reads it back.
  const bool seen = std::any_of(written_.begin(), written_.end(), [&](const auto& w) { return w.first == driver; });
  // Noted once per driver: a second write would otherwise record this dialog's own value as the
  // former one.
  if (!seen) written_.emplace_back(driver, ini_.GetString(driver, "Model"));
  return ini_.SetString(driver.c_str(), "Model", name_.c_str());
}

void CSelectScannerDialog::OnSettings(intptr_t owner, const ConfigureDriver& configure) {
  std::string driver;
  if (current_ < 0 || !catalogue_.ScannerToPxn(name_.c_str(), driver)) return;
  SaveModel();
  configure(driver, owner);
}

bool CSelectScannerDialog::OnOK() {
  if (!SaveModel()) return false;
  written_.clear();
  return true;
}

void CSelectScannerDialog::OnCancel() {
  for (const auto& [section, previous] : written_) ini_.SetString(section.c_str(), "Model", previous.c_str());
  written_.clear();
}

void CSelectScannerDialog::LoadAndConfigure(const std::string& driver, intptr_t owner) {
  ConfigureScannerDriver(driver, owner);
}

}  // namespace vorta3
