// The data-log settings on screen: a thin view over CDataLogSettingDialog.
// The caller reads the model after the dialog ends.
#pragma once

#include <functional>
#include <string>

#include "vorta3/app/dialogs/data_log_settings.h"
#include "vorta3/app/dialogs/dialog_frame.h"

namespace vorta3 {

class CDataLogSettingView final : public CVortaDialog {
 public:
  // Asks for a log file starting in `folder` with `name`; empty when cancelled.
  using ChooseFile = std::function<std::string(QWidget* owner, const std::string& folder, const std::string& name)>;

  CDataLogSettingView(CDataLogSettingDialog& model, QWidget* owner = nullptr, ChooseFile choose = ChooseLogFile);
  // The client form runs over the client's window, the profile form on its own.
  int Run(QWidget* clientWindow = nullptr);

  // The file chooser of the browse button.
  static std::string ChooseLogFile(QWidget* owner, const std::string& folder, const std::string& name);

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  void ShowValues();
  CDataLogSettingDialog& model_;
  ChooseFile choose_;
};

}  // namespace vorta3
