/*
 * Holds the settings of the two data logs while they are edited and checks them before they are
 * kept. The constructor fills logs_ from the profile, and SetClientParam can replace them with a
 * client's record. OnInitDialog then copies the current tab into edit_, the copy that the edit
 * methods change. A tab change and OnOK put edit_ back into logs_, so Back loses what is still in
 * edit_. In the profile form OnOK writes the values; in the client form GetClientParam hands them
 * over.
 */
#include "vorta3/app/dialogs/data_log_settings.h"

#include <string_view>

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/settings/datalog/log_file_io.h"

namespace vorta3 {

namespace {

using vd::platform::GetProfileInt;
using vd::platform::GetProfileString;
using vd::platform::WriteProfileInt;
using vd::platform::WriteProfileString;

constexpr char kSection[] = "General";
// This array, the two below and logs_ share one order, barcode at 0 and OCR at 1, the same as
// Index() returns. An entry out of order would mix up the logs.
constexpr std::array<std::string_view, 2> kDefaultNames{"barcodelog.csv", "ocrlog.csv"};
constexpr std::array<const char*, 2> kEnableValues{"BarcodeLogFileEnable", "OcrLogFileEnable"};
constexpr std::array<const char*, 2> kPathValues{"BarcodeLogFilePath", "OcrLogFilePath"};
constexpr char kTabValue[] = "DataLogFileDialog_CurrentTab";
// What a file name cannot hold, in the order they are looked for.
constexpr std::string_view kBadChars = "\\/:,;*?\"<>|";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

}  // namespace

std::string CDataLogSettingDialog::NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CDataLogSettingDialog::CleanName(std::string name) {
  for (std::size_t at = name.find_first_of(kBadChars); at != std::string::npos; at = name.find_first_of(kBadChars))
    name.erase(at, 1);
  // Tested after the removal, so a blank that only then comes first counts too: ": log" becomes "
  // log" and ends up empty.
  if (!name.empty() && name.front() == ' ') name.clear();
  return name;
}

std::string CDataLogSettingDialog::WithCsvExtension(std::string path) {
  const std::size_t dot = path.rfind('.');
  // The last dot may belong to a folder: "/d.x/log" gives "x/log", which isn't csv, so the
  // extension is still added. The view points into path and must not be used once path has grown.
  const std::string_view extension = dot == std::string::npos ? std::string_view() : std::string_view(path).substr(dot + 1);
  if (!vd::platform::EqualsIgnoreCase(extension, "csv")) path += ".csv";
  return path;
}

CDataLogSettingDialog::CDataLogSettingDialog() {
  for (std::size_t i = 0; i < logs_.size(); ++i) {
    Log& log = logs_[i];
    log.enable = GetProfileInt(kSection, kEnableValues[i], 0);
    log.path = GetProfileString(kSection, kPathValues[i], "");
    if (log.path.empty()) log.path = datalog::DefaultLogPath(kDefaultNames[i]);
    log.name = NameOf(log.path);
    // The path is a folder with a separator at its end, so the default name goes behind it:
    // "/logs/" becomes "/logs/ocrlog.csv" for the OCR log.
    if (log.name.empty()) {
      log.name = kDefaultNames[i];
      log.path += (log.path.empty() || log.path.back() == '/' ? "" : "/") + log.name;
    }
  }
  tab_ = GetProfileInt(kSection, kTabValue, kBarcode) == kOcr ? kOcr : kBarcode;
}

// Call it before OnInitDialog, which copies from logs_. The tab stays the one read from the
// profile. Unlike the constructor, this fills in no default names, so an empty path stays empty
// until OnOK refuses it.
void CDataLogSettingDialog::SetClientParam(const BarcodeOcrSetting* setting, bool showBack, bool backEnabled) {
  if (setting == nullptr) return;
  clientMode_ = true;
  showBack_ = showBack;
  backEnabled_ = backEnabled;
  logs_[0] = {setting->BarcodeEnable, NameOf(setting->BarcodeFileName), setting->BarcodeFileName};
  logs_[1] = {setting->OcrEnable, NameOf(setting->OcrFileName), setting->OcrFileName};
}

void CDataLogSettingDialog::GetClientParam(BarcodeOcrSetting* setting) const {
  if (setting == nullptr) return;
  setting->BarcodeEnable = logs_[0].enable;
  setting->OcrEnable = logs_[1].enable;
  setting->BarcodeFileName = logs_[0].path;
  setting->OcrFileName = logs_[1].path;
}

void CDataLogSettingDialog::OnInitDialog() {
  edit_ = logs_[Index(tab_)];
  UpdateEnables();
}

std::string CDataLogSettingDialog::Folder() const { return FolderOf(edit_.path); }

void CDataLogSettingDialog::UpdateEnables() {
  // A scanner without barcodes keeps the barcode log off.
  if (tab_ == kBarcode && !barcodeSupport_) {
    edit_.enable = 0;
    // The stored copy is cleared as well, because Back doesn't store edit_ and GetClientParam
    // reads logs_.
    logs_[0].enable = 0;
  }
}

void CDataLogSettingDialog::Rebuild() { edit_.path = FolderOf(edit_.path) + "/" + edit_.name; }

void CDataLogSettingDialog::OnCheck(bool on) {
  edit_.enable = on ? 1 : 0;
  UpdateEnables();
}

void CDataLogSettingDialog::OnNameEdited(std::string name) {
  edit_.name = CleanName(std::move(name));
  Rebuild();
}

void CDataLogSettingDialog::OnTabChanged(int tab) {
  // Must come before tab_ changes, since tab_ selects the slot that the edits belong to.
  logs_[Index(tab_)] = edit_;
  tab_ = tab == kOcr ? kOcr : kBarcode;
  edit_ = logs_[Index(tab_)];
  UpdateEnables();
}

std::string CDataLogSettingDialog::BrowseName() {
  if (edit_.name.empty()) edit_.name = kDefaultNames[Index(tab_)];
  return edit_.name;
}

void CDataLogSettingDialog::OnBrowsed(std::string path) {
  if (!path.empty()) edit_.path = WithCsvExtension(std::move(path));
  // Also runs when the chooser was cancelled. The name is then taken from the unchanged path
  // again, which undoes a default name that BrowseName had filled in.
  edit_.name = NameOf(edit_.path);
  Rebuild();
}

bool CDataLogSettingDialog::Refuse(const std::string& message) {
  edit_ = logs_[Index(tab_)];  // shows what the checks made of the tab's path
  AppMessageBox(owner_, message, true);
  return false;
}

bool CDataLogSettingDialog::OnOK() {
  logs_[Index(tab_)] = edit_;
  for (Log& log : logs_) {
    // An empty name would leave a log called ".csv" in its folder.
    if (NameOf(log.path).empty()) return Refuse(GetLocalize().GetMessageText(kNoNameText));
    log.path = WithCsvExtension(std::move(log.path));
    log.name = NameOf(log.path);
    // Measured with the extension in place: a path of 196 bytes without ".csv" reaches 200 and
    // passes, one of 197 is refused.
    if (log.path.size() > kMaxPathBytes) return Refuse(log.path + "\n" + GetLocalize().GetMessageText(kTooLongText));
  }
  // Both paths have their extension by now, so "/logs/a" and "/logs/A.csv" count as the same file.
  if (vd::platform::EqualsIgnoreCase(logs_[0].path, logs_[1].path))
    return Refuse(GetLocalize().GetMessageText(kSameFileText));
  if (!clientMode_) {
    bool written = true;
    for (std::size_t i = 0; i < logs_.size(); ++i) {
      // The write stands left of && so that it runs even after an earlier one failed; the other
      // way round, the first failure would skip the rest.
      written = WriteProfileString(kSection, kPathValues[i], logs_[i].path) && written;
      written = WriteProfileInt(kSection, kEnableValues[i], logs_[i].enable) && written;
    }
    written = WriteProfileInt(kSection, kTabValue, tab_) && written;
    if (!written) return false;
  }
  okFlag_ = 1;
  return true;
}

}  // namespace vorta3
