// The insert-file and replace-file dialogs on screen: thin views over
// CInsertFileDialog and CReplaceFileDialog with the page preview. The
// caller reads the models (and General's values) after IDOK.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/insert_file_dialog.h"

namespace vorta3 {

class CPageFileView : public CVortaDialog {
 protected:
  CPageFileView(int templateNumber, QWidget* owner, CPageFileDialog& model, int captionText);
  void OnInitDialog() override;
  bool OnOK() override;

 private:
  void ShowPageButtons();
  // Draws the previewed page; false when it could not be loaded.
  bool DrawPreview();
  CPageFileDialog& model_;
  int captionText_;
};

class CInsertFileView final : public CPageFileView {
 public:
  explicit CInsertFileView(CInsertFileDialog& model, QWidget* owner = nullptr);

 private:
  void OnInitDialog() override;
  CInsertFileDialog& model_;
};

class CReplaceFileView final : public CPageFileView {
 public:
  explicit CReplaceFileView(CReplaceFileDialog& model, QWidget* owner = nullptr);
};

}  // namespace vorta3
