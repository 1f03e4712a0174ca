// The job tool: the 99 stored jobs of the job file in a list (number, title
// and function), the main settings of the job in focus, and the buttons that
// create or edit a job and delete one. The job file's current job follows
// the focus, so the program takes the job last in focus afterwards.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorta3 {

class CJobFile;

// The name of a job function (text 489, 490 or 491), empty for any other code.
std::string JobFunctionName(int code);
// The function whose name is `name`, -1 for none.
int JobFunctionCode(std::string_view name);

class CJobToolDialog {
 public:
  static constexpr int kTemplate = 181;
  static constexpr int kListLabel = 1000, kList = 1001, kDetails = 1438, kEditButton = 1004, kDeleteButton = 1333;
  static constexpr int kCaptionText = 483, kListLabelText = 493, kEditText = 484, kDeleteText = 485;
  static constexpr std::array<int, 3> kColumnTexts{486, 487, 488};
  static constexpr int kTextChooseJob = 664, kTextNotDeleted = 861;
  static constexpr int kRows = 99;

  struct Row {
    std::string number, title, function;
  };

  // The job file stays the caller's; `job` is the job to start on.
  void SetJobFile(CJobFile* jobs, int job);

  // Fills the rows and puts the focus on the starting job's row.
  void OnInitDialog();
  const std::vector<Row>& Rows() const { return rows_; }
  int FocusRow() const { return focus_; }
  const std::string& Details() const { return details_; }
  bool DeleteEnabled() const;

  // A row got the focus and the choice; -1 when no row is chosen.
  void OnFocusRow(int row);
  // A click in the list, on `row` or (-1) into its empty part.
  void OnClick(int row);
  // New/edit: without a chosen row message 664 and false; else the row's
  // job becomes current and `edit` runs the job editor on it (true: the
  // editor stored the job), after which the row shows the stored job.
  bool OnEdit(const std::function<bool()>& edit);
  // Delete: the chosen row's job is removed with its tag files, without a
  // question. A job that could not be removed keeps its row (message 861).
  void OnDelete();

  // Column widths for a list `width` pixels wide.
  static std::array<int, 3> ColumnWidths(int width);
  // The main settings of the job of `row`; empty for a row without a job.
  std::string ShowDetails(int row) const;

 private:
  void ReadRow(int row);
  CJobFile* jobs_ = nullptr;
  int startJob_ = 0;
  std::vector<Row> rows_;
  int focus_ = -1;
  std::string details_ = " ";
};

}  // namespace vorta3
