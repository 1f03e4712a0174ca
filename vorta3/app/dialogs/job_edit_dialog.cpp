#include "vorta3/app/dialogs/job_edit_dialog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/text_codec.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/pages/app_folders.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {

namespace {

void Show(int text) { AppMessageBox(nullptr, GetLocalize().GetMessageText(text), false); }

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The first `count` characters of a UTF-8 text, or the whole text.
std::string FirstCharacters(const std::string& text, std::size_t count, bool& cut) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) at = vd::platform::Utf8Next(text, at);
  cut = at < text.size();
  return text.substr(0, at);
}

}  // namespace

CJobEditDialog::CJobEditDialog(CJobFile& jobs, std::string driverTags) : jobs_(jobs), parked_(std::move(driverTags)) {}

CJobEditDialog::CJobEditDialog(CJobFile& jobs) : jobs_(jobs) {
  // Each editor parks the tags in a folder of its own: two editors side by
  // side never read or drop each other's.
  if (const auto temp = GetTempFolder()) scratch_ = vd::platform::OwnedTempFolder::Create(*temp, "job-");
  if (scratch_) {
    parked_ = (scratch_->path() / "driverSettingTempFile.dat").string();
  } else {
    WriteAppLog("CJobEditDialog: no private folder for the driver tags");
  }
}

CJobEditDialog::~CJobEditDialog() { DropParkedTags(); }

void CJobEditDialog::DropParkedTags() {
  std::error_code ec;
  if (!parked_.empty()) std::filesystem::remove(parked_, ec);
}

void CJobEditDialog::OnInitDialog() {
  job_ = jobs_.GetJobNo();
  title_ = jobs_.ReadString("Title");
  function_ = jobs_.ReadInt("Function");
  const auto at = std::find(kFunctionCodes.begin(), kFunctionCodes.end(), function_);
  functionIndex_ = at == kFunctionCodes.end() ? 0 : static_cast<int>(at - kFunctionCodes.begin());
  jobs_.ReadSettingFile(m_File);
  jobs_.ReadSettingCommon(m_Common);
  // Tags left by an editor that never ended belong to no job: a job without
  // a tag file of its own must not pick them up.
  DropParkedTags();
  const std::string tags = TagFileOfFunction();
  if (IsFile(tags) && !parked_.empty() && !pages::CopyFileAtomically(tags, parked_))
    WriteAppLogS("CJobEditDialog: the job's driver tags could not be parked: %s", tags.c_str());
}

std::string CJobEditDialog::NumberText() const {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", job_);
  return text;
}

void CJobEditDialog::OnTitleChanged(std::string text) {
  title_ = !text.empty() && text.front() == ' ' ? std::string() : std::move(text);
}

void CJobEditDialog::OnChooseFunction(int index) {
  if (index < 0 || index >= static_cast<int>(kFunctionCodes.size())) return;
  functionIndex_ = index;
  function_ = kFunctionCodes[static_cast<size_t>(index)];
}

int CJobEditDialog::DetailsFunction() {
  if (std::find(kFunctionCodes.begin(), kFunctionCodes.end(), function_) == kFunctionCodes.end())
    function_ = kFunctionCodes[static_cast<size_t>(functionIndex_)];
  return function_;
}

std::string CJobEditDialog::TagFileOfFunction() const {
  if (function_ == kJobScanToFolder) return m_File.ScannerSettingFile;
  if (function_ == kJobScanToMail || function_ == kJobScanToPrinter) return m_Common.ScannerSettingFile;
  return {};
}

bool CJobEditDialog::OnOK() {
  if (title_.empty()) {
    Show(kTextNoTitle);
    return false;
  }
  bool cut = false;
  title_ = FirstCharacters(title_, kMaxTitleChars, cut);
  if (cut) {
    Show(kTextTitleTooLong);
    return false;
  }
  function_ = kFunctionCodes[static_cast<size_t>(functionIndex_)];
  if (!StoreKeys()) {
    Show(kTextNotSaved);
    return false;
  }
  if (IsFile(parked_)) {
    // Kept on failure, so a second OK can still bring the tags home.
    if (!pages::CopyFileAtomically(parked_, TagFileOfFunction())) {
      Show(kTextNotSaved);
      return false;
    }
    DropParkedTags();
  }
  return true;
}

bool CJobEditDialog::StoreKeys() {
  jobs_.SetJobNo(job_);
  CJobFile::Batch batch(jobs_);
  const bool written =
      (function_ == kJobScanToFolder ? jobs_.WriteSettingFile(m_File) : jobs_.WriteSettingCommon(m_Common)) == 0 &&
      jobs_.WriteString("Title", title_) == 0 && jobs_.WriteInt("Function", function_) == 0 && [&] {
        // The main key of a new job. A printer job got the default printer
        // from the record it was read into, when there is one.
        if (function_ == kJobScanToFolder && jobs_.ReadString("ScanFile_FileName").empty()) {
          const std::string folder = GetMyPicturePath().value_or(GetTempFolder().value_or(std::string()));
          return jobs_.WriteString("ScanFile_FileName", folder + "ScanToPC") == 0;
        }
        if (function_ == kJobScanToMail && jobs_.ReadString("ScanMail_FileName").empty())
          return jobs_.WriteString("ScanMail_FileName", "ScanToMail") == 0;
        return true;
      }();
  if (!written) {
    batch.Abandon();
    return false;
  }
  return batch.Commit() == 0;
}

void CJobEditDialog::OnCancel() { DropParkedTags(); }

}  // namespace vorta3
