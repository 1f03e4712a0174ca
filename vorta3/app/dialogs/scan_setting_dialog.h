// The scan-settings dialog the scan commands show before scanning to mail,
// scanning to a printer, and when a scan asks whether to go on: one child
// page chosen by the mode (the mail file name, the printer, or the batch
// separation), rotation and split, and the multi-page choice. The profile
// form reads and writes General's values; the job form works on a copy of a
// job's record, which the job editor reads back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vorta3/app/dialogs/batch_sep_page.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

// The mail file's name and type.
class CFileNamePage {
 public:
  static constexpr int kTypeLabel = 1303, kNameLabel = 1305, kTypeList = 1000, kNameEdit = 1304, kFormatButton = 1467,
                       kJpegButton = 1499;
  static constexpr int kTypeLabelText = 220, kNameLabelJobText = 229, kNameLabelText = 412, kFormatButtonText = 760,
                       kJpegButtonText = 821;
  static constexpr int kProfileTemplate = 160, kJobTemplate = 200;

  CFileNamePage();                                  // profile form
  explicit CFileNamePage(const ScanMailSetting& mail);  // job form

  // "tif", "bmp", "pdf", and "jpg" unless the scanner delivers 1-bit pages;
  // a type past the list becomes TIFF.
  void RebuildTypes(bool binaryScanner);
  const std::vector<std::string>& TypeEntries() const { return types_; }
  std::string Extension() const;
  // The job form's format buttons: PDF or TIFF settings, and JPEG settings.
  bool FormatButtonEnabled() const;
  bool JpegButtonEnabled() const;

  int m_nFileType = 0;  // 0 TIFF, 1 BMP, 2 PDF, 3 JPEG
  std::string m_strName;
  bool m_bProfileForm = true;
  int m_nTemplate = kProfileTemplate;
  JpegSetting m_Jpeg;
  PdfSetting m_Pdf;
  TiffSetting m_Tiff;

 private:
  std::vector<std::string> types_;
};

// The printer a scan to printer prints on, as the two settings blocks.
class CPrinterPage {
 public:
  static constexpr int kLabel = 1306, kButton = 1321, kName = 1322;
  static constexpr int kLabelText = 391, kButtonText = 585;
  static constexpr int kTemplate = 176;

  CPrinterPage(PrinterBlob devMode, PrinterBlob devNames);

  // The device name the device-mode block holds (its first 32 bytes).
  std::string PrinterName() const;
  // Without a device-mode block (no printer) the settings button is off.
  bool ButtonEnabled() const { return devMode_ != nullptr && !devMode_->empty(); }
  // The system's print dialog was confirmed with these blocks; the next
  // time it starts from them.
  void TakeChosenPrinter(PrinterBlob devMode, PrinterBlob devNames);
  const PrinterBlob& GetDevMode() const { return devMode_; }
  const PrinterBlob& GetDevNames() const { return devNames_; }

 private:
  PrinterBlob devMode_;
  PrinterBlob devNames_;
};

// The multi-page list for a file type, shared by the scan-settings and the
// batch dialogs: its texts, and which of the count and the schema button
// are on. BMP and JPEG files hold one page, so their mode becomes 0; a
// count that is empty or 0 reads as 2.
struct MultiPageChoices {
  std::vector<int> texts;
  bool countEnabled = false;
  bool schemaEnabled = false;
};
MultiPageChoices RebuildMultiPageChoices(int fileType, int& mode, int& pagesPerFile, std::string& pagesText);
// A pages-per-file count as typed (up to 4 characters); 0 when it is no number.
int PagesPerFileOf(const std::string& text);

// The format buttons of the job forms by file type: the file format's own
// settings (PDF or TIFF; none for BMP and JPEG) and the JPEG settings (not
// for BMP).
enum class FormatSettings { kNone, kPdf, kTiff };
FormatSettings FormatSettingsOf(int fileType);
bool FormatSettingsEnabled(int fileType);
bool JpegSettingsEnabled(int fileType);

// What the dialog asks of the program around it.
struct ScanSettingServices {
  std::function<bool()> isBinaryImage;  // the scanner delivers 1-bit pages
  std::function<bool()> jobRunning;     // a stored job runs now
  BatchSepScanner batchSep;             // what the batch-separation page asks
};
ScanSettingServices ProgramScanSettingServices();

class CScanSettingDialog {
 public:
  static constexpr int kMail = 1, kPrinter = 2, kContinue = 3, kContinueMail = 4, kContinueMultiStream = 5;
  static constexpr int kTemplate = 159, kJobMailTemplate = 199;
  static constexpr int kPlaceHolder = 1311, kScannerLabel = 1297, kScannerButton = 1298, kRotateCheck = 1299,
                       kRotateButton = 1306, kSplitCheck = 1300, kSplitButton = 1304, kMultiGroup = 1253,
                       kMultiList = 1293, kCountLabel = 1451, kCountEdit = 1452, kSchemaButton = 1305,
                       kPauseLabel = 1312;
  static constexpr int kScannerLabelText = 366, kScannerButtonText = 9, kRotateText = 215, kRotateButtonText = 482,
                       kSplitText = 456, kSplitButtonText = 457, kMultiGroupText = 669, kCountText = 670,
                       kSchemaButtonText = 481;
  static constexpr int kTextPagesPerFile = 674, kTextNameTooLong = 283, kTextBadCharacter = 160,
                       kTextJpegBilevel = 803;

  CScanSettingDialog(int mode, PrinterBlob devMode, PrinterBlob devNames,
                     ScanSettingServices services = ProgramScanSettingServices());  // profile form
  CScanSettingDialog(int mode, const ScanCommonSetting& job,
                     ScanSettingServices services = ProgramScanSettingServices());  // job form

  int Mode() const { return mode_; }
  bool BinaryScanner() const { return services_.isBinaryImage && services_.isBinaryImage(); }
  bool ProfileForm() const { return profileForm_; }
  int CaptionText() const;
  int OkText() const;
  int CancelText() const;
  // The sentence above a batch paused between stacks of paper; 0 in the
  // forms that are no pause.
  int PauseText() const;

  // The multi-page list for the file type (the mode shown is m_nMultiPage).
  MultiPageChoices RebuildMultiPage();
  // Mode 1: OK only with a file name.
  bool OkEnabled() const;
  void OnFileTypeChanged(int type);
  // The name the naming-schema dialog shows as its example.
  std::string SchemaExampleName() const;

  // Checks and stores the choices; false (a message was shown) keeps the
  // dialog open.
  bool OnOK();

  int m_nSplitOn = 0, m_nRotateOn = 0, m_nMultiPage = 0, m_nPagesPerFile = 0, m_nFileType = 0;
  int m_nSplitType = 0, m_nRotateType = 0;
  int m_nJobSepValue = 0;
  bool m_bSeparationAllowed = true;
  std::string m_strExtension;  // modes 3 and 4: the extension of the file being written
  int m_nJpegQuality = 75;
  int m_nTemplate = kTemplate;
  // The text typed in the pages-per-file box (up to 4 characters).
  std::string m_strPagesPerFile;
  // Job form: the record, read back by the job editor.
  ScanCommonSetting m_Job;
  // Job form: the file the job editor keeps the driver's tags in while the
  // job is edited (empty: the driver's tags are not kept).
  std::string m_strDriverTags;

  CFileNamePage m_FileNamePage;
  CPrinterPage m_PrinterPage;
  CBatchSepPage m_BatchSepPage;

 private:
  bool CheckFileName();
  bool RefusesJpegForBilevel();

  int mode_;
  bool profileForm_;
  ScanSettingServices services_;
};

}  // namespace vorta3
