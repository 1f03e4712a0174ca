// The window of a scanner's own settings dialog: the device's settings under
// their groups' headings, each with the editor its kind asks for (check box,
// spin box over the range, list of choices, text field, button), greyed
// while inactive; OK keeps what was set, Cancel puts it back. The logic is
// DeviceSettingsDialog's; this only shows it.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "imagingkit/scanner/device_settings.h"

class QLabel;
class QVBoxLayout;
class QWidget;

namespace vd::scanner {

class DeviceSettingsView final : public QDialog {
 public:
  DeviceSettingsView(DeviceSettingsDialog& dialog, QWidget* parent = nullptr);

  // The editor of a setting (tests find and work it as a user would).
  QWidget* Editor(const std::string& key) const;
  // What the dialog said about the last change ("" when it was taken).
  QString Message() const;

 private:
  void Build();
  void ShowValues();
  void OnEdit(const std::string& key, const std::string& value);

  DeviceSettingsDialog& dialog_;
  QWidget* lines_ = nullptr;  // rebuilt whenever the settings change their layout
  QVBoxLayout* outer_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* preview_ = nullptr;  // the program's page, when it gave one
  std::map<std::string, QWidget*> editors_;
  std::map<std::string, QWidget*> labels_;
  bool showing_ = false;  // values being put into editors: not the user's edits
  bool rebuild_pending_ = false;
};

// Makes this window the dialog every scanner device shows (a QApplication
// must run). `owner` of a request is matched against the program's windows
// (a widget's address or its window id); an unknown owner gives the active
// window.
void InstallSettingsWindow();

}  // namespace vd::scanner
