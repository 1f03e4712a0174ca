/*
 * Runs the batch dialog on a ScanFileSetting record. LoadSettings copies the record into the
 * dialog's members and SaveSettings copies them back with the confirmed path, so a caller uses
 * SetSetting before and GetSetting after. The driver's tags are loaded before the record is read
 * and saved after it is written, and the same two steps surround the scanner's own dialog. In
 * client mode, or without a file name, the tags are left alone.
 */
#include "vorta3/app/dialogs/job_scan_batch_file_dialog.h"

#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/scanner/scan_load.h"

namespace vorta3 {

DriverTagFile ProgramDriverTagFile() {
  return {[](const std::filesystem::path& file) { LoadScannerTags(file, true); },
          [](const std::filesystem::path& file) { SaveScannerTags(file); }};
}

CJobScanBatchFileDialog::CJobScanBatchFileDialog(std::string driverTags, ScanSettingServices services,
                                                 BatchScannerState scanner, DriverTagFile tags)
    : CScanBatchFileDialog(std::move(services), scanner), driverTags_(std::move(driverTags)), tags_(std::move(tags)) {}

void CJobScanBatchFileDialog::LoadDriverSettings() {
  // Calling an empty std::function would throw, so a missing handler skips the step instead.
  if (!m_bClientMode && !driverTags_.empty() && tags_.load) tags_.load(driverTags_);
}

void CJobScanBatchFileDialog::SaveDriverSettings() {
  if (!m_bClientMode && !driverTags_.empty() && tags_.save) tags_.save(driverTags_);
}

void CJobScanBatchFileDialog::LoadSettings() {
  LoadDriverSettings();
  m_nSplitOn = record_.Bunkatsu.Enable;
  m_nMultiPage = record_.MultiPage;
  m_nPagesPerFile = record_.PagesPerFile;
  m_strPagesPerFile = std::to_string(m_nPagesPerFile);
  m_nRotateOn = record_.Kaiten.Enable;
  // Where multi-stream is not usable the dialog starts with 0, whatever the record holds.
  m_nMultiStream = MultiStreamUsable() ? record_.MultiStream.Enable : 0;
  storedBatchIndex_ = record_.BatchIndex;
  m_nFileType = record_.FileFormatIndex;
  m_Pdf = record_.Pdf;
  m_Jpeg = record_.Jpeg;
  m_Tiff = record_.Tiff;
  m_Lists.m_nSeparateItemValue = record_.BatchSeparateItemValue;
}

void CJobScanBatchFileDialog::SaveSettings(const std::string& path) {
  record_.Bunkatsu.Enable = m_nSplitOn;
  record_.MultiPage = m_nMultiPage;
  record_.Kaiten.Enable = m_nRotateOn;
  record_.PagesPerFile = m_nPagesPerFile;
  record_.MultiStream.Enable = m_nMultiStream;
  record_.BatchIndex = storedBatchIndex_;
  record_.FileName = path;
  record_.FileFormatIndex = m_nFileType;
  record_.Pdf = m_Pdf;
  record_.Jpeg = m_Jpeg;
  record_.Tiff = m_Tiff;
  record_.BatchSeparateItemValue = m_Lists.m_nSeparateItemValue;
  SaveDriverSettings();
}

void CJobScanBatchFileDialog::BeforeScannerDialog() { LoadDriverSettings(); }

void CJobScanBatchFileDialog::AfterScannerDialog() { SaveDriverSettings(); }

void CJobScanBatchFileDialog::TakeJpegQuality(int quality) {
  m_Jpeg.Quality = quality;
  m_Jpeg.QType = JpegQualityToQType(quality);
}

bool CJobScanBatchFileDialog::IsStreamPagesPerFile() const {
  // One stream set to 2 is enough; whether multi-stream is enabled is not looked at here.
  return record_.MultiStream.Multi1 == 2 || record_.MultiStream.Multi2 == 2;
}

}  // namespace vorta3
