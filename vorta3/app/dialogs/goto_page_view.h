// The go-to-page question and the image properties on screen: thin views
// over CGotoPageDialog and CImagePropertyDialog.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/goto_page.h"
#include "vorta3/app/dialogs/image_property.h"

namespace vorta3 {

class CGotoPageView final : public CVortaDialog {
 public:
  explicit CGotoPageView(CGotoPageDialog& model, QWidget* owner = nullptr);

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  CGotoPageDialog& model_;
};

class CImagePropertyView final : public CVortaDialog {
 public:
  explicit CImagePropertyView(const CImagePropertyDialog& model, QWidget* owner = nullptr);
  // Date and time as the language of the texts writes them, without the
  // user's own formats: date, two blanks, time.
  static std::string LocaleTime(CImagePropertyDialog::Clock::time_point time);

 private:
  void OnInitDialog() override;
  const CImagePropertyDialog& model_;
};

}  // namespace vorta3
