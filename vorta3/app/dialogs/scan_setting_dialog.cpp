/*
 * Decides what the scan-settings dialog offers, accepts and stores, with the mode picking the
 * child page that counts. The profile form starts from the General section and OnOK writes back
 * there; the job form starts from a job's record, and OnOK changes only the copy in m_Job. The
 * typed pages-per-file text is the source of the count: it is parsed whenever the multi-page
 * choices are rebuilt and again in OnOK. The file type and multi-page helpers are free functions,
 * so that other dialogs can use the same rules.
 */
#include "vorta3/app/dialogs/scan_setting_dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/app/dialogs/dialog_ids.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

// These numbers are positions in the list RebuildTypes makes, so the order there and the values
// here must change together.
constexpr int kTypeTiff = 0, kTypeBmp = 1, kTypeJpeg = 3;
constexpr int kTextScan = 55, kTextStop = 54;
constexpr int kTextBatchPaused = 873;
constexpr int kTextMailCaption = 231, kTextPrinterCaption = 257, kTextContinueCaption = 55;
// Counts the extension too: a name of 196 characters plus .tif just fits, one of 197 does not.
constexpr size_t kMaxMailNameChars = 200;
constexpr size_t kDeviceNameBytes = 32;

int Profile(const char* key, int fallback) { return vd::platform::GetProfileInt("General", key, fallback); }
void Write(const char* key, int value) { vd::platform::WriteProfileInt("General", key, value); }

}  // namespace

// ---- file-name page --------------------------------------------------------------------

CFileNamePage::CFileNamePage()
    : m_nFileType(Profile("ScanMail_Fmt", 2)),
      m_strName(vd::platform::GetProfileString("General", "ScanMail_Fil", "")) {}

// Takes over the values of a job's mail record. Edits stay in this page until OnOK copies them
// into m_Job.
CFileNamePage::CFileNamePage(const ScanMailSetting& mail)
    : m_nFileType(mail.FileFormatIndex),
      m_strName(mail.FileName),
      m_bProfileForm(false),
      m_Jpeg(mail.Jpeg),
      m_Pdf(mail.Pdf),
      m_Tiff(mail.Tiff) {}

void CFileNamePage::RebuildTypes(bool binaryScanner) {
  types_ = {"tif", "bmp", "pdf"};
  // JPEG is last so that leaving it out moves no other type. With a 1-bit scanner the list has
  // three entries, and a stored type 3 falls back to TIFF.
  if (!binaryScanner) types_.emplace_back("jpg");
  if (m_nFileType < 0 || m_nFileType >= static_cast<int>(types_.size())) m_nFileType = kTypeTiff;
}

std::string CFileNamePage::Extension() const { return GetTypeExtension(m_nFileType); }

bool CFileNamePage::FormatButtonEnabled() const { return FormatSettingsEnabled(m_nFileType); }

bool CFileNamePage::JpegButtonEnabled() const { return JpegSettingsEnabled(m_nFileType); }

FormatSettings FormatSettingsOf(int fileType) {
  const std::string ext = GetTypeExtension(fileType);
  if (vd::platform::EqualsIgnoreCase(ext, "PDF")) return FormatSettings::kPdf;
  if (vd::platform::EqualsIgnoreCase(ext, "TIF")) return FormatSettings::kTiff;
  return FormatSettings::kNone;
}

// Decides by exclusion, while FormatSettingsOf names the formats that have settings. A new file
// type has to be considered in both.
bool FormatSettingsEnabled(int fileType) {
  const std::string ext = GetTypeExtension(fileType);
  return !vd::platform::EqualsIgnoreCase(ext, "BMP") && !vd::platform::EqualsIgnoreCase(ext, "JPG");
}

bool JpegSettingsEnabled(int fileType) { return !vd::platform::EqualsIgnoreCase(GetTypeExtension(fileType), "BMP"); }

// ---- printer page ----------------------------------------------------------------------

