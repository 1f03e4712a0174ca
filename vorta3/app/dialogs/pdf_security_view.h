// The PDF security dialog on screen: a thin view over CPdfSecurityDialog
// (template 186). The four password edits hide what is typed, take at most
// 32 characters and are emptied when the dialog closes.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/pdf_security_dialog.h"

namespace vorta3 {

class CPdfSecurityView final : public CVortaDialog {
 public:
  explicit CPdfSecurityView(CPdfSecurityDialog& model, QWidget* owner = nullptr);
  void done(int result) override;

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  // The groups' check boxes, edits and labels, the restrictions and the key length.
  void ShowGroups();
  CPdfSecurityDialog& model_;
};

}  // namespace vorta3
