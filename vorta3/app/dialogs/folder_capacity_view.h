// The folder-size warning settings on screen: a thin view over
// CFolderCapacityDialog. The caller reads the model after the dialog ends.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/folder_capacity_dialog.h"

namespace vorta3 {

class CFolderCapacityView final : public CVortaDialog {
 public:
  explicit CFolderCapacityView(CFolderCapacityDialog& model, QWidget* owner = nullptr);
  // The client form runs over the client's window, the profile form on its own.
  int Run(QWidget* clientWindow = nullptr);

 private:
  void OnInitDialog() override;
  bool OnOK() override { return model_.OnOK(); }
  void ShowValues();
  CFolderCapacityDialog& model_;
};

}  // namespace vorta3