CPrinterPage::CPrinterPage(PrinterBlob devMode, PrinterBlob devNames)
    : devMode_(std::move(devMode)), devNames_(std::move(devNames)) {}

std::string CPrinterPage::PrinterName() const {
  if (!devMode_) return {};
  // The name ends at the first zero byte, at 32 bytes or at the end of a shorter block, whichever
  // comes first, so a name that fills its field without a terminator is read correctly.
  const size_t room = std::min(devMode_->size(), kDeviceNameBytes);
  const auto* first = reinterpret_cast<const char*>(devMode_->data());
  return std::string(first, strnlen(first, room));
}

// The two blocks describe one printer and are replaced together; PrinterName then reads the new
// one.
void CPrinterPage::TakeChosenPrinter(PrinterBlob devMode, PrinterBlob devNames) {
  devMode_ = std::move(devMode);
  devNames_ = std::move(devNames);
}

// ---- the dialog -------------------------------------------------------------------------

ScanSettingServices ProgramScanSettingServices() {
  return {[] { return IsBinaryImage(); }, [] { return false; }, LoadedBatchSepScanner()};
}

// Members are initialised in the order the class declares them, not the order written here.
// services_ is declared last, so m_BatchSepPage gets batchSep before services is moved from.
CScanSettingDialog::CScanSettingDialog(int mode, PrinterBlob devMode, PrinterBlob devNames,
                                       ScanSettingServices services)
    : m_nSplitOn(Profile("Bunkatsu", 0)),
      m_nRotateOn(Profile("Rotate", 0)),
      m_nMultiPage(Profile("MultiPage", 1)),
      m_nPagesPerFile(Profile("PagesPerFile", 2)),
      m_nJpegQuality(Profile("JPEG_Value", 75)),
      m_PrinterPage(std::move(devMode), std::move(devNames)),
      m_BatchSepPage(services.batchSep),
      mode_(mode),
      profileForm_(true),
      services_(std::move(services)) {
  // The text must start out filled, because later steps parse it and overwrite the number with the
  // result.
  m_strPagesPerFile = std::to_string(m_nPagesPerFile);
}

// The job is copied into m_Job, and the caller's record is not changed. The JPEG quality comes
// from the record only in mail mode, otherwise from the profile.
CScanSettingDialog::CScanSettingDialog(int mode, const ScanCommonSetting& job, ScanSettingServices services)
    : m_nSplitOn(job.Bunkatsu.Enable),
      m_nRotateOn(job.Kaiten.Enable),
      m_nMultiPage(job.MultiPage),
      m_nPagesPerFile(job.PagesPerFile),
      m_nJpegQuality(mode == kMail ? job.Mail.Jpeg.Quality : Profile("JPEG_Value", 75)),
      m_Job(job),
      m_FileNamePage(job.Mail),
      m_PrinterPage(job.Print.hDevMode, job.Print.hDevNames),
      m_BatchSepPage(job.Continue.BatchIndex, job.Continue.SeparateItemValue, job.Continue.CreateDir,
                     job.Continue.SeparateAlways, services.batchSep),
      mode_(mode),
      profileForm_(false),
      services_(std::move(services)) {
  m_strPagesPerFile = std::to_string(m_nPagesPerFile);
  if (mode == kMail) m_FileNamePage.m_nTemplate = CFileNamePage::kJobTemplate;
}

int CScanSettingDialog::CaptionText() const {
  if (mode_ == kMail) return kTextMailCaption;
  if (mode_ == kPrinter) return kTextPrinterCaption;
  return kTextContinueCaption;
}
// The comparison relies on the mode numbers: mail is 1, printer is 2, and the continue modes lie
// above them.
int CScanSettingDialog::OkText() const { return mode_ <= kPrinter ? kTextOk : kTextScan; }
int CScanSettingDialog::CancelText() const { return mode_ <= kPrinter ? kTextCancel : kTextStop; }
int CScanSettingDialog::PauseText() const { return mode_ <= kPrinter ? 0 : kTextBatchPaused; }

