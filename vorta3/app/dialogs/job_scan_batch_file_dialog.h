// The batch dialog working on a stored job's scan-to-folder record instead
// of General's values: the job editor and the client hand it the record and
// take it back after OK. Two more buttons edit the output format's own
// settings into the record, and the scanner driver's tags travel through
// the driver-settings file rather than the job's tag file (in client mode
// they are neither read nor written there).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "vorta3/app/dialogs/scan_batch_file_dialog.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

// Restores the loaded driver's tags from a file / saves them into it.
struct DriverTagFile {
  std::function<void(const std::filesystem::path&)> load;
  std::function<void(const std::filesystem::path&)> save;
};
DriverTagFile ProgramDriverTagFile();

class CJobScanBatchFileDialog final : public CScanBatchFileDialog {
 public:
  static constexpr int kTemplate = 198;
  static constexpr int kFileSettingsButton = 1463, kJpegButton = 1498;
  static constexpr int kFileSettingsText = 760, kJpegText = 821;

  // `driverTags` names the driver-settings file.
  explicit CJobScanBatchFileDialog(std::string driverTags,
                                   ScanSettingServices services = ProgramScanSettingServices(),
                                   BatchScannerState scanner = LoadedBatchScannerState(),
                                   DriverTagFile tags = ProgramDriverTagFile());

  int Template() const override { return kTemplate; }

  // The record the dialog starts from, and the record after OK.
  void SetSetting(const ScanFileSetting& setting) { record_ = setting; }
  const ScanFileSetting& GetSetting() const { return record_; }
  // A text for the file dialog's OK button (empty: the dialog's own).
  void SetOkCaption(std::string caption) { okCaption_ = std::move(caption); }
  const std::string& OkCaption() const { return okCaption_; }
  bool m_bClientMode = false;

  void LoadSettings() override;
  void SaveSettings(const std::string& path) override;
  // Around the scanner's own dialog: the driver's tags come from the
  // driver-settings file and go back into it.
  void BeforeScannerDialog();
  void AfterScannerDialog();
  // The quality the driver's dialog left; its quality type follows it.
  void TakeJpegQuality(int quality);
  BarcodeSepSet& BarcodeSeparation() { return record_.BarcodeSep; }


  // The option dialogs' answers go into the record.
  EnableType& Split() { return record_.Bunkatsu; }
  EnableType& Rotation() { return record_.Kaiten; }
  SchemaSetting& Schema() { return record_.Schema; }
  MultiStreamSetting& MultiStream() { return record_.MultiStream; }
  const ScanFileSetting& Record() const { return record_; }

  // Working copies the format buttons edit; the record takes them on OK.
  JpegSetting m_Jpeg;
  PdfSetting m_Pdf;
  TiffSetting m_Tiff;

 protected:
  bool IsStreamPagesPerFile() const override;

 private:
  void LoadDriverSettings();
  void SaveDriverSettings();
  std::string driverTags_;
  DriverTagFile tags_;
  ScanFileSetting record_;
  std::string okCaption_;
};

}  // namespace vorta3
