/*
 * Keeps the rows, the focus and the details text of the job tool, and reads and deletes jobs
 * through the job file. Rows count from 0 and jobs from 1, so row r stands for job r + 1. Focusing
 * a row makes its job current, while ReadRow and ShowDetails visit a job through JobReader, which
 * puts the former one back. The details depend on the function name held in the row, so after an
 * edit or a delete ReadRow has to run before ShowDetails.
 */
#include "vorta3/app/dialogs/job_tool_dialog.h"

#include <cstdio>
#include <memory>

#include "vorta3/app/dialogs/scan_setting_dialog.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/settings/jobfile/job_file.h"
#include "vorta3/settings/jobfile/jobfile_limits.h"

namespace vorta3 {

namespace {

constexpr std::array<std::pair<int, int>, 3> kFunctions{
    {{kJobScanToFolder, 489}, {kJobScanToMail, 490}, {kJobScanToPrinter, 491}}};

std::string Text(int id) { return GetLocalize().GetMessageText(id); }

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Reads the keys of one job and leaves the job file on the job it was on.
class JobReader {
 public:
  // The current number is saved in the initialiser list, before the body changes it.
  JobReader(CJobFile& jobs, int job) : jobs_(jobs), before_(jobs.GetJobNo()) { jobs_.SetJobNo(job); }
  ~JobReader() { jobs_.SetJobNo(before_); }
  JobReader(const JobReader&) = delete;
  JobReader& operator=(const JobReader&) = delete;
  CJobFile* operator->() const { return &jobs_; }

 private:
  CJobFile& jobs_;
  int before_;
};

}  // namespace

std::string JobFunctionName(int code) {
  for (const auto& [function, text] : kFunctions)
    if (function == code) return Text(text);
  return {};
}

int JobFunctionCode(std::string_view name) {
  // The names are looked up afresh, so a name is recognised only while the texts are the ones it
  // was made from.
  for (const auto& [function, text] : kFunctions)
    if (Text(text) == name) return function;
  return -1;
}

void CJobToolDialog::SetJobFile(CJobFile* jobs, int job) {
  jobs_ = jobs;
  startJob_ = job;
}

void CJobToolDialog::OnInitDialog() {
  details_ = " ";
  rows_.assign(kRows, Row{});
  for (int row = 0; row < kRows; ++row) {
    rows_[static_cast<size_t>(row)].number = TwoDigits(row + 1);
    ReadRow(row);
  }
  // Job 0 (no job) marks no row; the details stay empty.
  focus_ = startJob_ >= 1 && startJob_ <= kRows ? startJob_ - 1 : -1;
  // Job 2, for example, gives focus row 1 and is made current here, since reading the rows left
  // the job file where it was.
  if (jobs_) jobs_->SetJobNo(startJob_);
  details_ = ShowDetails(focus_);
}

void CJobToolDialog::ReadRow(int row) {
  Row& r = rows_[static_cast<size_t>(row)];
  r.title.clear();
  r.function.clear();
  if (!jobs_) return;
  JobReader job(*jobs_, row + 1);
  r.title = job->ReadString("Title");
  // A job without a title counts as an empty row: its function is not read, which also keeps
  // Delete disabled.
  if (r.title.empty()) return;
  const int function = job->ReadInt("Function");
  if (function != 0) r.function = JobFunctionName(function);
}

bool CJobToolDialog::DeleteEnabled() const {
  return focus_ >= 0 && focus_ < kRows && !rows_[static_cast<size_t>(focus_)].function.empty();
}

void CJobToolDialog::OnFocusRow(int row) {
  focus_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
  // Losing the focus keeps the details and the current job as they were; OnClick goes further.
  if (focus_ < 0) return;
  if (jobs_) jobs_->SetJobNo(focus_ + 1);
  details_ = " ";
  details_ = ShowDetails(focus_);
}

void CJobToolDialog::OnClick(int row) {
  OnFocusRow(row);
  // Without a row focus_ is -1, so this selects job 0, no job, and the details become empty.
  if (jobs_) jobs_->SetJobNo(focus_ + 1);
  details_ = ShowDetails(focus_);
}

bool CJobToolDialog::OnEdit(const std::function<bool()>& edit) {
  if (focus_ < 0 || !jobs_) {
    AppMessageBox(nullptr, Text(kTextChooseJob), false);
    return false;
  }
  jobs_->SetJobNo(focus_ + 1);
  if (!edit()) return false;
  // Set again because the editor ran on the same job file, and ReadRow and ShowDetails return to
  // whichever job is current here.
  jobs_->SetJobNo(focus_ + 1);
  ReadRow(focus_);
  details_ = ShowDetails(focus_);
  return true;
}

void CJobToolDialog::OnDelete() {
  if (focus_ < 0 || !jobs_) return;
  jobs_->SetJobNo(focus_ + 1);
  if (jobs_->DeleteJob() != 0) {
    // The row would claim a job is gone that is still stored.
    AppMessageBox(nullptr, Text(kTextNotDeleted), false);
    return;
  }
  ReadRow(focus_);
  details_ = ShowDetails(focus_);
}

std::array<int, 3> CJobToolDialog::ColumnWidths(int width) {
  // The columns share 25 parts as 3, 13 and 9. A width of 500 gives w = 20 and columns of 58, 258
  // and 179, 5 pixels less than the list.
  const int w = width / 25;
  return {3 * w - 2, 13 * w - 2, 9 * w - 1};
}

std::string CJobToolDialog::ShowDetails(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !jobs_) return {};
  const int function = JobFunctionCode(rows_[static_cast<size_t>(row)].function);
  JobReader job(*jobs_, row + 1);
  const auto fileLines = [&](const char* nameKey, const char* typeKey) {
    return Text(623) + job->ReadString(nameKey) + "\r\n" + Text(624) +
           GetExtensionByType(job->ReadInt(typeKey)) + "\r\n";
  };
  switch (function) {
    case kJobScanToFolder: return fileLines("ScanFile_FileName", "ScanFile_FileFormatIndex");
    case kJobScanToMail: return fileLines("ScanMail_FileName", "ScanMail_FileFormatIndex");
    case kJobScanToPrinter: {
      std::string name;
      const int size = job->ReadInt("DEVMODE_SIZE");
      std::vector<std::uint8_t> block;
      // A damaged size or block shows no printer, never bytes past the block.
      if (size > 0 && static_cast<size_t>(size) <= jobfile::kMaxPrinterBlobBytes &&
          job->ReadStruct("DEVMODE_DATA", block, static_cast<size_t>(size)) != 0) {
        name = CPrinterPage(std::make_shared<const std::vector<std::uint8_t>>(std::move(block)), nullptr).PrinterName();
      }
      return Text(625) + name + "\r\n";
    }
    default: return {};
  }
}

}  // namespace vorta3
