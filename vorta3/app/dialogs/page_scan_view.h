// The add-pages and replace-pages-by-scan dialogs on screen: thin views
// over CAddPageDialog and CReplacePageDialog. The caller reads General's
// values after IDOK.
#pragma once

#include <string>

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/page_scan_dialogs.h"

namespace vorta3 {

class CScanPageOptionsView : public CVortaDialog {
 protected:
  // `currentReference` is the page the scanner's dialog previews (empty for none).
  CScanPageOptionsView(int templateNumber, QWidget* owner, CScanPageOptions& options, int captionText,
                       int splitText, std::string currentReference, ScannerSettingsRun scanner);
  void OnInitDialog() override;
  virtual bool Accept() = 0;
  void ShowOptions();

 private:
  CScanPageOptions& options_;
  int captionText_, splitText_;
  std::string currentReference_;
  ScannerSettingsRun scanner_;
};

class CAddPageView final : public CScanPageOptionsView {
 public:
  explicit CAddPageView(CAddPageDialog& model, QWidget* owner = nullptr, std::string currentReference = {},
                        ScannerSettingsRun scanner = RunLoadedScannerSettings);

 private:
  void OnInitDialog() override;
  bool Accept() override { return model_.OnAccept(); }
  CAddPageDialog& model_;
};

class CReplacePageView final : public CScanPageOptionsView {
 public:
  explicit CReplacePageView(CReplacePageDialog& model, QWidget* owner = nullptr, std::string currentReference = {},
                            ScannerSettingsRun scanner = RunLoadedScannerSettings);

 private:
  bool Accept() override { return model_.OnAccept(); }
  CReplacePageDialog& model_;
};

}  // namespace vorta3
