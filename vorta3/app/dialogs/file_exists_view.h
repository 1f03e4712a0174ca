// The file-exists prompt and the warning on screen: thin views over their
// models.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/file_exists.h"

namespace vorta3 {

class CFileExistsView final : public CVortaDialog {
 public:
  // Asks for another name (initial name, filter as "tif|*.tif|"); none when cancelled.
  using AskSavePath = std::function<std::optional<std::string>(const std::string&, const std::string&)>;
  // The save-file dialog of the system when `ask` is empty.
  CFileExistsView(CFileExistsDialog& model, QWidget* owner = nullptr, AskSavePath ask = {});

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  void OnRename();
  CFileExistsDialog& model_;
  AskSavePath ask_;
};

class CWarningView final : public CVortaDialog {
 public:
  explicit CWarningView(CWarningDialog& model);

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  CWarningDialog& model_;
};

// Shows the warning unless the user asked not to see it again; the flag read.
int ShowWarningCheck(const CWarningCheck& check);

}  // namespace vorta3
