// The job editor on screen: a thin view over CJobEditDialog. The details
// button opens the full settings of the chosen function on the job's record:
// the batch dialog's job variant, or the scan-settings dialog's mail or
// printer form.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/job_edit_dialog.h"
#include "vorta3/app/dialogs/scan_setting_view.h"

namespace vorta3 {

class CJobEditView final : public CVortaDialog {
 public:
  CJobEditView(CJobEditDialog& model, QWidget* owner, ChoosePrinter choosePrinter);
  void reject() override;

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  void OnDetails();
  CJobEditDialog& model_;
  ChoosePrinter choosePrinter_;
};

}  // namespace vorta3
