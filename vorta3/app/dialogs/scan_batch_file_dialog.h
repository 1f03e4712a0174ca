// The batch settings shown with the save dialog of a scan to files: the
// batch separation and the scanner's automatic new-file mode, rotation,
// splitting, multi-stream output and the multi-page mode. They are read
// from General's values when the dialog opens and written back when the
// user confirms a file name.
#pragma once

#include <string>

#include "vorta3/app/dialogs/scan_setting_dialog.h"

namespace vorta3 {

// What the batch dialog reads of the loaded scanner besides the lists.
struct BatchScannerState {
  bool multiStreamSupported = false;
  bool detectPageType = false;  // automatic page-type detection on
  bool foldLargeSize = false;
};
BatchScannerState LoadedBatchScannerState();

class CScanBatchFileDialog {
 public:
  static constexpr int kTemplate = 162;  // the panel below the file dialog
  static constexpr int kBatchLabel = 1323, kBatchList = 1000, kSeparateLabel = 1505, kSeparateList = 1504,
                       kBarcodeButton = 1503, kScannerLabel = 1297, kScannerButton = 1298, kRotateCheck = 1299,
                       kRotateButton = 1306, kSplitCheck = 1300, kSplitButton = 1304, kStreamCheck = 1244,
                       kStreamButton = 1245, kMultiGroup = 1440, kMultiList = 1293, kCountLabel = 1451,
                       kCountEdit = 1450, kSchemaButton = 1305;
  static constexpr int kCaptionText = 212, kFilterText = 308;
  static constexpr int kTextJpegBilevel = 261, kTextPagesPerFile = 674, kTextBadCharacter = 160,
                       kTextPathTooLong = 283;

  explicit CScanBatchFileDialog(ScanSettingServices services = ProgramScanSettingServices(),
                                BatchScannerState scanner = LoadedBatchScannerState());
  virtual ~CScanBatchFileDialog() = default;
  CScanBatchFileDialog(const CScanBatchFileDialog&) = default;
  CScanBatchFileDialog& operator=(const CScanBatchFileDialog&) = delete;

  // The panel's template.
  virtual int Template() const { return kTemplate; }
  // General's values into the members.
  virtual void LoadSettings();
  // The file dialog's type changed (0 TIFF, 1 BMP, 2 PDF, 3 JPEG).
  void OnTypeChange(int fileType);
  MultiPageChoices RebuildMultiPage();
  // Multi-stream can be chosen only without automatic page-type detection
  // and folded large pages, and only with a scanner that has it.
  bool MultiStreamUsable() const;
  bool MultiStreamShown() const { return scanner_.multiStreamSupported; }
  void OnMultiStreamClicked(bool on);
  // The scanner's own dialog closed: what it may have changed in the
  // scanner is taken in, and multi-stream goes off where it no longer fits.
  void OnScannerSettingsClosed(BatchScannerState scanner);
  // With pages per file (or a stream that has it) there is no separation.
  bool PagesPerFileInUse() const;
  void RebuildSeparationLists();
  void OnSeparateChanged(int index);
  void OnBatchChanged(int index);

  // The user confirmed `path` (folder, name and extension as typed). The
  // type's extension is added when the name lacks it. False, after a
  // message, keeps the dialog open; true wrote the settings.
  bool OnFileNameOK(std::string& path);
  // The members into General's values; `path` is the confirmed path.
  virtual void SaveSettings(const std::string& path);

  // The example name the naming-schema dialog shows.
  std::string SchemaExampleName(const std::string& typedName) const;

  int m_nFileType = 0;
  int m_nSplitOn = 0, m_nRotateOn = 0, m_nMultiStream = 0;
  int m_nMultiPage = 1, m_nPagesPerFile = 2;
  std::string m_strPagesPerFile = "2";
  CBatchSepPage m_Lists;

 protected:
  // With two streams: whether either output is split by pages per file.
  virtual bool IsStreamPagesPerFile() const;
  // The batch-separation entry as stored, shown when the scanner offers it.
  int storedBatchIndex_ = 0;

 private:
  ScanSettingServices services_;
  BatchScannerState scanner_;
};

}  // namespace vorta3
