// The Save As dialog on screen: the system's save-file dialog (Qt's own, so
// it can sit inside ours) above the panel with the pages to save and the
// multi-page box, over CFileSaveAsDialog. After IDOK the caller reads the
// model, CheckedPath() and TypeIndex().
#pragma once

#include <QDialog>
#include <string>

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/save_as_dialog.h"

class QFileDialog;

namespace vorta3 {

class CFileSaveAsView final : public QDialog {
 public:
  // `typeIndex` is the file type shown first; `folder` and `name` where and
  // what the file dialog starts with.
  CFileSaveAsView(CFileSaveAsDialog& model, int typeIndex, const std::string& folder, const std::string& name,
                  QWidget* owner = nullptr);
  ~CFileSaveAsView() override;

  // IDOK once a name passed the checks, else IDCANCEL.
  int DoModal();
  int TypeIndex() const { return typeIndex_; }
  QFileDialog* FileDialog() const { return files_; }
  CVortaDialog& Panel() { return *panel_; }

 private:
  class Files;
  void ShowPanel();
  bool CheckName();
  CFileSaveAsDialog& model_;
  int typeIndex_;
  QFileDialog* files_ = nullptr;
  CVortaDialog* panel_ = nullptr;
};

}  // namespace vorta3