// Changes the mode, the count and its text in place, so callers must show the values as they are
// afterwards. For a TIFF or PDF a mode of 5 becomes 2; for BMP and JPEG it becomes 0.
MultiPageChoices RebuildMultiPageChoices(int fileType, int& mode, int& pagesPerFile, std::string& pagesText) {
  MultiPageChoices choices;
  if (fileType == kTypeBmp || fileType == kTypeJpeg) {
    choices.texts = {666};
    mode = 0;
  } else {
    choices.texts = {666, 667, 668};
    mode = std::clamp(mode, 0, 2);
  }
  // The box is the truth: an empty or zero count reads as 2, not as the
  // count it held before.
  const int typed = PagesPerFileOf(pagesText);
  // An empty text or abc gives 2, and 007 is rewritten as 7. A typed 1 is kept here and refused by
  // OnOK if mode 2 is chosen.
  pagesPerFile = typed > 0 ? typed : 2;
  pagesText = std::to_string(pagesPerFile);
  // Mode 2 turns on the count, mode 0 the schema button, and mode 1 neither.
  choices.countEnabled = mode == 2;
  choices.schemaEnabled = mode == 0;
  return choices;
}

int PagesPerFileOf(const std::string& text) {
  // Four characters at most, so the conversion cannot overflow: 12345 is read as 1234. A sign, a
  // space or a letter among them gives 0.
  const std::string count = text.substr(0, 4);
  if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::atoi(count.c_str());
}

// In mail mode the page holds the file type and m_nFileType follows it. In the other modes
// m_nFileType is used as it was set.
MultiPageChoices CScanSettingDialog::RebuildMultiPage() {
  if (mode_ == kMail) m_nFileType = m_FileNamePage.m_nFileType;
  return RebuildMultiPageChoices(m_nFileType, m_nMultiPage, m_nPagesPerFile, m_strPagesPerFile);
}

bool CScanSettingDialog::OkEnabled() const { return mode_ != kMail || !m_FileNamePage.m_strName.empty(); }

// Sets both copies of the type, because RebuildMultiPage takes the page's one only in mail mode.
// The rebuild is called for its effect: a change to BMP, for example, puts the mode back to 0.
void CScanSettingDialog::OnFileTypeChanged(int type) {
  m_FileNamePage.m_nFileType = type;
  m_nFileType = type;
  RebuildMultiPage();
}

std::string CScanSettingDialog::SchemaExampleName() const {
  std::string name = m_FileNamePage.m_strName + "." + m_FileNamePage.Extension();
  // The limit covers the extension as well, so a very long name can lose it in the example.
  if (name.size() > 259) name.resize(259);
  return name;
}

bool CScanSettingDialog::CheckFileName() {
  const std::string& name = m_FileNamePage.m_strName;
  const std::string ext = m_FileNamePage.Extension();
  std::string full = name;
  // Only the length check uses the completed name: scan becomes scan.tif, while scan.TIF stays as
  // it is. m_strName itself is not changed.
  if (!vd::platform::EqualsIgnoreCase(GetFileExtension(name), ext)) full += "." + ext;
  if (full.size() > kMaxMailNameChars) {
    ShowFileNameError(full, kTextNameTooLong);
    return false;
  }
  if (HasInvalidFileNameChar(name.c_str())) {
    ShowFileNameError(name, kTextBadCharacter);
    return false;
  }
  return true;
}

// Shows the message itself, so a caller only has to return false. An empty m_strExtension is never
// refused.
bool CScanSettingDialog::RefusesJpegForBilevel() {
  if (!BinaryScanner()) return false;
  if (!vd::platform::EqualsIgnoreCase(m_strExtension, "JPG")) return false;
  AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextJpegBilevel), true);
  return true;
}

