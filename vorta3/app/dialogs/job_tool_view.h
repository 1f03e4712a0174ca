// The job tool on screen: a thin view over CJobToolDialog. Its new/edit
// button runs the job editor on the same job file.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/job_tool_dialog.h"
#include "vorta3/app/dialogs/scan_setting_view.h"

namespace vorta3 {

class CJobToolView final : public CVortaDialog {
 public:
  // `jobs` is the job file the tool and its editor work on.
  CJobToolView(CJobToolDialog& model, CJobFile& jobs, QWidget* owner, ChoosePrinter choosePrinter);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog() override;
  void ShowRow(int row);
  void ShowFocus();
  void OnEdit();
  void OnDelete();
  CJobToolDialog& model_;
  CJobFile& jobs_;
  ChoosePrinter choosePrinter_;
};

}  // namespace vorta3
