// The job editor: the title and function of one stored job (the job file's
// current job), and the records the function's full settings dialog edits.
// While it runs, the job's scanner-driver tags are parked in the driver-
// settings file, where the settings dialogs read and change them; OK moves
// them onto the job's tag file, Cancel drops them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/temp_file.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

class CJobFile;

class CJobEditDialog {
 public:
  static constexpr int kTemplate = 182;
  static constexpr int kNumberLabel = 1007, kTitleLabel = 1009, kTitleEdit = 1073, kFunctionLabel = 1010,
                       kFunctionList = 1011, kDetailsButton = 1393;
  static constexpr int kCaptionText = 759, kTitleText = 498, kFunctionText = 499, kDetailsText = 492;
  static constexpr int kTextNoTitle = 602, kTextTitleTooLong = 665, kTextNotSaved = 860;
  static constexpr std::size_t kMaxTitleChars = 64;
  static constexpr std::array<int, 3> kFunctionCodes{kJobScanToFolder, kJobScanToMail, kJobScanToPrinter};
  static constexpr std::array<int, 3> kFunctionTexts{489, 490, 491};

  // `driverTags` is where the job's driver tags are parked while editing;
  // without it, in a new private folder of this editor's own (removed when
  // the editor ends).
  CJobEditDialog(CJobFile& jobs, std::string driverTags);
  explicit CJobEditDialog(CJobFile& jobs);
  // Drops tags still parked (OK has moved them onto the job).
  ~CJobEditDialog();
  CJobEditDialog(const CJobEditDialog&) = delete;
  CJobEditDialog& operator=(const CJobEditDialog&) = delete;

  // Reads the job and parks its driver tags.
  void OnInitDialog();
  int JobNumber() const { return job_; }
  std::string NumberText() const;

  const std::string& Title() const { return title_; }
  // The title as typed; one that begins with a blank is emptied at once.
  void OnTitleChanged(std::string text);

  int FunctionIndex() const { return functionIndex_; }
  void OnChooseFunction(int index);
  int FunctionCode() const { return function_; }
  // The function whose settings dialog the details button opens.
  int DetailsFunction();

  // The file the settings dialogs keep the driver's tags in.
  const std::string& DriverTagsFile() const { return parked_; }

  // Checks the title (602 empty; 665 over 64 characters, cut) and stores the
  // job in one change of the job file, then its driver tags. False, after a
  // message, keeps the dialog open; a job that could not be stored is left
  // as it was (860).
  bool OnOK();
  void OnCancel();

  ScanFileSetting m_File;
  ScanCommonSetting m_Common;

 private:
  bool StoreKeys();
  std::string TagFileOfFunction() const;
  void DropParkedTags();

  CJobFile& jobs_;
  int job_ = 0;
  std::string title_;
  int function_ = kJobScanToFolder;
  int functionIndex_ = 0;
  std::optional<vd::platform::OwnedTempFolder> scratch_;
  std::string parked_;
};

}  // namespace vorta3
