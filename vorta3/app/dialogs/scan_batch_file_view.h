// The save dialog of a scan to files on screen: Qt's own (not the desktop's)
// file dialog with the batch settings panel below it, so both are checked
// together when the user confirms a name.
#pragma once

#include <QFileDialog>

#include <string>

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/page_scan_dialogs.h"
#include "vorta3/app/dialogs/scan_batch_file_dialog.h"

namespace vorta3 {

class CJobScanBatchFileDialog;

// The batch settings panel (template 162, or 198 for a stored job). The
// scanner's own settings show the page at `currentReference` (none when
// empty) as their preview.
class CScanBatchPanel final : public CVortaDialog {
 public:
  CScanBatchPanel(CScanBatchFileDialog& model, std::string currentReference, ScannerSettingsRun scanner);
  void ShowAll();
  // The name the stream settings show in their naming examples.
  void SetFileTitle(std::string title) { fileTitle_ = std::move(title); }

 private:
  void OnInitDialog() override;
  void ShowMultiPage();
  void ShowLists();
  void OnScannerSettings();
  void OnSplitSettings();
  void OnRotateSettings();
  void OnMultiStreamSettings();
  void OnSchemaSettings();
  void OnFileSettings();
  void OnJpegSettings();
  CScanBatchFileDialog& model_;
  // The stored job's variant, or null for the profile's dialog.
  CJobScanBatchFileDialog* job_;
  std::string currentReference_;
  ScannerSettingsRun scanner_;
  std::string fileTitle_;
};

class CScanBatchFileView final : public QFileDialog {
 public:
  // `name` and `folder` start the dialog; `fileType` picks the filter;
  // `currentReference` is the page the scanner's dialog previews.
  CScanBatchFileView(CScanBatchFileDialog& model, QWidget* owner, const std::string& folder, const std::string& name,
                     int fileType, std::string currentReference = {},
                     ScannerSettingsRun scanner = RunLoadedScannerSettings);
  // After OK: the confirmed path, the type's extension added.
  const std::string& Path() const { return path_; }
  CScanBatchPanel* Panel() const { return panel_; }

  // The filters of text 308 ("name|pattern|..."), in file-type order.
  static QStringList Filters();

 protected:
  void accept() override;

 private:
  CScanBatchFileDialog& model_;
  CScanBatchPanel* panel_;
  std::string path_;
};

}  // namespace vorta3