bool CScanSettingDialog::OnOK() {
  // Parsed again because the text may have changed since the last rebuild. Here an empty text
  // gives 0 rather than 2, so mode 2 refuses it.
  m_nPagesPerFile = PagesPerFileOf(m_strPagesPerFile);
  if (m_nMultiPage == 2 && (m_nPagesPerFile < 2 || m_nPagesPerFile > 9999)) {
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextPagesPerFile), true);
    return false;
  }
  if (profileForm_) {
    if (mode_ == kMail) {
      // The name is checked before the first write, so a refused one leaves the stored mail values
      // alone.
      if (!CheckFileName()) return false;
      Write("ScanMail_Fmt", m_FileNamePage.m_nFileType);
      vd::platform::WriteProfileString("General", "ScanMail_Fil", m_FileNamePage.m_strName);
    } else if (mode_ == kPrinter) {
      vd::platform::WriteProfileString("General", "Print_Name", m_PrinterPage.PrinterName());
    } else if (mode_ == kContinue || mode_ == kContinueMultiStream) {
      Write("DetectJobsep", m_BatchSepPage.GetBatchIndex());
      m_nJobSepValue = m_BatchSepPage.DetectValue();
      Write("BatchSeparateItemValue", m_BatchSepPage.m_nSeparateItemValue);
      Write("BarcodeSepSet_CreateDir", m_BatchSepPage.m_nCreateFolder);
      Write("BarcodeSepSet_SeparateAlways", m_BatchSepPage.m_nSeparateAlways);
      // The multi-stream mode shares the separation values above but is not held to the JPEG rule.
      if (mode_ == kContinue && RefusesJpegForBilevel()) return false;
    } else if (mode_ == kContinueMail) {
      if (RefusesJpegForBilevel()) return false;
    }
    // The values shared by the modes are left alone while a stored job runs; the mode's own values
    // above are written either way. A missing function counts as no job running.
    if (!services_.jobRunning || !services_.jobRunning()) {
      Write("Bunkatsu", m_nSplitOn);
      Write("MultiPage", m_nMultiPage);
      Write("PagesPerFile", m_nPagesPerFile);
      Write("Rotate", m_nRotateOn);
      // The type is derived from the same quality that is written next, so the two stored values
      // agree.
      Write("JPEG_QType", JpegQualityToQType(m_nJpegQuality));
      Write("JPEG_Value", m_nJpegQuality);
    }
    return true;
  }
  // From here on it is the job form: nothing goes to the profile, and the job editor reads the
  // result from m_Job.
  if (mode_ == kMail) {
    if (!CheckFileName()) return false;
    m_Job.Mail.FileName = m_FileNamePage.m_strName;
    m_Job.Mail.FileFormatIndex = m_FileNamePage.m_nFileType;
    m_Job.Mail.Jpeg = m_FileNamePage.m_Jpeg;
    m_Job.Mail.Pdf = m_FileNamePage.m_Pdf;
    m_Job.Mail.Tiff = m_FileNamePage.m_Tiff;
  } else if (mode_ == kPrinter) {
    m_Job.Print.hDevMode = m_PrinterPage.GetDevMode();
    m_Job.Print.hDevNames = m_PrinterPage.GetDevNames();
  } else if (mode_ == kContinue || mode_ == kContinueMail) {
    m_Job.Continue.BatchIndex = m_BatchSepPage.GetBatchIndex();
    m_Job.Continue.SeparateItemValue = m_BatchSepPage.m_nSeparateItemValue;
    m_Job.Continue.CreateDir = m_BatchSepPage.m_nCreateFolder;
    m_Job.Continue.SeparateAlways = m_BatchSepPage.m_nSeparateAlways;
    if (RefusesJpegForBilevel()) return false;
  }
  // Reached in each mode once its own checks have passed, since these choices belong to the job as
  // a whole.
  m_Job.Bunkatsu.Enable = m_nSplitOn;
  m_Job.MultiPage = m_nMultiPage;
  m_Job.PagesPerFile = m_nPagesPerFile;
  m_Job.Kaiten.Enable = m_nRotateOn;
  return true;
}

}  // namespace vorta3
